// The script side of one presentation: its script engine, the global objects
// and functions, and the scripts of its behaviours, which run while they are
// attached in the presentation's tree. It hears the tree change through the
// presentation's dispatcher and hands every script error to the player's host.
//
// Everything runs on the player's control thread; the player brings host text
// there before it reaches EvaluateScriptlet. While the process-wide client
// mode switches scripting off nothing of this runs and nothing fails.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/text/CString.h"
#include "playback/presentation/ScriptManager.h"
#include "properties/events/IEventDispatchListener.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/ScriptErrors.h"

class CBehaviorScript;
class CEventDispatch;
class CScriptEngine;

class CDOMManager : public IScriptManager, public IEventDispatchListener, public IScriptErrorSink {
public:
    CDOMManager();
    ~CDOMManager() override;
    CDOMManager(const CDOMManager&) = delete;
    CDOMManager& operator=(const CDOMManager&) = delete;

    // Makes the DOM manager the script manager of every presentation made
    // from now on.
    static void InstallAsScriptManager();

    void InitializeScripting(const CScriptingSetup& setup) override;
    void ShutdownScripting() override;
    // Evaluates host text in the global scope between the scene's lock and
    // unlock. False when it failed; the result is then the error's message.
    bool EvaluateScriptlet(const CString& text, int32_t* resultLength) override;
    CString GetScriptletResult() override { return m_ScriptletResult; }
    void CollectGarbage(int32_t mode) override;
    CScriptEngine* GetEngine() override;

    void OnAssetAttached(CVAsset* parent, CVAsset* child) override;
    void OnChildDetached(CVAsset* parent, CVAsset* child) override;
    void OnChildRemoved(CVAsset* child) override;
    void OnAssetRemoved(int32_t componentType, CVAsset* asset) override;

    void OnScriptError(int32_t errorNumber, int32_t reserved1, const CString& message, const CString& file,
                       int32_t reserved2, int32_t line) override;

private:
    bool IsRunning() const;
    void DefineGlobalObjects();
    void OnBehaviorAttach(CVAsset* parent, CVAsset* behavior);
    void OnBehaviorDetach(CVAsset* behavior);

    std::unique_ptr<CScriptEngine> m_Engine;
    CDOMObjectData m_Data;
    CEventDispatch* m_Dispatch = nullptr;
    std::map<CVAsset*, std::unique_ptr<CBehaviorScript>> m_Behaviors;
    CString m_ScriptletResult;
};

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
#include <vector>

#include "foundation/text/CString.h"
#include "playback/presentation/ScriptManager.h"
#include "properties/events/IEventDispatchListener.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/ScriptErrors.h"

class CAssetScriptObject;
class CBehaviorScript;
class CEventDispatch;
class CScriptEngine;
class IKeyStateSource;
class INativeObject;

class CDOMManager : public IScriptManager, public IEventDispatchListener, public IScriptErrorSink {
public:
    // What a presentation's scripts may hold (their objects, strings,
    // buffers, and what natives hold for them) before an allocation fails
    // with the engine's out-of-memory error.
    static constexpr uint64_t kScriptMemoryBytes = uint64_t{256} << 20;

    CDOMManager();
    ~CDOMManager() override;
    CDOMManager(const CDOMManager&) = delete;
    CDOMManager& operator=(const CDOMManager&) = delete;

    // Makes the DOM manager the script manager of every presentation made
    // from now on.
    static void InstallAsScriptManager();

    void InitializeScripting(const CScriptingSetup& setup) override;
    void ShutdownScripting() override;
    // Evaluates host text between the scene's lock and unlock, in the global
    // scope or with the scope asset's script object as scope. False when it
    // failed; the result is then the error's message.
    bool EvaluateScriptlet(const CString& text, int32_t* resultLength, CVAsset* scope = nullptr) override;
    CString GetScriptletResult() override { return m_ScriptletResult; }
    // Publishes an outside object in the global scope under its own name;
    // raises kErrorScriptObject while scripting is not running.
    void AddNativeObject(INativeObject* object) override;
    // Publishes the player's information object as "player".
    void AddInfoObject(CPlayerInfo* info) override;
    // A command the host sent the scripts: an "onCommand" for the
    // presentation, which its scene's behaviours hear.
    void HandleScriptCommand(const CString& command, const CString& parameter) override;
    void CollectGarbage(int32_t mode) override;
    CScriptEngine* GetEngine() override;

    void OnAssetAdded(int32_t componentType, CVAsset* asset) override;
    void OnAssetRemoved(int32_t componentType, CVAsset* asset) override;
    void OnAssetAttached(CVAsset* parent, CVAsset* child) override;
    void OnChildDetached(CVAsset* parent, CVAsset* child) override;
    void OnChildRemoved(CVAsset* child) override;
    void OnAssetChanged(CVAsset* asset) override;
    void OnSlideEntered(CVAsset* asset) override;
    void OnAssetActivated(CVAsset* asset) override;
    void OnAssetDeactivated(CVAsset* asset) override;
    void OnAssetDetached(CVAsset* asset, CVAsset* timeParent) override;
    // A behaviour's handlers hear nothing while its time context stands still.
    void OnTimeContextRunning(int32_t running, CVAsset* asset) override;

    // The script object of an asset, or null.
    CAssetScriptObject* GetScriptObject(CVAsset* asset);
    // A new script object of the class registered for the asset's kind,
    // bound, stored on the asset and rooted; null when no class is
    // registered for that kind.
    CAssetScriptObject* CreateAssetScriptObject(CVAsset* asset);
    // Takes the object off the asset, unbinds it and drops its root; the
    // former object, or null.
    CAssetScriptObject* DetachScriptObject(CVAsset* asset);
    // Makes sure the asset has its script object; the scene's is published
    // as "scene" and "Scene", and its presentation object as "presentation"
    // and "Presentation".
    void BindSceneObject(int32_t componentType, CVAsset* asset);

    void OnScriptError(int32_t errorNumber, int32_t reserved1, const CString& message, const CString& file,
                       int32_t reserved2, int32_t line) override;

private:
    bool IsRunning() const;
    // A named global instance of a registered class, with its lower-case
    // alias, given the player's sources.
    void DefinePlayerObject(int32_t classId, const char16_t* name, const char16_t* alias, const CScriptingSetup& setup);
    void DefineGlobalObjects(IKeyStateSource* keys);
    // "Key" and "key": the keyboard object, answering from the player's key state.
    void DefineKeyboard(IKeyStateSource* keys);
    void OnBehaviorAttach(CVAsset* parent, CVAsset* behavior);
    void OnBehaviorDetach(CVAsset* behavior);

    std::unique_ptr<CScriptEngine> m_Engine;
    CDOMObjectData m_Data;
    CEventDispatch* m_Dispatch = nullptr;
    std::map<CVAsset*, std::unique_ptr<CBehaviorScript>> m_Behaviors;
    CString m_ScriptletResult;
    // The player's information objects as scripts reach them; they go after
    // the engine, whose objects refer to them.
    std::vector<std::unique_ptr<INativeObject>> m_InfoObjects;
};

// The virtual asset of a behaviour: besides the common commands, the numbers
// from 100000 up call the behaviour's published functions (100000 the first)
// through the script handler the script engine set when it bound the asset.
#pragma once

#include <memory>

#include <cstdint>

#include "foundation/text/CString.h"
#include "playback/vasset/VAsset.h"

class CAsset;
class IScriptFunctionHandler;

// The first command number that names a published function.
constexpr int32_t kCommandBehaviorFunctionFirst = 100000;

class CBehaviorVAsset : public CVAsset {
public:
    CBehaviorVAsset(const CMementoPtr& memento, CPresentationData* host);
    // A copy has no script handler until the script engine binds it.
    CBehaviorVAsset(const CBehaviorVAsset& other);

    CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override;
    std::unique_ptr<CAssetAction> MakeAction() override;

    // Forwards to the component (loaded on first use); nothing, false or an
    // empty text without one.
    void UpdateMouseFlags(CAsset* owner, bool connected);
    bool HasMouseListeners();
    CString GetScriptText();

    void SetScriptHandler(IScriptFunctionHandler* handler) { m_ScriptHandler = handler; }
    IScriptFunctionHandler* GetScriptHandler() const { return m_ScriptHandler; }

    // Calls the function at (command - 100000) of the component's buffer with
    // the arguments; false, nothing called, when there is no such function,
    // no component or no handler.
    bool CallFunction(int32_t command, const CAttribute* arguments, int32_t count);

private:
    IScriptFunctionHandler* m_ScriptHandler = nullptr;
};

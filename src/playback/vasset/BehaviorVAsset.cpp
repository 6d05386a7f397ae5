/*
 * Routes numbered commands to a behaviour's script. The action from MakeAction hands high numbers
 * to CallFunction, which looks the function up in the component's buffer and passes it to the
 * script handler; lower numbers take the common path of CAssetAction. The other methods ask
 * GetRealAsset for the component on each call and keep no pointer to it.
 */
#include "playback/vasset/BehaviorVAsset.h"

#include <new>

#include "components/behavior/Behavior.h"
#include "playback/actions/AssetAction.h"
#include "playback/presentation/ScriptFunctionHandler.h"

namespace {

// Sends the function numbers to the asset's script; the rest as any asset.
class CBehaviorAction : public CAssetAction {
public:
    explicit CBehaviorAction(CBehaviorVAsset* asset) : CAssetAction(asset), m_Behavior(asset) {}

    bool Execute(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                 IVAssetResolver* resolver) override
    {
        if (command >= kCommandBehaviorFunctionFirst)
            return m_Behavior->CallFunction(command, arguments, count);
        return CAssetAction::Execute(command, arguments, count, extra, resolver);
    }

private:
    CBehaviorVAsset* m_Behavior;
};

}  // namespace

CBehaviorVAsset::CBehaviorVAsset(const CMementoPtr& memento, CPresentationData* host) : CVAsset(memento, host)
{
    Initialize();
}

// m_ScriptHandler is left out of the initialiser list, so it starts null instead of taking the
// source's handler.
CBehaviorVAsset::CBehaviorVAsset(const CBehaviorVAsset& other) : CVAsset(other)
{
    Initialize();
}

CVAsset* CBehaviorVAsset::CreateCopy(bool copyChildren, bool registerCopy)
{
    return CopyOf(*this, copyChildren, registerCopy);
}

std::unique_ptr<CAssetAction> CBehaviorVAsset::MakeAction()
{
    // When the allocation fails the result is an empty pointer, not an exception.
    return std::unique_ptr<CAssetAction>(new (std::nothrow) CBehaviorAction(this));
}

void CBehaviorVAsset::UpdateMouseFlags(CAsset* owner, bool connected)
{
    if (CAsset* component = GetRealAsset())
        component->UpdateMouseFlags(owner, connected);
}

bool CBehaviorVAsset::HasMouseListeners()
{
    CAsset* component = GetRealAsset();
    return component && component->HasMouseListeners();
}

CString CBehaviorVAsset::GetScriptText()
{
    auto* behavior = dynamic_cast<CBehavior*>(GetRealAsset());
    return behavior ? behavior->GetScriptText() : CString();
}

bool CBehaviorVAsset::CallFunction(int32_t command, const CAttribute* arguments, int32_t count)
{
    // Tested before GetRealAsset, which may load the component: without a handler no load is
    // caused.
    if (!m_ScriptHandler)
        return false;
    auto* behavior = dynamic_cast<CBehavior*>(GetRealAsset());
    CBehaviorBuffer* buffer = behavior ? behavior->GetBuffer() : nullptr;
    // Command 100002 asks for index 2. Execute sends only numbers from 100000 up, so the index is
    // never negative on that path.
    const CBehaviorDescriptor* function =
        buffer ? buffer->GetFunction(command - kCommandBehaviorFunctionFirst) : nullptr;
    if (!function)
        return false;
    return m_ScriptHandler->CallHandler(function->GetFunction(), arguments, count, nullptr);
}

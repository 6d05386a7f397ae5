/*
 * Carries a behaviour's script, names, version, parameters, actions and events between the
 * canonical node and the live behaviour's buffer. Parameters belong to the behaviour itself, while
 * script text, actions and events go through its buffer. Loading appends to a component fresh from
 * the factory; saving sizes each of the node's lists first and then fills it by index. Order is
 * kept both ways, as each list is walked from 0 upwards.
 */
#include "loading/conversions/BehaviorBufferConversion.h"

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/conversions/ConvertedComponent.h"
#include "properties/cf/CFParamConvert.h"

std::unique_ptr<CBehavior> CFToBehavior(const CCFScriptBufferNode& node, IActivationHost* host)
{
    std::unique_ptr<CBehavior> behavior = CreateConvertedComponent<CBehavior>(host, kTypeBehavior);
    CBehaviorBuffer* buffer = behavior->GetBuffer();
    // A raise here or later in the load frees the half-filled behaviour, which the unique pointer
    // still owns.
    ZV_CHECK(buffer, kErrorComponent, "behaviour without its buffer");
    buffer->SetScriptText(node.m_ScriptText.ToString());
    buffer->SetBehaviorName(node.m_BehaviorName.ToString());
    buffer->SetScriptType(node.m_ScriptType.ToString());
    buffer->SetVersion(node.GetVersion());
    for (int32_t i = 0; i < node.GetParamCount(); ++i)
        behavior->AddParameter(BVSParamFromCFParamRecord(*node.GetParam(i)));
    for (int32_t i = 0; i < node.GetActionCount(); ++i) {
        const CCFActionRecord& action = *node.GetAction(i);
        // The arguments run formal name, help, function, category. All four are made by ToString,
        // so a swapped pair would still compile and mislabel the action.
        CBehaviorDescriptor function(action.m_FormalName.ToString(), action.m_Help.ToString(),
                                     action.m_Function.ToString(), action.m_Category.ToString());
        // The action's parameters stay with the action, not the behaviour.
        for (const CCFParamRecord& record : action.m_Params)
            function.Add(BVSParamFromCFParamRecord(record));
        // The descriptor is local to this pass and is handed over once its parameters are in.
        buffer->AddFunction(function);
    }
    for (int32_t i = 0; i < node.GetEventCount(); ++i) {
        const CCFEventRecord& event = *node.GetEvent(i);
        // Events take name, formal name, help, category, which is not the order used for actions
        // above.
        buffer->AddEvent(CBehaviorEventDescriptor(event.m_Name.ToString(), event.m_FormalName.ToString(),
                                                  event.m_Help.ToString(), event.m_Category.ToString()));
    }
    return behavior;
}

std::unique_ptr<CCFScriptBufferNode> CFScriptBufferNodeFromBehaviorBuffer(CBehavior& behavior)
{
    auto node = std::make_unique<CCFScriptBufferNode>();
    CBehaviorBuffer* buffer = behavior.GetBuffer();
    // A behaviour without a buffer saves as an empty node, parameters included, whereas loading
    // raises in the same case.
    if (!buffer)
        return node;
    node->m_ScriptText = CCFWideString::FromString(buffer->GetScriptText());
    node->m_BehaviorName = CCFWideString::FromString(buffer->GetBehaviorName());
    node->m_ScriptType = CCFWideString::FromString(buffer->GetScriptType());
    // Zero is what gets stored should GetVersion leave the variable unwritten.
    int32_t version = 0;
    buffer->GetVersion(&version);
    node->SetVersion(version);

    node->AllocParams(behavior.GetParameterCount());
    // The bound is the node's own count after allocation, so no slot outside the list is written.
    for (int32_t i = 0; i < node->GetParamCount(); ++i)
        *node->GetParam(i) = CFParamRecordFromBVSParam(*behavior.GetParameterAt(i));

    node->AllocActions(buffer->GetFunctionCount());
    for (int32_t i = 0; i < node->GetActionCount(); ++i) {
        const CBehaviorDescriptor& function = *buffer->GetFunction(i);
        CCFActionRecord& action = *node->GetAction(i);
        action.m_FormalName = CCFWideString::FromString(function.GetFormalName());
        action.m_Function = CCFWideString::FromString(function.GetFunction());
        action.m_Help = CCFWideString::FromString(function.GetHelp());
        action.m_Category = CCFWideString::FromString(function.GetCategory());
        // The record belongs to a new node, so its parameters are appended in the descriptor's
        // order instead of being sized first.
        for (int32_t p = 0; p < function.GetCount(); ++p)
            action.m_Params.push_back(CFParamRecordFromBVSParam(function.GetAt(p)));
    }

    node->AllocEvents(buffer->GetEventCount());
    for (int32_t i = 0; i < node->GetEventCount(); ++i) {
        const CBehaviorEventDescriptor& descriptor = *buffer->GetEvent(i);
        CCFEventRecord& event = *node->GetEvent(i);
        event.m_Name = CCFWideString::FromString(descriptor.GetName());
        event.m_FormalName = CCFWideString::FromString(descriptor.GetFormalName());
        event.m_Help = CCFWideString::FromString(descriptor.GetHelp());
        event.m_Category = CCFWideString::FromString(descriptor.GetCategory());
    }
    return node;
}

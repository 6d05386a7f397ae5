/*
 * Converts actions and their conditions between canonical nodes and live objects, in both
 * directions. Reading, a cache object visits its node, collects the properties and child
 * conditions in its members, and ApplyTo later builds a CPropertyIdentifier from them for a
 * holder. Writing, AddActionNodes walks a holder and builds one node per action, with its
 * condition groups as child nodes. The two directions must agree on property ids, list layouts and
 * the depth limit. RemapIds has to run before ApplyTo to affect the action that is built.
 */
#include "playback/aspects/ActionAspectCache.h"

#include "foundation/errors/ZVException.h"
#include "playback/actions/ActionHolder.h"
#include "playback/aspects/SnapshotPaths.h"
#include "playback/vasset/VAsset.h"
#include "properties/cf/CFValueConvert.h"
#include "properties/commands/PropertyIdentifier.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

CCFValueHolder ListValue(const CAttributeList& list)
{
    CCFValueList elements;
    for (const CAttribute& element : list)
        elements.Append(CFValueFromAttribute(element));
    return CCFValueHolder(CCFValue::NewList(elements));
}

CCFValueHolder BoolValue(bool value)
{
    return CCFValueHolder(CCFValue::NewBool(value ? 1 : 0));
}

CCFValueHolder TextValue(const CString& text)
{
    CCFWideString wide;
    wide.AssignText(text.ToU16String());
    return CCFValueHolder(wide);
}

// A reference of a node may be written empty; an empty attribute has no
// canonical form, so it is left out.
void SetReference(CCFNode& node, int32_t id, const CAttribute& reference)
{
    // Leaving the property out means that a reader's OnProperty is not given a watched reference
    // for this node.
    if (reference.GetType() != EEMPTY)
        node.SetProperty(id, CFValueFromAttribute(reference));
}

}  // namespace

ConditionAspectCache::ConditionAspectCache(const CCFNode& node, int32_t depth) : m_Depth(depth)
{
    // Checked before the visit, because visiting constructs the nested conditions and so recurses;
    // the limit bounds that recursion.
    if (depth > kMaxConditionDepth)
        Zevro::ThrowCanonicalException();
    Visit(node);
}

void ConditionAspectCache::OnProperty(const CCFValueHolder& value, int32_t propertyId)
{
    // Ids without a case are ignored, and a property the node lacks leaves its member at its
    // initial value.
    switch (propertyId) {
        case kAspectConditionEnabled:
            enabled = AspectBool(value);
            break;
        case kAspectConditionAll:
            all = AspectBool(value);
            break;
        case kAspectConditionOperator:
            operatorIndex = AspectLong(value);
            break;
        case kAspectConditionOperands:
            operands = AspectSharedList(value);
            break;
        case kAspectConditionWatched:
            watchedReference = AspectAttribute(value);
            break;
        case kAspectConditionName:
            propertyName = AspectText(value);
            break;
        case kAspectConditionComponent:
            component = AspectText(value);
            break;
        default:
            break;
    }
}

void ConditionAspectCache::OnChildNode(const CCFNode& child, int32_t nodeType)
{
    // Each level constructs the next with a depth one higher: a condition directly below an action
    // has 1, its children 2. Other node types are passed over.
    if (nodeType == kCFNodeSkipped)
        subConditions.emplace_back(child, m_Depth + 1);
}

CPropertyCondition ConditionAspectCache::ToCondition() const
{
    CPropertyCondition condition;
    condition.SetEnabled(enabled);
    condition.SetAllMustHold(all);
    condition.SetOperatorIndex(operatorIndex);
    condition.GetOperands() = operands;
    condition.GetWatchedProperty().SetTargetReference(watchedReference);
    condition.GetWatchedProperty().SetPropertyName(propertyName);
    condition.GetWatchedProperty().SetComponent(component);
    // Converts the whole subtree depth first and keeps the order of the children.
    for (const ConditionAspectCache& sub : subConditions)
        condition.GetChildren().push_back(sub.ToCondition());
    return condition;
}

ActionAspectCache::ActionAspectCache(const CCFNode& node)
{
    // The check has to follow the visit, which fills eventSource. The list must hold the source
    // reference at index 0 and the event name, a string, at index 1; a node without the property
    // is refused as well.
    Visit(node);
    // The action is built from the reference and the event name.
    if (eventSource.GetCount() < 2 || eventSource.GetAt(1).GetType() != ESTRING)
        Zevro::ThrowCanonicalException();
}

void ActionAspectCache::OnProperty(const CCFValueHolder& value, int32_t id)
{
    switch (id) {
        case kAspectEventSource:
            eventSource = AspectSharedList(value);
            break;
        case kAspectKeySegments:
            keySegments = AspectSharedList(value);
            break;
        case kAspectPropertyId:
            propertyId = AspectLong(value);
            break;
        case kAspectObjectReference: {
            // The reference is stored as a list whose first element counts. An empty list is
            // refused, while an absent property is accepted and leaves the reference for ApplyTo
            // to fill in.
            const CAttributeList list = AspectSharedList(value);
            if (list.IsEmpty())
                Zevro::ThrowCanonicalException();
            objectReference = list.GetAt(0);
            break;
        }
        case kAspectEnabled:
            enabled = AspectBool(value);
            break;
        default:
            break;
    }
}

void ActionAspectCache::OnChildNode(const CCFNode& child, int32_t nodeType)
{
    if (nodeType == kCFNodeSkipped)
        conditions.emplace_back(child, 1);
}

void ActionAspectCache::ApplyTo(CActionHolder& holder) const
{
    CVAsset* owner = holder.GetOwnerAsset();
    CAttribute reference = objectReference;
    // An action without a target acts on its owner. With no owner either, the reference stays
    // empty.
    if (reference.GetType() == EEMPTY && owner)
        reference = CAttribute(owner->GetId());
    // The unique_ptr keeps the action until it is complete, so an exception while the conditions
    // are added frees it; release then passes it to the holder.
    auto action = std::make_unique<CPropertyIdentifier>(owner, eventSource, reference);
    action->SetPropertyId(propertyId);
    action->SetArguments(keySegments);
    action->SetFlag(enabled);
    for (const ConditionAspectCache& condition : conditions)
        action->InsertConditionGroup(condition.ToCondition(), -1);
    holder.AddAction(action.release());
}

void ActionAspectCache::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    // Index 0 is read below, so an empty list must fail here first.
    ZV_CHECK(!eventSource.IsEmpty(), kErrorGeneric, "an action without an event source");
    auto remap = [&ids](CAttribute& value) {
        if (value.GetType() != EGUID)
            return;
        // An id the map does not contain is kept, so a reference to something outside the mapped
        // set still names the same target. Values that are not ids, such as an empty reference,
        // are left alone.
        const auto found = ids.find(value.GetGuid());
        if (found != ids.end())
            value = CAttribute(found->second);
    };
    remap(eventSource.GetAt(0));
    remap(objectReference);
}

int32_t ActionAspectCache::GetMemorySize() const
{
    // Two source elements, three key segments and one condition give 8 * 5 + 164 = 204. Conditions
    // nested inside another add nothing to the sum.
    return 8 * (eventSource.GetCount() + keySegments.GetCount()) + 164 * static_cast<int32_t>(conditions.size());
}

std::unique_ptr<CCFNode> BuildConditionNode(const CPropertyCondition& condition, bool skip, int32_t depth)
{
    if (skip)
        return nullptr;
    // The same limit as in the reading constructor, also counted from 1, so a tree that can be
    // written is not refused for its depth when read back. Exceeding it raises the generic
    // failure.
    ZV_CHECK(depth <= kMaxConditionDepth, kErrorGeneric, "conditions nested too deep");
    auto node = std::make_unique<CCFNode>(kCFNodeSkipped);
    node->SetProperty(kAspectConditionEnabled, BoolValue(condition.IsEnabled()));
    node->SetProperty(kAspectConditionAll, BoolValue(condition.GetAllMustHold()));
    node->SetProperty(kAspectConditionOperator, CCFValueHolder(condition.GetOperatorIndex()));
    node->SetProperty(kAspectConditionOperands, ListValue(condition.GetOperands()));
    const CWatchedProperty& watched = condition.GetWatchedProperty();
    SetReference(*node, kAspectConditionWatched, watched.GetTargetReference());
    node->SetProperty(kAspectConditionName, TextValue(watched.GetPropertyName()));
    node->SetProperty(kAspectConditionComponent, TextValue(watched.GetComponent()));
    for (const CPropertyCondition& sub : condition.GetChildren())
        node->AddChild(BuildConditionNode(sub, skip, depth + 1));
    return node;
}

std::unique_ptr<CCFNode> BuildActionNode(const CPropertyIdentifier& action, const CCFSnapshotContext& context,
                                         CVAsset* owner)
{
    // A nonzero option drops disabled actions altogether. For the others it omits the enabled
    // property, which would be true each time, and the conditions.
    const bool option = context.GetOption() != 0;
    if (option && !action.GetFlag())
        return nullptr;
    auto node = std::make_unique<CCFNode>(kCFNodeSlideData);
    CAttributeList source;
    // The order matters: the reader expects the reference first and the name second.
    source.Add(ResolveReferenceForSnapshot(action.GetValue(), context, owner));
    source.Add(CAttribute(action.GetSourceName()));
    node->SetProperty(kAspectEventSource, ListValue(source));
    node->SetProperty(kAspectPropertyId, CCFValueHolder(action.GetPropertyId()));
    node->SetProperty(kAspectKeySegments, ListValue(action.GetArguments()));
    if (!option)
        node->SetProperty(kAspectEnabled, BoolValue(action.GetFlag()));
    const CAttribute target = ResolveReferenceForSnapshot(action.GetTargetReference(), context, owner);
    // An empty target is omitted rather than written as an empty list, which the reader would
    // reject; on reading, ApplyTo substitutes the owner's id.
    if (target.GetType() != EEMPTY) {
        CAttributeList reference;
        reference.Add(target);
        node->SetProperty(kAspectObjectReference, ListValue(reference));
    }
    // The condition groups hang below one root the action keeps.
    CPropertyIdentifier& conditions = const_cast<CPropertyIdentifier&>(action);
    for (int32_t group = 0; group < action.GetConditionGroupCount(); ++group) {
        // With the option set BuildConditionNode returns null for each group, and the test keeps
        // null children out of the node.
        if (auto condition = BuildConditionNode(conditions.GetConditionGroup(group), option, 1))
            node->AddChild(std::move(condition));
    }
    return node;
}

void AddActionNodes(const CActionHolder& holder, const CCFSnapshotContext& context, CCFNode& node)
{
    for (int32_t i = 0; i < holder.GetActionCount(); ++i) {
        // Actions keep the holder's order, and one that yields null is skipped without leaving a
        // gap.
        if (auto action = BuildActionNode(*holder.GetAction(i), context, holder.GetOwnerAsset()))
            node.AddChild(std::move(action));
    }
}

/*
 * Holds what an asset is on one slide and moves it between live slide states and nodes. The
 * constructor fills the property values first, then visits the node for the range, the flags and
 * the actions. ApplyTo writes these into a slide state and its memento, and RemapIds is the step
 * between reading and applying when assets get new ids. BuildStateAspectNode goes the other way
 * and marks a slide the asset is not on with a placeholder that the reader recognises.
 */
#include "playback/aspects/StateAspectCache.h"

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetSlideState.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/Memento.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"

namespace {

CCFValueHolder BoolValue(bool value)
{
    return CCFValueHolder(CCFValue::NewBool(value ? 1 : 0));
}

}  // namespace

StateAspectCache::StateAspectCache(const CCFNode& node)
{
    CFNodeToPropertyContainer(node, properties);
    Visit(node);
}

void StateAspectCache::OnProperty(const CCFValueHolder& value, int32_t propertyId)
{
    // Start, duration and the keep flag clear defaultsOnly; the present flag alone does not. Other
    // ids are ignored here, as the property values were already read in the constructor.
    switch (propertyId) {
        case kAspectStart:
            start = AspectLong(value);
            defaultsOnly = false;
            break;
        case kAspectDuration:
            duration = AspectLong(value);
            defaultsOnly = false;
            break;
        case kAspectPresent:
            present = AspectBool(value);
            break;
        case kAspectKeepWhenAbsent:
            keepWhenAbsent = AspectBool(value);
            defaultsOnly = false;
            break;
        default:
            break;
    }
}

void StateAspectCache::OnChildNode(const CCFNode& child, int32_t nodeType)
{
    if (nodeType == kCFNodeSlideData)
        actions.emplace_back(child);
}

void StateAspectCache::ApplyTo(CVAssetSlideState& state, const std::vector<int32_t>* exclusions, bool replace) const
{
    // Checked before anything is written, so a refused call leaves the state as it was.
    ZV_CHECK(!(replace && exclusions), kErrorGeneric, "a slide state replaced with exclusions");
    state.SetDuration(duration);
    state.SetStart(start);
    state.SetKeepWhenAbsent(keepWhenAbsent);
    if (present)
        state.SetPresent();
    else
        state.ClearPresent();

    CMemento* memento = state.GetMementoHandle().Get();
    ZV_CHECK(memento != nullptr, kErrorEmptyPointer, "a slide state without a memento");
    if (replace) {
        // The cast selects the container's assignment, so the saved values replace the stored ones
        // as a whole instead of being merged in.
        static_cast<CPropertyContainer&>(*memento) = properties;
    } else {
        // The excluded values survive the copy.
        CPropertyContainer pinned;
        if (exclusions) {
            for (int32_t id : *exclusions) {
                const CAttribute* value = nullptr;
                // Only an id that has a value now is pinned; an excluded id without one still
                // takes the saved value.
                if (memento->GetProperty(id, value) && value)
                    pinned.SetProperty(id, *value);
            }
        }
        // The saved values go over everything, then the pinned ones are put back. If id 7 is
        // excluded, holds 3 now and was saved as 5, the copy writes 5 and the loop below restores
        // 3.
        memento->CopyPropertiesFrom(properties);
        std::vector<int32_t> ids;
        pinned.GetStoredPropertyIds(ids);
        for (int32_t id : ids) {
            const CAttribute* value = nullptr;
            if (pinned.GetProperty(id, value) && value)
                memento->SetProperty(id, *value);
        }
    }
    // Actions are added to those the state already has, so applying twice adds them twice.
    for (const ActionAspectCache& action : actions)
        action.ApplyTo(state);
}

void StateAspectCache::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    // Parameters of subtype 1 name another asset by the text of its GUID.
    if (properties.FindDynamicParams()) {
        CDynamicParamHolder& params = properties.GetDynamicParams();
        for (int32_t i = 0; i < params.GetCount(); ++i) {
            CBVSParam& param = params.GetAt(i);
            // Only text values can hold a GUID to look up; other parameters keep their value.
            if (param.GetSubtype() != 1 || param.GetValue().GetType() != ESTRING)
                continue;
            const auto found = ids.find(CGUID::FromString(param.GetValue().RefString()));
            // A null GUID never counts as a match, even if the map has it as a key, so text that
            // reads as null stays unchanged.
            if (found != ids.end() && !found->first.IsNull())
                param.SetValue(CAttribute(found->second.ToString()));
        }
    }
    for (ActionAspectCache& action : actions)
        action.RemapIds(ids);
}

int32_t StateAspectCache::GetMemorySize() const
{
    int32_t size = properties.GetMemoryUsage();
    for (const ActionAspectCache& action : actions)
        size += action.GetMemorySize();
    return size;
}

std::unique_ptr<CCFNode> BuildStateAspectNode(const CVAssetSlideState* state, const CCFSnapshotContext& context,
                                              bool single)
{
    auto node = std::make_unique<CCFNode>(kCFNodeSlideEntry);
    const bool option = context.GetOption() != 0;
    // Values are left out only when the option flag is set and the asset is on a single slide.
    const bool writeProperties = !option || !single;
    // With the option flag a state must be present to be written in full; without it, being kept
    // is enough.
    const bool qualifies = state && (option ? state->IsPresent() : state->IsPresentOrKept());
    if (!qualifies) {
        // Not present but kept is the pair IsPlaceholder tests for. Writing a node even for an
        // empty slide keeps the later slide states at their right positions on restore.
        node->SetProperty(kAspectKeepWhenAbsent, BoolValue(true));
        node->SetProperty(kAspectPresent, BoolValue(false));
        return node;
    }
    node->SetProperty(kAspectStart, CCFValueHolder(state->GetStart()));
    node->SetProperty(kAspectDuration, CCFValueHolder(state->GetDuration()));
    node->SetProperty(kAspectPresent, BoolValue(state->IsPresent()));
    node->SetProperty(kAspectKeepWhenAbsent, BoolValue(state->GetKeepWhenAbsent()));
    if (writeProperties && state->GetMementoHandle()) {
        // On several slides only what the state holds itself; the rest it inherits.
        PropertyContainerToCFNode(*state->GetMementoHandle(), *node, &context, !single, state->GetOwnerAsset());
    }
    // Actions are written even when the values were left out above.
    AddActionNodes(*state, context, *node);
    return node;
}

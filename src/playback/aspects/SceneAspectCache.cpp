/*
 * Saves where an asset sits in the tree and on its slides, and puts it back. BuildSceneAspectNode
 * writes the parent ids and one child node per slide state; the constructor reads them back
 * through the visit handlers. ApplyTo then works in a fixed order: slide states first, next the
 * link to the parent, last the enrolment with a clock. Slide states are kept in slide order, since
 * their position is what ties them to a slide.
 */
#include "playback/aspects/SceneAspectCache.h"

#include <utility>

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/StateRestore.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"

SceneAspectCache::SceneAspectCache(const CCFNode& node)
{
    // Inside this constructor body the virtual calls made by Visit reach this class's handlers,
    // not those of a class derived from it.
    Visit(node);
}

void SceneAspectCache::OnProperty(const CCFValueHolder& value, int32_t propertyId)
{
    if (propertyId == kAspectParentId)
        parentId = AspectGuid(value);
    else if (propertyId == kAspectTimeParentId)
        timeParentId = AspectGuid(value);
}

void SceneAspectCache::OnChildNode(const CCFNode& child, int32_t nodeType)
{
    if (nodeType == kCFNodeSlideEntry)
        slideStates.emplace_back(child);
}

void SceneAspectCache::ApplyTo(CVAssetNode& node, IVAssetMediator& finder, const CStateApplyRequest& placement,
                               CMementoPtr firstState) const
{
    CVAsset* owner = node.GetOwner();
    CVAsset* parent = parentId.IsNull() ? nullptr : finder.FindById(parentId);
    CVAsset* timeParent = timeParentId.IsNull() ? nullptr : finder.FindById(timeParentId);
    const int32_t index = placement.GetStateIndex();
    bool useGrandClock = false;

    // All saved states are rebuilt when no single slide is asked for, or when the target is the
    // same time parent they were saved under, so their positions still fit.
    if (index == -1 || placement.GetTarget() == timeParentId) {
        for (const StateAspectCache& saved : slideStates) {
            if (saved.IsPlaceholder()) {
                node.InsertSlideState(-1, -1);
            } else {
                // The memento is handed over once: exchange empties the handle, so later states
                // take the plain overload. Placeholders do not use it up.
                if (firstState)
                    node.AddSlideState(std::exchange(firstState, CMementoPtr()));
                else
                    node.AddSlideState();
                // The state just added is the last one, hence count - 1.
                saved.ApplyTo(*node.GetSlide(node.GetSlideCount() - 1), nullptr, false);
            }
        }
    } else if (!slideStates.empty()) {
        // On another clock the saved positions mean nothing, so only the first saved state is
        // used, at the requested slide.
        node.EnsureSlideState(index);
        slideStates.front().ApplyTo(*node.GetSlide(index), nullptr, false);
        if (parent && timeParent && parent->HasTimeContext() && timeParent->HasTimeContext())
            useGrandClock = placement.GetAttachToTarget();
    }

    if (!parent)
        return;
    parent->GetTreeNode()->AddChild(owner);
    // Without a resolved time parent, the asset runs on the clock that drives its new parent.
    CVAsset* driver = timeParent ? timeParent : parent->GetTreeNode()->GetTimeParent();
    if (!driver || !driver->HasTimeContext())
        return;
    CVAssetTimeContext* clock = driver->GetTimeContext();
    // The attach flag moves the asset one clock up, to the driver's own parent clock; a driver
    // without one keeps its own.
    if (useGrandClock && driver->GetTimeParentContext())
        clock = driver->GetTimeParentContext();
    clock->AddAsset(owner);
}

void SceneAspectCache::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    for (StateAspectCache& state : slideStates)
        state.RemapIds(ids);
}

bool HasSingleLiveSlide(const CVAssetNode& node)
{
    int32_t live = 0;
    // Counting stops at two because the callers only need one or several.
    for (int32_t i = 0; i < node.GetSlideCount() && live < 2; ++i) {
        const CVAssetSlideState* state = node.GetSlide(i);
        if (state && state->IsPresentOrKept())
            ++live;
    }
    ZV_CHECK(live > 0, kErrorGeneric, "an asset on no slide");
    return live == 1;
}

std::unique_ptr<CCFNode> BuildSceneAspectNode(const CVAssetNode& node, const CCFSnapshotContext& context)
{
    auto out = std::make_unique<CCFNode>(kCFNodePlacement);
    if (const CVAsset* parent = node.GetParent())
        out->SetProperty(kAspectParentId, CCFValueHolder(parent->GetId()));
    if (const CVAsset* timeParent = node.GetTimeParent())
        out->SetProperty(kAspectTimeParentId, CCFValueHolder(timeParent->GetId()));
    const bool single = HasSingleLiveSlide(node);
    const int32_t index = node.GetOwner() ? context.MatchRootIndex(*node.GetOwner()) : -1;
    if (index == -1) {
        // With the option flag the first slide is left out, so the first child written stands for
        // slide 1.
        for (int32_t i = context.GetOption() ? 1 : 0; i < node.GetSlideCount(); ++i)
            out->AddChild(BuildStateAspectNode(node.GetSlide(i), context, single));
    } else {
        // Passing true treats the asset as single-slide: the state's values are written in full
        // without the option flag, and not at all with it.
        out->AddChild(BuildStateAspectNode(node.GetSlide(index), context, true));
    }
    return out;
}

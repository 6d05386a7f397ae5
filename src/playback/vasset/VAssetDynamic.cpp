/*
 * Joins assets to a tree at run time: one path gives an asset its helper and its slide ranges
 * under a parent, the other attaches a child, reports it and refreshes its slide states.
 */
#include "foundation/errors/ZVException.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/events/EventDispatch.h"

void CVAsset::MakeDynamic(CVAsset* parent)
{
    ZV_CHECK(parent != nullptr, kErrorGeneric, "an asset made dynamic under no parent");
    DynamicObjectHelper* helper = GetDynamicObjectHelper(true, nullptr);
    ZV_CHECK(helper != nullptr, kErrorGeneric, "no run-time helper for the asset");
    CVAssetNode* parentNode = parent->GetTreeNode();
    helper->SyncWithParent(parentNode);
    // Without a current slide state the parent has no range to pass on, so the node's ranges are
    // reset.
    if (parentNode->HasCurrentSlideState())
        GetTreeNode()->CopyCurrentRangeFrom(parentNode);
    else
        GetTreeNode()->ResetSlideRanges();
    helper->OnAdopted(parent);
}

void CVAsset::AddChild(CVAsset* child)
{
    ZV_CHECK(child != nullptr, kErrorGeneric, "no child to add");
    child->AttachTo(this, false);
    if (GetDynamicObjectHelper(false, nullptr) || m_IsDynamic) {
        if (CEventDispatch* dispatch = GetEventDispatch())
            dispatch->NotifyAssetAttached(this, child);
    }
    DynamicObjectHelper* helper = child->GetDynamicObjectHelper(false, nullptr);
    if (!helper && !child->IsDynamic())
        return;
    // An asset with its own clock is the time parent of its children; otherwise the child follows
    // the one above.
    CVAsset* timeParent = HasTimeContext() ? this : GetTreeTimeParent();
    child->GetTreeNode()->RefreshSlideStates(timeParent, GetTreeNode()->GetCurrentSlideIndex());
    if (helper)
        helper->OnParentChanged(this);
}

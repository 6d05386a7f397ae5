#include "foundation/errors/ZVException.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"

void CVAsset::MakeDynamic(CVAsset* parent)
{
    ZV_CHECK(parent != nullptr, kErrorGeneric, "an asset made dynamic under no parent");
    DynamicObjectHelper* helper = GetDynamicObjectHelper(true, nullptr);
    ZV_CHECK(helper != nullptr, kErrorGeneric, "no run-time helper for the asset");
    CVAssetNode* parentNode = parent->GetTreeNode();
    helper->SyncWithParent(parentNode);
    if (parentNode->HasCurrentSlideState())
        GetTreeNode()->CopyCurrentRangeFrom(parentNode);
    else
        GetTreeNode()->ResetSlideRanges();
    helper->OnAdopted(parent);
}

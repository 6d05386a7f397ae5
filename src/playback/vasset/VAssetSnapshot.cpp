// CVAsset: what a conversion into canonical form reads of an asset, its links,
// clocks and slide states.
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"

ISnapshotAsset* CVAsset::GetSnapshotTreeParent() const
{
    return GetTreeParent();
}

ISnapshotAsset* CVAsset::GetSnapshotTimeParent() const
{
    return GetTreeTimeParent();
}

bool CVAsset::GetSnapshotSlide(int32_t index, CSnapshotSlideEntry& out) const
{
    const CVAssetSlideState* state = GetTreeSlide(index);
    if (!state)
        return false;
    out.memento = state->GetMementoHandle().Get();
    out.slideNumber = state->GetIndex();
    out.present = state->IsPresent();
    out.keepWhenAbsent = state->GetKeepWhenAbsent();
    return true;
}

int32_t CVAsset::GetSnapshotSlideCount() const
{
    return GetSlideCount();
}

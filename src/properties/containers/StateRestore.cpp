/*
 * Copies a slide's saved values back into an asset's mementos and removes slide records that have
 * become redundant. A request chooses by kind: restoring alone, or restoring and then pruning.
 * Pruning compares against the instance memento, so it has to follow the restore that may change
 * that memento.
 */
#include "properties/containers/StateRestore.h"

#include <vector>

#include "properties/containers/ClientMode.h"

CMementoPtr IVAssetMementos::GetFirstSlideMementoFrom(int32_t index) const
{
    // A negative index starts at 0, and a start at or past the slide count skips the loop and
    // gives an empty handle.
    for (int32_t i = index < 0 ? 0 : index; i < GetSlideCount(); ++i) {
        CMementoPtr memento = GetSlideMemento(i);
        if (memento)
            return memento;
    }
    return CMementoPtr();
}

void RestoreVAssetState(IVAssetMementos& asset, int32_t firstSlideIndex)
{
    const CMementoPtr slide = asset.GetFirstSlideMementoFrom(firstSlideIndex);
    if (!slide)
        return;
    if (const CMementoPtr kept = asset.GetKeptMemento())
        kept->CopyPropertiesFrom(*slide);
    if (const CMementoPtr instance = asset.GetInstanceMemento())
        instance->CopyPropertiesFrom(*slide);
}

namespace {

// Shared kinds compare by their numbers, not by the identity of their objects.
bool SameValue(const CAttribute& a, const CAttribute& b)
{
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
        // A null handle on either side counts as different, even when both are null, so pruning
        // then keeps the slide records.
        case ESHAREDVECTOR2:
            return a.RefSharedVector2().Get() && b.RefSharedVector2().Get() &&
                   *a.RefSharedVector2() == *b.RefSharedVector2();
        case ESHAREDVECTOR3:
            return a.RefSharedVector3().Get() && b.RefSharedVector3().Get() &&
                   *a.RefSharedVector3() == *b.RefSharedVector3();
        case ESHAREDCOLOR:
            return a.RefSharedColor().Get() && b.RefSharedColor().Get() && *a.RefSharedColor() == *b.RefSharedColor();
        case ESHAREDROTATION:
            return a.RefSharedRotation().Get() && b.RefSharedRotation().Get() &&
                   *a.RefSharedRotation() == *b.RefSharedRotation();
        default:
            return a == b;
    }
}

}  // namespace

void PruneVAssetStateOverrides(IVAssetMementos& asset)
{
    const CMementoPtr instance = asset.GetInstanceMemento();
    if (!instance)
        return;
    std::vector<CMementoPtr> slides;
    for (int32_t i = 0; i < asset.GetSlideCount(); ++i) {
        if (CMementoPtr slide = asset.GetSlideMemento(i))
            slides.push_back(slide);
    }
    std::vector<int32_t> ids;
    instance->ListPropertyIds(ids);
    for (int32_t id : ids) {
        CAttribute value;
        GetPropertyAttribute(*instance, id, value);
        bool allEqual = true;
        for (const CMementoPtr& slide : slides) {
            CAttribute slideValue;
            GetPropertyAttribute(*slide, id, slideValue);
            if (!SameValue(value, slideValue)) {
                allEqual = false;
                break;
            }
        }
        // One differing slide keeps the records of them all: with an instance value of 5 and
        // slides at 5, 5 and 7, nothing is removed.
        if (!allEqual)
            continue;
        for (const CMementoPtr& slide : slides)
            slide->RemoveProperty(id);
    }
}

void CStateApplyRequest::Apply(IVAssetMementos& asset) const
{
    if (IsClientModeSet())
        return;
    if (m_Kind == kRestore) {
        RestoreVAssetState(asset, 0);
    } else if (m_Kind == kRestoreAndPrune) {
        // Starting at 1 leaves slide 0 out of the restore, though the prune still compares it and
        // may remove its records.
        RestoreVAssetState(asset, 1);
        PruneVAssetStateOverrides(asset);
    }
}

CMementoPtr CStateApplyRequest::ResolveMemento(const CGUID& key, bool& flag) const
{
    // Leaves before the flag is touched; below 6 it is cleared even when the lookup then finds no
    // asset.
    if (m_Kind >= 6)
        return CMementoPtr();
    flag = false;
    IVAssetMementos* asset = m_Handler ? m_Handler->FindVAsset(key) : nullptr;
    return asset ? asset->GetInstanceMemento() : CMementoPtr();
}

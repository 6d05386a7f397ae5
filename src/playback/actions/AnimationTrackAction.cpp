/*
 * Both entry points run the base class first and then ApplyCurrentValue, which goes from the tree
 * parent's component through an accessor for the bound property to the animator; a missing
 * component, accessor or animator ends it quietly.
 */
#include "playback/actions/AnimationTrackAction.h"

#include "components/animation/AnimationTrack.h"
#include "components/animation/TrackAccessor.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

void CAnimationTrackAction::Connect()
{
    CVAsset::Connect();
    if (!IsClientMode())
        ApplyCurrentValue();
}

void CAnimationTrackAction::ResetState()
{
    CVAsset::ResetState();
    // Unlike Connect, this does not ask for client mode, so a reset passes the value on there too.
    ApplyCurrentValue();
}

bool CAnimationTrackAction::IsClientMode() const
{
    CPresentationData* host = GetPresentation();
    return host ? host->IsClientModeSet() : ::IsClientModeSet();
}

void CAnimationTrackAction::ApplyCurrentValue()
{
    CVAsset* parent = GetTreeNode()->GetParent();
    CAsset* target = parent ? parent->GetRealAsset() : nullptr;
    // The cast gives null for a null component and for one of another type, so one test covers
    // both.
    auto* track = dynamic_cast<CAnimationTrack*>(GetRealAsset());
    if (!target || !track)
        return;
    const std::unique_ptr<CTrackAccessor> accessor =
        CreateTrackAccessor(target->GetMementoHolder(), GetMemento()->GetString(kPropertyProperty));
    CBezierAnimator* animator = track->GetAnimator();
    if (accessor && animator)
        animator->SetFromCurrentValue(accessor->Get());
}

/*
 * Plays bezier keys into one property of the parent component. CAnimatorHolder keeps an animator
 * that tracks can share, and SetParent adds a private copy outside client mode, which GetAnimator
 * then prefers. Rebind turns the parent and the property name into an accessor; OnTime evaluates
 * the animator at the context time and writes the result through it. The animators are also listed
 * in the track's tracked object, so a swap must untrack the old one, replace it, then track the
 * new one.
 */
#include "components/animation/AnimationTrack.h"

#include <algorithm>
#include <climits>

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

namespace {

// A handle of our own takes the animator: mark it so nobody takes it again.
CBezierAnimator* Adopt(CBezierAnimator* animator)
{
    animator->SetAdopted();
    return animator;
}

}  // namespace

// ---------------------------------------------------------------------------
// Holder

CAnimatorHolder::CAnimatorHolder() : m_Animator(Adopt(new CBezierAnimator())) {}

CGUID CAnimatorHolder::GetBufferUniqueId() const
{
    CBezierAnimator* animator = m_Animator.Get();
    // An empty handle yields a default-constructed id, and the setters then do nothing.
    return animator ? *animator->GetUniqueID() : CGUID();
}

void CAnimatorHolder::SetBufferUniqueId(const CGUID& id)
{
    if (CBezierAnimator* animator = m_Animator.Get())
        animator->SetUniqueID(id);
}

CGUID CAnimatorHolder::GetBufferContentId() const
{
    CBezierAnimator* animator = m_Animator.Get();
    return animator ? *animator->GetContentID() : CGUID();
}

void CAnimatorHolder::SetBufferContentId(const CGUID& id)
{
    if (CBezierAnimator* animator = m_Animator.Get())
        animator->SetContentID(id);
}

void CAnimatorHolder::MakeUnique()
{
    // The copy is made before the assignment gives up this holder's share; other holders keep the
    // old animator.
    m_Animator = ZVSharedPtr<CBezierAnimator>(Adopt(new CBezierAnimator(m_Animator.Get())));
}

// ---------------------------------------------------------------------------
// Track

CAnimationTrack::CAnimationTrack() : CAsset(GetComponentTypeName(kTypeAnimationTrack), kTypeAnimationTrack)
{
    TrackAnimator(m_Animator.Get());
}

CAnimationTrack::~CAnimationTrack()
{
    // The records leave the report before the animators can go.
    UntrackAnimator(m_Animator.Get());
    UntrackAnimator(m_PrivateAnimator.get());
}

void CAnimationTrack::TrackAnimator(CBezierAnimator* animator)
{
    if (animator)
        GetTrackedObject().AddChild(animator);
}

void CAnimationTrack::UntrackAnimator(CBezierAnimator* animator)
{
    // Null is let through because a private copy may never have been made.
    if (animator)
        GetTrackedObject().RemoveChild(animator);
}

void CAnimationTrack::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorGeneric, "track assigned from nothing");
    // Assigning a track to itself or from another kind is silently ignored; only null raises.
    if (other == this || other->GetTypeCode() != kTypeAnimationTrack)
        return;
    const auto* track = dynamic_cast<const CAnimationTrack*>(other);
    if (!track)
        return;
    CopyFrom(*track);
    ShareAnimatorOf(*track);
}

void CAnimationTrack::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    if (!other || other->GetTypeCode() != kTypeAnimationTrack)
        return;
    if (const auto* track = dynamic_cast<const CAnimationTrack*>(other))
        ShareAnimatorOf(*track);
}

void CAnimationTrack::ShareAnimatorOf(const CAnimationTrack& other)
{
    if (m_Animator.SharesWith(other.m_Animator))
        return;
    // Must come before the assignment, which may drop the last handle to the old animator while
    // its record is still listed.
    UntrackAnimator(m_Animator.Get());
    m_Animator = other.m_Animator;
    TrackAnimator(m_Animator.Get());
}

void CAnimationTrack::MakeAnimatorUnique()
{
    // MakeUnique changes the pointer, so the record has to leave under the old one and return
    // under the new.
    UntrackAnimator(m_Animator.Get());
    MakeUnique();
    TrackAnimator(m_Animator.Get());
}

int32_t CAnimationTrack::SetAnimator(CBezierAnimator* animator)
{
    ZV_CHECK(animator, kErrorGeneric, "track given no animator");
    // A second owning handle would delete it twice.
    ZV_CHECK(!animator->IsAdopted(), kErrorGeneric, "animator already owned by a track");
    UntrackAnimator(m_Animator.Get());
    // From here the handle owns the animator, and the caller must not delete it.
    m_Animator.Reset(Adopt(animator));
    TrackAnimator(animator);
    return 0;
}

CBezierAnimator* CAnimationTrack::GetAnimator() const
{
    return m_PrivateAnimator ? m_PrivateAnimator.get() : m_Animator.Get();
}

void CAnimationTrack::ShiftKeyTimes(int32_t delta)
{
    if (m_PrivateAnimator)
        m_PrivateAnimator->ShiftTimes(delta);
}

void CAnimationTrack::SetKeyTimeOffset(int32_t offset)
{
    if (!m_PrivateAnimator)
        return;
    // Widened first, since the difference of two 32-bit offsets may not fit in 32 bits. Offsets
    // are absolute: going from 200 to 500 shifts the keys by 300.
    const int64_t delta = int64_t{offset} - m_KeyTimeOffset;
    ShiftKeyTimes(static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
    m_KeyTimeOffset = offset;
}

CString CAnimationTrack::GetPropertyName() const
{
    return HasMemento() ? GetMemento().GetString(kPropertyProperty) : CString();
}

void CAnimationTrack::SetPropertyName(const CString& name)
{
    GetMemento().SetString(kPropertyProperty, name);
}

void CAnimationTrack::Rebind()
{
    // Dropped first, so a track without a parent ends up with no accessor and OnTime writes
    // nothing.
    m_Accessor.reset();
    if (CAsset* parent = GetParent())
        m_Accessor = CreateTrackAccessor(parent->GetMementoHolder(), GetPropertyName());
}

bool CAnimationTrack::IsClientMode() const
{
    IActivationHost* host = GetPresentation();
    // The track's own host decides; the global setting counts only when there is none.
    return host ? host->IsClientModeSet() : ::IsClientModeSet();
}

void CAnimationTrack::SetParent(CAsset* parent)
{
    CAsset::SetParent(parent);
    // Must follow the base call, because Rebind asks GetParent for the new parent.
    Rebind();
    // In client mode the host owns the state: the shared keys play as they are.
    if (IsClientMode() || m_PrivateAnimator)
        return;
    // Copied once, so that shifting this track's key times leaves other tracks sharing the
    // animator alone; later calls keep the copy and its shifts.
    m_PrivateAnimator.reset(Adopt(new CBezierAnimator(m_Animator.Get())));
    TrackAnimator(m_PrivateAnimator.get());
}

void CAnimationTrack::OnDetach(CAsset* parent)
{
    // Without this a later OnTime could still write into the former parent's memento.
    m_Accessor.reset();
    CAsset::OnDetach(parent);
}

void CAnimationTrack::OnTime(int32_t contextTime, int32_t /*contextDelta*/, int32_t /*clockDelta*/)
{
    CBezierAnimator* animator = GetAnimator();
    // A frozen track still plays while it is melting.
    if (!animator || (IsFrozen() && !IsMelting()))
        return;
    float value = 0.0f;
    // With no value for this time, or no accessor, the update leaves the property untouched.
    if (!animator->GetValueAt(contextTime, value) || !m_Accessor)
        return;
    // A write that fails (a property whose value changed its kind) must not
    // end the frame; the next update tries again.
    try {
        m_Accessor->Set(value);
    } catch (const CZVExceptionClass&) {
    }
}

void CAnimationTrack::ReportMemory(CTrackedObject& record)
{
    if (m_Accessor)
        record.AddMemberSize("m_Accessor", static_cast<int32_t>(sizeof(void*)));
    CAsset::ReportMemory(record);
}

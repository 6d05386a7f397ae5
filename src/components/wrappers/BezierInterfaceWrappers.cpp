/*
 * Forwards calls to a raw animator or key pointer. Ownership leaves through two calls:
 * AttachToTrack hands the animator to a track, and AddKey goes through IBezierKey::AddToAnimator,
 * which hands the key to the animator. Both wrappers keep their pointers afterwards, so a key can
 * still be edited once it has been added.
 */
#include "components/wrappers/BezierInterfaceWrappers.h"

#include "components/animation/AnimationTrack.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"

int32_t IBezierAnimator::AttachToTrack(CAsset* component)
{
    ZV_CHECK(component, kErrorGeneric, "animator attached to no track");
    // The type code and the C++ type must both match; a mismatch in either leaves track null for
    // the check below.
    auto* track = component->GetTypeCode() == kTypeAnimationTrack ? dynamic_cast<CAnimationTrack*>(component) : nullptr;
    ZV_CHECK(track, kErrorGeneric, "animator attached to a component that is not a track");
    return track->SetAnimator(m_Animator);
}

void IBezierAnimator::AddKey(IBezierKey* key)
{
    ZV_CHECK(key, kErrorGeneric, "no key wrapper to add");
    key->AddToAnimator(m_Animator);
}

CBezierKey& IBezierKey::Key() const
{
    ZV_CHECK(m_Key, kErrorGeneric, "key wrapper without a key");
    return *m_Key;
}

void IBezierKey::SetTime(int32_t time)
{
    Key().SetTime(time);
}

void IBezierKey::SetValue(float value)
{
    Key().SetValue(value, true);
}

void IBezierKey::SetEaseIn(int32_t ease)
{
    Key().SetEaseIn(ease);
}

void IBezierKey::SetEaseOut(int32_t ease)
{
    Key().SetEaseOut(ease);
}

void IBezierKey::AddToAnimator(CBezierAnimator* animator)
{
    ZV_CHECK(animator, kErrorGeneric, "key added to no animator");
    animator->AddKey(AutoPtr<CBezierKey>(m_Key));
}

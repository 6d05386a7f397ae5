/*
 * Tests the wrappers around animators and their keys: an edit made through a wrapper must show on
 * the wrapped object, and ownership passes from key to animator to track. Keys and animators are
 * created with new and handed over through a call, after which the tests go on using the raw
 * pointer to inspect them. Misuse is checked by the code it throws, mostly followed by a look at
 * counts or pointers to show that nothing moved.
 */
#include "components/wrappers/BezierInterfaceWrappers.h"

#include <memory>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/animation/AnimationTrack.h"
#include "foundation/ThrownCode.h"

namespace {

float ValueAt(CBezierAnimator& animator, int32_t time)
{
    // None of the keys here has the value -1, so a lookup that fails without writing cannot be
    // mistaken for a match.
    float value = -1.0f;
    EXPECT_TRUE(animator.GetValueAt(time, value));
    return value;
}

TEST(BezierInterfaceWrappers, KeysAddThemselvesAndStayEditable)
{
    CBezierAnimator animator;
    IBezierAnimator animatorWrapper(&animator);
    CBezierKey* key = new CBezierKey();
    IBezierKey keyWrapper(key);
    keyWrapper.SetTime(100);
    keyWrapper.SetValue(3.0f);
    keyWrapper.SetEaseIn(0);
    keyWrapper.SetEaseOut(0);
    animatorWrapper.AddKey(&keyWrapper);
    EXPECT_EQ(key->GetOwner(), &animator);
    EXPECT_EQ(ValueAt(animator, 100), 3.0f);

    // The wrapper still reaches the key the animator now owns.
    keyWrapper.SetValue(8.0f);
    EXPECT_EQ(ValueAt(animator, 100), 8.0f);
    // With an ease-out of 0 the control value equals the key's own value, so it has to follow the
    // edit from 3 to 8.
    EXPECT_EQ(key->GetOutControl(), 8.0f);

    // A second owner would delete it twice.
    CBezierAnimator other;
    EXPECT_EQ(ThrownCode([&] { animatorWrapper.AddKey(&keyWrapper); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { keyWrapper.AddToAnimator(&other); }), kErrorGeneric);
    EXPECT_EQ(animator.GetKeyCount(), 1);
    EXPECT_EQ(other.GetKeyCount(), 0);

    EXPECT_EQ(ThrownCode([&] { animatorWrapper.AddKey(nullptr); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { keyWrapper.AddToAnimator(nullptr); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { IBezierKey(nullptr).SetValue(1.0f); }), kErrorGeneric);
}

TEST(BezierInterfaceWrappers, DestroyingAWrapperLeavesWhatItWraps)
{
    CBezierAnimator animator;
    auto* key = new CBezierKey();
    animator.AddKey(AutoPtr<CBezierKey>(key));
    (new IBezierKey(key))->Destroy();
    (new IBezierAnimator(&animator))->Destroy();
    // The animator is a local object, so a Destroy that also deleted what it wraps would free
    // stack memory.
    EXPECT_EQ(animator.GetKeyCount(), 1);
    EXPECT_EQ(key->GetOwner(), &animator);
    EXPECT_EQ(CString(IBezierKey(key).GetName()), CString());
}

TEST(BezierInterfaceWrappers, AnAnimatorAttachesToOneTrackOnce)
{
    CNullHost host;
    CAnimationTrack track;
    track.Initialize(&host);
    std::unique_ptr<CAsset> group(new CTestNodeComponent(kTypeGroup));
    group->Initialize(&host);

    auto* animator = new CBezierAnimator();
    IBezierAnimator wrapper(animator);
    EXPECT_EQ(ThrownCode([&] { wrapper.AttachToTrack(nullptr); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { wrapper.AttachToTrack(group.get()); }), kErrorGeneric);
    EXPECT_EQ(wrapper.AttachToTrack(&track), 0);
    EXPECT_EQ(track.GetSharedBuffer(), animator);
    // Attaching to the same track again is refused too, and the track keeps the animator it had.
    EXPECT_EQ(ThrownCode([&] { wrapper.AttachToTrack(&track); }), kErrorGeneric);
    EXPECT_EQ(track.GetSharedBuffer(), animator);
}

}  // namespace

/*
 * Tests the scene and animation track wrappers on real components. The scene's colour goes in and
 * out by value, and the track's property name and animator are read back through the wrapper or
 * the track.
 */
#include "components/wrappers/SceneTrackInterfaces.h"

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/animation/AnimationTrack.h"
#include "components/node/Scene.h"
#include "components/wrappers/BezierInterfaceWrappers.h"
#include "foundation/ThrownCode.h"

namespace {

TEST(SceneTrackInterfaces, SceneColourIsCopiedBothWays)
{
    CNullHost host;
    CScene scene;
    scene.Initialize(&host);
    IScene wrapper(&scene);
    CColor given(0.25f, 0.5f, 0.75f, 1.0f);
    wrapper.SetBackgroundColor(given);
    given = CColor();  // the scene keeps its own copy
    CColor read;
    wrapper.GetBackgroundColor(read);
    EXPECT_EQ(read, CColor(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(SceneTrackInterfaces, TrackNamesItsPropertyAndTakesAnAnimatorThroughAVisitor)
{
    CNullHost host;
    CAnimationTrack track;
    track.Initialize(&host);
    IAnimationTrack wrapper(&track);
    wrapper.SetPropertyName(u"Opacity");
    EXPECT_EQ(wrapper.GetPropertyName(), CString(u"Opacity"));
    // Compared with the track's own answer, whatever that is before an animator has been given.
    EXPECT_EQ(wrapper.GetAnimator(), track.GetAnimator());

    EXPECT_EQ(ThrownCode([&] { wrapper.Accept(nullptr); }), kErrorGeneric);
    auto* animator = new CBezierAnimator();
    IBezierAnimator visitor(animator);
    // Accept gets the animator's wrapper, yet the track ends up with the animator itself, as the
    // next line shows. The null visitor above was refused before that.
    EXPECT_EQ(wrapper.Accept(&visitor), 0);
    EXPECT_EQ(track.GetAnimator(), animator);
}

}  // namespace

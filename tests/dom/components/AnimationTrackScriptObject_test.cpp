/*
 * Tests the script object of an animation track through script text run against a small scene of
 * one layer and one track. The property name is shared with the component in both directions,
 * while the editing methods are accepted without effect. The last test changes the binding beneath
 * a script variable that stays in use.
 */
#include "dom/components/AnimationTrackScriptObject.h"

#include <gtest/gtest.h>

#include "components/animation/AnimationTrack.h"
#include "dom/components/ComponentScriptFixture.h"
#include "foundation/ThrownCode.h"

namespace {

class AnimationTrackScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        CTestVAsset& scene = Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        m_Track = &MakeComponent<CAnimationTrack>(u"Slide", kTypeAnimationTrack);
        Attach(scene, *m_Layer);
        Attach(*m_Layer, *m_Track);
        // Leaves the global t behind for the scripts of each test; the name shows that the path
        // through the scene reached this track.
        ASSERT_EQ(Run(u"var t = scene.layers[0].tracks[0]; t.name"), u"Slide");
    }
    CAnimationTrack& Track() { return ComponentOf<CAnimationTrack>(*m_Track); }
    CAnimationTrackScriptObject& Object()
    {
        // The cast is unchecked and relies on the asset having been made as an animation track.
        return *static_cast<CAnimationTrackScriptObject*>(m_Track->GetScriptObject(0));
    }

    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Track = nullptr;
};

}  // namespace

TEST_F(AnimationTrackScriptObjectTest, PropertyIsTheTracks)
{
    EXPECT_EQ(Run(u"t.property = 'Position.x'; t.property"), u"Position.x");
    EXPECT_EQ(Track().GetPropertyName().ToU16String(), u"Position.x");
    // Set on the component this time, so a script object that remembered its own last value would
    // fail.
    Track().SetPropertyName(CString(u"Opacity"));
    EXPECT_EQ(Run(u"t.property"), u"Opacity");
}

// The editing methods take any arguments, answer undefined and change
// nothing; numKeys is always 1.
TEST_F(AnimationTrackScriptObjectTest, EditingMethodsDoNothing)
{
    // The ten answers are folded into one: a single result other than undefined turns the text to
    // "false".
    EXPECT_EQ(Run(u"[t.scale(), t.stepTo(), t.stepTo(1, 2, 3), t.add(1), t.insert(), t.remove(1, 2),"
                  u" t.timeRange(0, 9), t.shiftTime(5), t.setLooing(true), t.get(0, 1)]"
                  u".every(function (r) { return r === undefined; })"),
              u"true");
    // The assignment raises no error, but its value is dropped: 7 goes in and 1 comes back.
    EXPECT_EQ(Run(u"t.numKeys = 7; t.numKeys"), u"1");
    EXPECT_EQ(Track().GetPropertyName().ToU16String(), u"");
}

// Unbound, numKeys still answers 1 while the property fails; bound to
// another kind the binding raises.
TEST_F(AnimationTrackScriptObjectTest, UnboundAndForeignBindings)
{
    Object().Bind(nullptr);
    EXPECT_EQ(Run(u"t.numKeys"), u"1");
    EXPECT_TRUE(Fails(u"t.property = 'Opacity'"));
    EXPECT_EQ(ThrownCode([&] { Object().Bind(m_Layer); }), kErrorGeneric);
    // Bound to its track again, the property can be read. It is empty because the failed
    // assignment of "Opacity" never reached the track.
    Object().Bind(m_Track);
    EXPECT_EQ(Run(u"t.property"), u"");
}

/*
 * Checks how a track fills in keys that start from the current value. Activating or resetting the
 * track asset reads the property it is bound to from its parent in the tree and writes that number
 * into such a key. The tests change the parent, the binding or the client mode and then look at
 * the first key of the animator. The fixture links parent, binding and component before it adds
 * the keys.
 */
#include "playback/actions/AnimationTrackAction.h"

#include <vector>

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "components/animation/AnimationTrack.h"
#include "playback/actions/NodeKindActions.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

namespace {

// A group asset whose node is at x = 42, with a track asset under it whose
// first key starts from the current value.
class AnimationTrackActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Track.SetMediator(&m_Mediator);  // notes the component links, makes none
        m_Group.SetRealAssetComponent(new CTestNodeComponent(m_Log, kTypeGroup), false);
        m_Group.GetMemento()->SetVector3Property(kPropertyPosition, CSharedVector3::Make(42.0f, 0.0f, 0.0f));
        m_Group.GetTreeNode()->AddChild(&m_Track);
        m_Track.GetMemento()->SetString(kPropertyProperty, CString(u"Position.x"));

        auto* track = new CAnimationTrack();
        m_Track.SetRealAssetComponent(track, false);
        // Borrowed from the track component, so it is valid as long as m_Track keeps that
        // component.
        m_Animator = track->GetAnimator();
        // The first key stores 0 until the target is read, so a result of 0 in the tests means
        // that nothing was read.
        AddKey(0, 0.0f, true);
        AddKey(1000, 10.0f, false);
    }
    // The flag is not part of the fixture, so without this reset a test that sets it would affect
    // the ones after it.
    void TearDown() override { ResetClientModeFlag(); }

    void AddKey(int32_t time, float value, bool fromCurrent)
    {
        AutoPtr<CBezierKey> key(new CBezierKey());
        key->SetTime(time);
        key->SetValue(value, false);
        key->SetFromCurrent(fromCurrent);
        m_Animator->AddKey(std::move(key));
    }
    float FirstValue() { return m_Animator->Begin().GetValue(); }

    // Members are destroyed in reverse order, so the log, presentation and mediator declared first
    // outlive the two assets that use them.
    std::vector<std::string> m_Log;
    CTestPresentation m_Presentation;
    NoteLog m_Links;
    CRecordingMediator m_Mediator{m_Links};
    CGroupAction m_Group{CMemento::Create(kTypeGroup), m_Presentation.GetActivationHost()};
    CAnimationTrackAction m_Track{CMemento::Create(kTypeAnimationTrack), m_Presentation.GetActivationHost()};
    CBezierAnimator* m_Animator = nullptr;
};

TEST_F(AnimationTrackActionTest, ConnectingStartsFromCurrentKeysAtTheTargetsValue)
{
    m_Track.Activate(0);
    EXPECT_EQ(FirstValue(), 42.0f);
    // This key does not start from the current value, so it keeps its own 10.
    EXPECT_EQ(m_Animator->FindKeyAt(1000.0f).GetValue(), 10.0f);

    // A reset reads the target again.
    m_Group.GetMemento()->GetSharedVector3(kPropertyPosition)->x = 7.0f;
    m_Track.ResetState();
    EXPECT_EQ(FirstValue(), 7.0f);
}

// Activating leaves the stored 0 in place here, while a reset still fetches 42 from the group.
TEST_F(AnimationTrackActionTest, InClientModeOnlyAResetReadsTheTarget)
{
    SetClientModeFlag(kClientModeFlagBit);
    m_Track.Activate(0);
    EXPECT_EQ(FirstValue(), 0.0f);
    m_Track.ResetState();
    EXPECT_EQ(FirstValue(), 42.0f);
}

TEST_F(AnimationTrackActionTest, WithoutATargetOrBindingNothingChanges)
{
    m_Track.GetMemento()->SetString(kPropertyProperty, CString(u"nothing"));
    m_Track.Activate(0);
    EXPECT_EQ(FirstValue(), 0.0f);

    // The binding is valid again, so the missing parent is the one reason left for the key to stay
    // at 0.
    m_Track.GetMemento()->SetString(kPropertyProperty, CString(u"Position.x"));
    m_Group.GetTreeNode()->RemoveChild(&m_Track);
    m_Track.ResetState();
    EXPECT_EQ(FirstValue(), 0.0f);
}

}  // namespace

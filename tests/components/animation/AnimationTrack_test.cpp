/*
 * Checks how an animation track binds to a property of its parent and plays key values into it. A
 * test makes a track with a shared animator, adds it to a group, calls OnTime and reads the
 * group's property. Being added to a parent is the turning point: it binds the accessor and,
 * outside client mode, gives the track a private copy of the shared keys. Tests that share buffers
 * or shift keys therefore depend on whether AddChild has run yet. The rest covers ownership of
 * animators, copying, tracked children and the component factory.
 */
#include "components/animation/AnimationTrack.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "foundation/ThrownCode.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Real tracks, test components of every other kind.
class CTrackFactory : public CTestComponentFactory {
public:
    int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out) override
    {
        // The qualified call goes past the test factory's override and makes a real track. The
        // static_cast in MakeTrack is valid because of this branch.
        if (typeCode == kTypeAnimationTrack)
            return CComponentFactory::CreateComponent(host, typeCode, out);
        return CTestComponentFactory::CreateComponent(host, typeCode, out);
    }
};

// A track initialised with this host goes on playing the shared animator after it gets a parent.
class CClientHost : public CNullHost {
public:
    bool IsClientModeSet() override { return true; }
};

// Adds a key with both eases at 0, which makes the curve between two such keys a straight line, so
// expected values can be worked out by proportion. The animator owns the key once it is moved in.
void AddKey(CBezierAnimator& animator, int32_t time, float value)
{
    AutoPtr<CBezierKey> key(new CBezierKey());
    key->SetTime(time);
    key->SetValue(value, false);
    key->SetEaseIn(0);
    key->SetEaseOut(0);
    animator.AddKey(std::move(key));
}

// Looks for the animator by address among the children the track reports, so an equal copy does
// not count as a match.
bool IsTrackedChild(CAnimationTrack& track, CBezierAnimator* animator)
{
    ITrackedObject& record = track.GetTrackedObject();
    return std::find(record.ChildrenBegin(), record.ChildrenEnd(), animator) != record.ChildrenEnd();
}

class AnimationTrackTest : public ::testing::Test {
protected:
    // Only x can be chosen. The fixed 2 and 3 in y and z let a test see that a track on Position.x
    // leaves the other channels alone.
    CAsset* MakeGroup(float x = 1.0f)
    {
        CAsset* group = Own(MakeComponent(m_Host, kTypeGroup));
        group->GetMemento().SetVector3Property(kPropertyPosition, CSharedVector3::Make(x, 2.0f, 3.0f));
        return group;
    }
    // A track whose shared animator runs linearly from (0 ms, 0) to (1000 ms, 10).
    CAnimationTrack* MakeTrack(const char16_t* property, IActivationHost* host = nullptr)
    {
        // Without a host the track gets m_Host, which is not in client mode, so it will take a
        // private copy once it has a parent.
        auto* track = static_cast<CAnimationTrack*>(Own(MakeComponent(host ? *host : m_Host, kTypeAnimationTrack)));
        track->SetPropertyName(CString(property));
        AddKey(*track->GetAnimator(), 0, 0.0f);
        AddKey(*track->GetAnimator(), 1000, 10.0f);
        return track;
    }
    // Takes ownership and hands the pointer back. The component lives until the fixture goes or
    // its entry is erased from m_Owned.
    CAsset* Own(CAsset* component)
    {
        m_Owned.emplace_back(component);
        return component;
    }
    static CVector3 PositionOf(CAsset* component)
    {
        return *component->GetMemento().GetSharedVector3(kPropertyPosition);
    }

    CNullHost m_Host;
    CClientHost m_ClientHost;
    CTrackFactory m_Factory;
    CScopedComponentFactory m_UseFactory{m_Factory};
    // Declared last and so destroyed first: the components go while the hosts and the factories
    // above them still exist. Moving it up would turn that round.
    std::vector<std::unique_ptr<CAsset>> m_Owned;
};

TEST_F(AnimationTrackTest, PlaysItsKeysIntoOneChannelOfItsParent)
{
    CAsset* group = MakeGroup();
    CAnimationTrack* x = MakeTrack(u"Position.x");
    CAnimationTrack* priority = MakeTrack(u"Priority");
    group->AddChild(x);
    group->AddChild(priority);
    // Halfway from (0, 0) to (1000, 10) gives 5, and y and z must keep their 2 and 3.
    x->OnTime(500, 0, 0);
    EXPECT_EQ(PositionOf(group), CVector3(5.0f, 2.0f, 3.0f));
    priority->OnTime(250, 0, 0);
    EXPECT_EQ(group->GetPriority(), 3);  // 2.5 rounded

    // Every update writes, changed or not.
    std::vector<int> changes;
    // Connected after the first writes, so the list holds just the two that follow. Both write the
    // 5 that is already there, and both must still be signalled.
    group->GetMemento().GetChangeSignal().connect([&](int id) { changes.push_back(id); });
    x->OnTime(500, 0, 0);
    x->OnTime(500, 0, 0);
    EXPECT_EQ(changes, (std::vector<int>{kPropertyPosition, kPropertyPosition}));
}

TEST_F(AnimationTrackTest, WritesNothingWhileFrozenUntilMelted)
{
    CAsset* group = MakeGroup();
    CAnimationTrack* track = MakeTrack(u"Position.x");
    group->AddChild(track);
    track->SetFrozen(true);
    track->OnTime(500, 0, 0);
    EXPECT_EQ(PositionOf(group).x, 1.0f);
    // Frozen is still set at this point; melting alone has to let the write through.
    track->SetMelting(true);
    track->OnTime(500, 0, 0);
    EXPECT_EQ(PositionOf(group).x, 5.0f);
}

TEST_F(AnimationTrackTest, WithoutKeysOrBindingWritesNothing)
{
    CAsset* group = MakeGroup();
    CAnimationTrack* empty = static_cast<CAnimationTrack*>(Own(MakeComponent(m_Host, kTypeAnimationTrack)));
    empty->SetPropertyName(CString(u"Position.x"));
    CAnimationTrack* unbound = MakeTrack(u"nothing");
    group->AddChild(empty);
    group->AddChild(unbound);
    // The two tracks are silent for different reasons: this one is bound but has no keys, the
    // other has keys but no property to bind to.
    ASSERT_NE(empty->GetAccessor(), nullptr);
    EXPECT_EQ(unbound->GetAccessor(), nullptr);
    empty->OnTime(500, 0, 0);
    unbound->OnTime(500, 0, 0);
    EXPECT_EQ(PositionOf(group).x, 1.0f);

    // One key holds its value at every time.
    AddKey(*empty->GetAnimator(), 300, 7.0f);
    for (int32_t time : {INT32_MIN, 300, INT32_MAX}) {
        // Reset before each time, since otherwise the 7 left by the round before would hide an
        // update that wrote nothing.
        group->GetMemento().SetVector3Property(kPropertyPosition, CSharedVector3::Make(0.0f, 0.0f, 0.0f));
        empty->OnTime(time, 0, 0);
        EXPECT_EQ(PositionOf(group).x, 7.0f) << time;
    }
}

TEST_F(AnimationTrackTest, TracksSharingABufferPlayPrivateCopies)
{
    // The source never gets a parent, so it has no private copy and its GetAnimator is the shared
    // buffer itself.
    CAnimationTrack* source = MakeTrack(u"Position.x");
    CAsset* first = MakeGroup();
    CAsset* second = MakeGroup();
    CAnimationTrack* a = MakeTrack(u"Position.x");
    CAnimationTrack* b = MakeTrack(u"Position.x");
    // Each track gives up the animator MakeTrack filled for it and takes the source's. This comes
    // before AddChild so that the private copies are made from the shared keys.
    a->ShareBufferFrom(source, CGUID());
    b->ShareBufferFrom(source, CGUID());
    EXPECT_EQ(a->GetSharedBuffer(), source->GetSharedBuffer());
    first->AddChild(a);
    second->AddChild(b);
    ASSERT_TRUE(a->HasPrivateAnimator());
    EXPECT_NE(a->GetAnimator(), source->GetAnimator());
    EXPECT_NE(a->GetAnimator(), b->GetAnimator());

    // Later changes of the shared keys reach neither copy; a shift moves one.
    AddKey(*source->GetAnimator(), 500, 100.0f);
    // The keys of a now stand at 1000 and 2000, so 1500 is their midpoint and gives 5. b is
    // unshifted and gives the same 5 at 500, then holds its last value, 10, at 1500.
    a->ShiftKeyTimes(1000);
    a->OnTime(1500, 0, 0);
    b->OnTime(500, 0, 0);
    EXPECT_EQ(PositionOf(first).x, 5.0f);
    EXPECT_EQ(PositionOf(second).x, 5.0f);
    b->OnTime(1500, 0, 0);
    EXPECT_EQ(PositionOf(second).x, 10.0f);

    // A shift saturates rather than wrapping round.
    b->ShiftKeyTimes(INT32_MAX);
    b->OnTime(INT32_MAX - 1, 0, 0);
    EXPECT_EQ(PositionOf(second).x, 0.0f);
    // Without a private copy there is nothing to shift.
    source->ShiftKeyTimes(100);
    EXPECT_EQ(source->GetAnimator()->Begin().GetTime(), 0);
}

TEST_F(AnimationTrackTest, AKeyTimeOffsetMovesThePrivateKeysFromWhereTheyStand)
{
    CAnimationTrack* loose = MakeTrack(u"Position.x");
    loose->SetKeyTimeOffset(300);  // no private copy yet: nothing moves
    EXPECT_EQ(loose->GetKeyTimeOffset(), 0);
    EXPECT_EQ(loose->GetAnimator()->Begin().GetTime(), 0);

    CAsset* group = MakeGroup();
    CAnimationTrack* track = MakeTrack(u"Position.x");
    group->AddChild(track);
    ASSERT_TRUE(track->HasPrivateAnimator());
    // Each offset counts from the keys' own times, never on top of the last.
    for (int32_t offset : {500, 200, 200, 0}) {
        track->SetKeyTimeOffset(offset);
        EXPECT_EQ(track->GetKeyTimeOffset(), offset);
        EXPECT_EQ(track->GetAnimator()->Begin().GetTime(), offset);
    }
    // The keys stand at 400 and 1400, so 900 is halfway and plays 5.
    track->SetKeyTimeOffset(400);
    track->OnTime(900, 0, 0);
    EXPECT_EQ(PositionOf(group).x, 5.0f);
}

TEST_F(AnimationTrackTest, ReparentingRebindsAndKeepsThePrivateCopy)
{
    CAsset* first = MakeGroup(1.0f);
    CAsset* second = MakeGroup(1.0f);
    CAnimationTrack* track = MakeTrack(u"Position.x");
    first->AddChild(track);
    CBezierAnimator* copy = track->GetAnimator();
    // Added to the second group without being removed from the first. The track must write to the
    // new parent and no longer to the old one, whose x stays at 1.
    second->AddChild(track);
    EXPECT_EQ(track->GetAnimator(), copy);
    track->OnTime(500, 0, 0);
    EXPECT_EQ(PositionOf(first).x, 1.0f);
    EXPECT_EQ(PositionOf(second).x, 5.0f);

    second->RemoveChild(track);
    EXPECT_EQ(track->GetAccessor(), nullptr);
    // At 1000 ms a bound track would write 10; the 5 from before must remain.
    track->OnTime(1000, 0, 0);
    EXPECT_EQ(PositionOf(second).x, 5.0f);
    // A parent that goes leaves the track unbound, not dangling.
    CAsset* third = MakeGroup();
    third->AddChild(track);
    ASSERT_NE(track->GetAccessor(), nullptr);
    // Erasing the entry destroys the group while the track, held by its own entry, lives on. The
    // entry is found by address because tracks and groups share the vector.
    m_Owned.erase(std::find_if(m_Owned.begin(), m_Owned.end(), [&](auto& owned) { return owned.get() == third; }));
    EXPECT_EQ(track->GetAccessor(), nullptr);
    // There is no value left to compare: the call must simply return without reaching for the
    // destroyed group.
    track->OnTime(1000, 0, 0);
}

TEST_F(AnimationTrackTest, InClientModePlaysTheSharedAnimator)
{
    CAsset* group = MakeGroup();
    CAnimationTrack* track = MakeTrack(u"Position.x", &m_ClientHost);
    group->AddChild(track);
    // The same AddChild that makes a private copy under the plain host makes none here, so the
    // track plays the very buffer it would share with others.
    EXPECT_FALSE(track->HasPrivateAnimator());
    EXPECT_EQ(track->GetAnimator(), track->GetSharedBuffer());
    track->OnTime(1000, 0, 0);
    EXPECT_EQ(PositionOf(group).x, 10.0f);
}

TEST_F(AnimationTrackTest, TakesAnAnimatorItIsGivenOnlyOnce)
{
    CAnimationTrack* track = MakeTrack(u"Position.x");
    CAnimationTrack* other = MakeTrack(u"Position.x");
    CBezierAnimator* original = track->GetAnimator();
    EXPECT_EQ(ThrownCode([&] { track->SetAnimator(nullptr); }), kErrorGeneric);
    // An animator some track already owns, its own included.
    EXPECT_EQ(ThrownCode([&] { track->SetAnimator(original); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { other->SetAnimator(original); }), kErrorGeneric);
    // None of the refused calls may have changed the track, so its first animator is still in
    // place.
    EXPECT_EQ(track->GetAnimator(), original);

    // The track takes over the raw pointer, so the test never deletes it, yet may go on using it
    // while a track holds it.
    auto* given = new CBezierAnimator();
    EXPECT_EQ(track->SetAnimator(given), 0);
    EXPECT_EQ(track->GetSharedBuffer(), given);
    EXPECT_TRUE(IsTrackedChild(*track, given));
    EXPECT_FALSE(IsTrackedChild(*track, original));
    EXPECT_EQ(ThrownCode([&] { other->SetAnimator(given); }), kErrorGeneric);

    // Unique again: a copy of the keys of its own, the sharer keeps the old.
    AddKey(*given, 5, 1.0f);
    // Sharing goes through the other track, not the bare animator: SetAnimator refused this same
    // animator for this same track a moment ago.
    other->ShareAnimatorOf(*track);
    track->MakeAnimatorUnique();
    EXPECT_NE(track->GetAnimator(), given);
    // The one key added above was copied along; an animator made afresh would have none.
    EXPECT_EQ(track->GetAnimator()->GetKeyCount(), 1);
    EXPECT_EQ(other->GetAnimator(), given);
    EXPECT_TRUE(IsTrackedChild(*track, track->GetAnimator()));
    EXPECT_FALSE(IsTrackedChild(*track, given));
    EXPECT_TRUE(IsTrackedChild(*other, given));

    // The holder's ids are the shared animator's.
    const CGUID id(1, 2, 3, 4);
    // Set through the track and read back from the animator, which shows that the track keeps no
    // second copy of the unique id.
    track->SetBufferUniqueId(id);
    track->SetBufferContentId(id);
    EXPECT_EQ(*track->GetAnimator()->GetUniqueID(), id);
    EXPECT_EQ(track->GetBufferContentId(), id);
}

TEST_F(AnimationTrackTest, AssignAndCloneShareTheAnimatorAndTheTarget)
{
    CAnimationTrack* track = MakeTrack(u"Rotation.y");
    EXPECT_EQ(ThrownCode([&] { track->Assign(nullptr); }), kErrorGeneric);
    track->Assign(MakeGroup());  // another kind: nothing
    EXPECT_EQ(track->GetPropertyName(), CString(u"Rotation.y"));

    std::unique_ptr<CAsset> clone(track->Clone(false));
    auto* copy = dynamic_cast<CAnimationTrack*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPropertyName(), CString(u"Rotation.y"));
    EXPECT_EQ(copy->GetSharedBuffer(), track->GetSharedBuffer());
    // Destroying the clone drops its share alone. The original still reads both its keys, so the
    // animator was not freed with the clone.
    clone.reset();
    EXPECT_EQ(track->GetAnimator()->GetKeyCount(), 2);
}

TEST_F(AnimationTrackTest, ReportsItsAccessorAndAnimators)
{
    CAsset* group = MakeGroup();
    CAnimationTrack* track = MakeTrack(u"Position.x");
    group->AddChild(track);
    // With a parent the track holds two animators, the private copy it plays and the shared one it
    // was copied from, and it must report both.
    EXPECT_TRUE(IsTrackedChild(*track, track->GetAnimator()));
    EXPECT_TRUE(IsTrackedChild(*track, static_cast<CBezierAnimator*>(track->GetSharedBuffer())));
    ITrackedObject& record = track->GetTrackedObject();
    record.GetOwnSize();
    ASSERT_NE(record.MembersBegin(), record.MembersEnd());
    EXPECT_STREQ(record.MembersBegin()->name, "m_Accessor");
    EXPECT_STREQ(record.GetTypeName(), "AnimationTrack");
}

TEST(ComponentFactoryBezier, MakesTracksAnimatorsAndKeys)
{
    CNullHost host;
    CAsset* component = nullptr;
    // This is a plain TEST without the fixture, so no scoped test factory is in place and the
    // components come from the regular one.
    CComponentFactory::Instance().CreateComponent(&host, kTypeAnimationTrack, &component);
    std::unique_ptr<CAsset> track(component);
    ASSERT_NE(dynamic_cast<CAnimationTrack*>(track.get()), nullptr);
    EXPECT_EQ(track->GetPresentation(), &host);
    EXPECT_EQ(track->GetTypeName(), CString(u"AnimationTrack"));

    CBezierAnimator* animator = nullptr;
    CBezierKey* key = nullptr;
    CComponentFactory::Instance().CreateBezierAnimator(nullptr, &animator);
    CComponentFactory::Instance().CreateBezierKey(nullptr, &key);
    // Owned before the assertions below, since a failing ASSERT returns at once and would leak
    // both objects.
    std::unique_ptr<CBezierAnimator> ownedAnimator(animator);
    std::unique_ptr<CBezierKey> ownedKey(key);
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(animator->GetKeyCount(), 0);
    // A new key starts with an ease of 100, not 0. The AddKey helper above therefore sets both
    // eases itself to get straight lines.
    EXPECT_EQ(key->GetEaseIn(), 100);
    EXPECT_EQ(ThrownCode([&] { CComponentFactory::Instance().CreateBezierKey(nullptr, nullptr); }), kErrorComponent);
}

}  // namespace

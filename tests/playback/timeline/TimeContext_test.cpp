/*
 * Plays clocks frame by frame and checks what comes out: the events heard, the time read, the
 * child states started and the order in which children and events are kept. A test sets labels,
 * settings or child states on a clock, activates it, then drives it through Manager().Update or
 * the Frames helper, which step the presentation time. Heard() hands back the events since its
 * last call, so a check covers just what happened after the one before. Tests of the child order
 * go without frames and read GetChildren and GetTimeEvents as states join, leave or are destroyed.
 */
#include "playback/timeline/TimeContext.h"

#include <memory>
#include <optional>
#include <vector>

#include "../TimeContextDoubles.h"
#include "components/traversal/FrameStatistics.h"
#include "foundation/ThrownCode.h"
#include "foundation/errors/ZVException.h"
#include "playback/timeline/ResortingTimeContext.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

TEST_F(TimeContextTest, LabelFiresOnceAtRateOneAndTwo)
{
    // No frame lands on 500 itself: with 33 ms steps the time goes from 495 to 528 at rate 1 and
    // from 462 to 528 at rate 2. The label must fire on the step that passes it, and on no other.
    for (const float rate : {1.0f, 2.0f}) {
        TimeContext clock(&m_Holder);
        Unbounded(clock);
        Listen({u"Mark"});
        clock.AddLabel(CString(u"Mark"), 500);
        clock.GetSettings().SetRate(rate);
        // In the second round the manager still stands at the last frame of the first, so it is
        // put back to 0 before the clock starts.
        Manager().Update(0, false);
        clock.Activate(0);
        Frames(0, 2000, 33);
        EXPECT_EQ(Heard(), std::vector<std::string>{"Mark"}) << "rate " << rate;
        clock.Deactivate();
    }
}

TEST_F(TimeContextTest, ActivationAtAnOffsetFiresEarlierLabelsOnce)
{
    Listen({u"A", u"B", u"C"});
    Clock().AddLabel(CString(u"A"), 100);
    Clock().AddLabel(CString(u"B"), 1999);
    Clock().AddLabel(CString(u"C"), 2500);
    Manager().Update(10000, false);
    Clock().Activate(2000);
    Manager().Update(10000, false);
    EXPECT_EQ(Clock().GetTime(), 2000);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"A", "B"}));
    // The clock reads 2000 at presentation time 10000, so label C at 2500 is due at 10500, between
    // the frames at 10495 and 10528.
    Frames(10033, 10600, 33);
    EXPECT_EQ(Heard(), std::vector<std::string>{"C"});
}

TEST_F(TimeContextTest, LabelsOfOneTimeFireInTheOrderAdded)
{
    Listen({u"B", u"A"});
    Clock().AddLabel(CString(u"B"), 1000);
    Clock().AddLabel(CString(u"A"), 1000);
    Clock().Activate(0);
    Frames(0, 1100, 20);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(TimeContextTest, LabelsAddedOutOfOrderFireByTimeThenInTheOrderAdded)
{
    // F is listened for although its label is removed below, so an event left behind by the
    // removal would be heard.
    Listen({u"A", u"B", u"C", u"D", u"E", u"F"});
    // Late and early times mixed, ties at 300, and a removal between the adds.
    Clock().AddLabel(CString(u"C"), 300);
    Clock().AddLabel(CString(u"F"), 900);
    Clock().AddLabel(CString(u"A"), 100);
    Clock().AddLabel(CString(u"D"), 300);
    EXPECT_TRUE(Clock().RemoveLabel(TimeLabel{CString(u"F"), 900}));
    Clock().AddLabel(CString(u"E"), 300);
    // The list holds 100, 300, 300, 300 when B arrives, so 200 has to slot in behind A and not go
    // to the end.
    Clock().AddLabel(CString(u"B"), 200);
    std::vector<int32_t> times;
    for (const auto& event : Clock().GetTimeEvents())
        times.push_back(event->GetCachedTime());
    EXPECT_EQ(times, (std::vector<int32_t>{100, 200, 300, 300, 300}));
    Clock().Activate(0);
    Frames(0, 1000, 33);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST_F(TimeContextTest, PlayPauseAndSettingChangesRaiseTheirEvents)
{
    Listen({u"onPlay", u"onPause", u"onLoop"});
    Clock().Activate(0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"onPlay", "onLoop"}));
    Clock().Pause();
    EXPECT_EQ(Heard(), std::vector<std::string>{"onPause"});
    EXPECT_TRUE(Clock().IsPaused());
    // A paused clock whose initial state plays resumes on a rate change.
    Clock().SetRate(2.0f);
    EXPECT_FALSE(Clock().IsPaused());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"onPlay", "onLoop"}));
    EXPECT_EQ(Clock().GetTimeLine().GetRate(), 2.0f);
}

TEST_F(TimeContextTest, ContextTypesSetRangeModeAndRepeat)
{
    // Mode and repeat vary separately: types 0 and 1 share mode 1 and differ in repeat, as types 3
    // and 2 do with mode 2. Type 99 comes out like 0 and 4, in mode 1 without repeat.
    struct Case {
        int32_t type, mode;
        bool repeat;
    } const cases[] = {{0, 1, false}, {1, 1, true}, {2, 2, true}, {3, 2, false}, {4, 1, false}, {99, 1, false}};
    for (const Case& c : cases) {
        Clock().GetSettings().SetContextType(c.type);
        Clock().ApplySettings();
        EXPECT_EQ(Clock().GetTimeLine().GetRange().mode, c.mode) << c.type;
        EXPECT_EQ(Clock().GetRepeat(), c.repeat) << c.type;
    }
}

TEST_F(TimeContextTest, AutoAdvanceStopsAtTheEndAndAsksForTheNextSlide)
{
    Clock().GetSettings().SetContextType(kContextTypeAutoAdvance);
    Clock().GetSettings().SetMaxTime(1000);
    Clock().Activate(0);
    Frames(0, 990, 33);
    EXPECT_EQ(m_Holder.m_NextSlides, 0);
    // This frame would read 1023, but the time is held at 1000 and the holder is asked once.
    Frames(1023, 1023, 33);
    EXPECT_EQ(Clock().GetTime(), 1000);
    EXPECT_EQ(m_Holder.m_NextSlides, 1);

    // Not enabled: the time stays at the end.
    Clock().SetEnabled(false);
    Clock().Restart();
    // These frames cover more than 1000 ms after the restart, enough to reach the end again, yet
    // the count stays at 1.
    Frames(1100, 3000, 33);
    EXPECT_EQ(Clock().GetTime(), 1000);
    EXPECT_EQ(m_Holder.m_NextSlides, 1);
}

TEST_F(TimeContextTest, LargestPresentationTimeEnds)
{
    Clock().GetSettings().SetContextType(kContextTypeLoop);
    Clock().GetSettings().SetMaxTime(0);
    Clock().GetSettings().SetMinTime(-5);
    Manager().Update(2147483647 - 100, false);
    Clock().Activate(0);
    // Five steps of 20 ms end exactly on the largest 32-bit value, where one more addition would
    // overflow. The frames must end there and not wrap.
    Frames(2147483647 - 100, 2147483647, 20);
    Manager().Update(2147483647, false);
    // The range from -5 to 0 has an end that is not above 0, so the time is pinned to the minimum
    // even though the clock loops.
    EXPECT_EQ(Clock().GetTime(), -5);
}

TEST_F(TimeContextTest, FarForwardStepIsAJump)
{
    Listen({u"Late"});
    Clock().AddLabel(CString(u"Late"), 500000);
    Clock().Activate(0);
    Manager().Update(0, false);
    Manager().Update(1000000000, false);  // one frame, no walk of every millisecond
    EXPECT_EQ(Clock().GetTime(), 1000000000);
    // A jump brings the states straight to the time; labels passed over stay quiet.
    EXPECT_TRUE(Heard().empty());
}

TEST_F(TimeContextTest, JumpToLabelIsCaseSensitive)
{
    Clock().AddLabel(CString(u"Intro"), 3000);
    Clock().Activate(0);
    Frames(0, 100, 50);
    EXPECT_FALSE(Clock().JumpToLabel(CString(u"intro")));
    // The jump takes effect at presentation time 100, the last frame, so the next frame at 150
    // reads 3000 + 50.
    EXPECT_TRUE(Clock().JumpToLabel(CString(u"Intro")));
    Manager().Update(150, false);
    EXPECT_EQ(Clock().GetTime(), 3050);
}

TEST_F(TimeContextTest, ChildStopTimesWrapInThirtyTwoBits)
{
    CVAssetSlideState late(nullptr, 0, CMementoPtr());
    CVAssetSlideState whole(nullptr, 0, CMementoPtr());
    // With no duration set, a state starting at 0 stops at 2147483647. For a start of 5 the sum 5
    // + 2147483647 wraps to -2147483644, so that stop sorts ahead of both starts.
    late.SetStart(5);
    Clock().AddChild(&whole);
    Clock().AddChild(&late);
    Clock().AddChild(&late);  // once
    EXPECT_EQ(Clock().GetChildren().size(), 2u);
    std::vector<std::pair<int32_t, int32_t>> events;  // kind, time
    for (const auto& event : Clock().GetTimeEvents())
        events.emplace_back(event->GetKind(), event->GetTime());
    const std::vector<std::pair<int32_t, int32_t>> expected = {{TimeEvent::kStop, -2147483647 - 1 + 4},
                                                               {TimeEvent::kStart, 0},
                                                               {TimeEvent::kStart, 5},
                                                               {TimeEvent::kStop, 2147483647}};
    EXPECT_EQ(events, expected);
}

TEST_F(TimeContextTest, DestroyedStateLeavesItsClock)
{
    auto state = std::make_unique<CVAssetSlideState>(nullptr, 0, CMementoPtr());
    Clock().AddChild(state.get());
    // The state is now listed twice over, as child and as sync child, and its destruction has to
    // clear both.
    Clock().AddSyncChild(state.get());
    state.reset();
    EXPECT_TRUE(Clock().GetChildren().empty());
    EXPECT_TRUE(Clock().GetTimeEvents().empty());
    EXPECT_FALSE(Clock().HasSyncChild(nullptr));

    // A state that two clocks list leaves both, whichever listed it first.
    {
        TimeContext other(&m_Holder);
        auto listed = std::make_unique<CVAssetSlideState>(nullptr, 0, CMementoPtr());
        Clock().AddChild(listed.get());
        other.AddChild(listed.get());
        other.AddSyncChild(listed.get());
        EXPECT_TRUE(listed->HasClock(&Clock()) && listed->HasClock(&other));
        // Leaving one clock cuts just that link, and adding the state again restores it. The
        // state's destruction then has both clocks to leave.
        Clock().RemoveChild(listed.get());
        EXPECT_FALSE(listed->HasClock(&Clock()));
        EXPECT_TRUE(listed->HasClock(&other));
        Clock().AddChild(listed.get());
        EXPECT_TRUE(listed->HasClock(&Clock()));
        listed.reset();
        EXPECT_TRUE(Clock().GetChildren().empty());
        EXPECT_TRUE(other.GetChildren().empty());
        EXPECT_FALSE(other.HasSyncChild(nullptr));
    }

    // A clock going first lets go of its states, with another clock still listing them.
    CVAssetSlideState kept(nullptr, 0, CMementoPtr());
    {
        TimeContext clock(&m_Holder);
        clock.AddChild(&kept);
        {
            // The inner clock is destroyed first, so it must drop its own link and leave the outer
            // clock's in place.
            TimeContext second(&m_Holder);
            second.AddChild(&kept);
        }
        EXPECT_TRUE(kept.HasClock(&clock));
    }
    EXPECT_FALSE(kept.HasClock(nullptr));
    SUCCEED();  // kept's destructor touches no clock (ASan checks)
}

TEST_F(TimeContextTest, SyncNeedsTheOwnersComponentAndCountsChildren)
{
    EXPECT_EQ(ThrownCode([&] { Clock().Seek(0, 0); }), kErrorGeneric);

    CClockHolderDouble bare(nullptr);
    TimeContext clock(&bare, &Manager());
    CVAssetSlideState state(nullptr, 0, CMementoPtr());
    // The one state is both child and sync child, so each counter should read 1 after a single
    // seek.
    clock.AddChild(&state);
    clock.AddSyncChild(&state);
    CFrameStatistics statistics;
    clock.OnAdded(&statistics);
    clock.Seek(100, 33);
    EXPECT_EQ(statistics.TimeChildrenVisited, 1);
    EXPECT_EQ(statistics.TimeSyncChildren, 1);
}

namespace {

// An asset whose activation fails, as one whose component cannot be made does.
class CFailingVAsset : public CTestVAsset {
public:
    using CTestVAsset::CTestVAsset;
    void OnActivate(int32_t offset) override
    {
        // The base runs first, so the failure comes after the asset has already been through the
        // normal activation.
        CTestVAsset::OnActivate(offset);
        ZV_THROW(kErrorGeneric, "no component for this asset");
    }
};

}  // namespace

// A state that fails to start holds up none of its siblings, whether the
// first frame comes at the clock's start or a millisecond after it (the
// next step then walks back over the start time), and the failure comes
// out once, at the end of the frame it happened in.
TEST_F(TimeContextTest, AStateThatFailsToStartLeavesTheOthersStarted)
{
    auto* host = m_Presentation.GetActivationHost();
    for (const int32_t firstFrame : {1, 0}) {
        SCOPED_TRACE(firstFrame);
        CTestVAsset before(kTypeGroup, host, u"before"), after(kTypeGroup, host, u"after");
        CFailingVAsset failing(kTypeModel, host, u"failing");
        // The states are declared after the assets and the clock after the states, so they are
        // destroyed in the reverse order: clock, states, assets.
        std::vector<std::unique_ptr<CVAssetSlideState>> states;
        for (CTestVAsset* asset : {static_cast<CTestVAsset*>(&before), static_cast<CTestVAsset*>(&failing), &after}) {
            asset->GetTreeNode()->Want(0);
            states.push_back(std::make_unique<CVAssetSlideState>(asset->GetTreeNode(), 0, CMementoPtr()));
        }
        TimeContext clock(&m_Holder, &Manager());
        Unbounded(clock);
        for (const auto& state : states)
            clock.AddChild(state.get());
        // The manager keeps its time from one round to the next, so frames are counted from where
        // it stands.
        const int32_t start = Manager().GetTime();
        clock.Activate(0);

        EXPECT_EQ(ThrownCode([&] { Manager().Update(start + firstFrame, false); }), kErrorGeneric);
        EXPECT_TRUE(before.IsActive());
        EXPECT_TRUE(after.IsActive());
        for (int32_t frame = 1; frame <= 3; ++frame)
            EXPECT_EQ(ThrownCode([&] { Manager().Update(start + firstFrame + 33 * frame, false); }), 0u);
        EXPECT_TRUE(before.IsActive());
        EXPECT_TRUE(after.IsActive());
        EXPECT_TRUE(states[2]->IsActive());
        clock.Deactivate();
    }
}

TEST_F(TimeContextTest, ClientModeMakesAResortingClockThatSyncsWhenEnabled)
{
    Clock().AddLabel(CString(u"L"), 10);
    Clock().GetSettings().SetMaxTime(700);
    EXPECT_EQ(dynamic_cast<ResortingTimeContext*>(CreateTimeContext(&m_Holder, &Manager(), nullptr).get()), nullptr);
    SetClientModeFlag(0x40);
    std::unique_ptr<TimeContext> copy = CloneTimeContext(Clock());
    // The flag is put back before the assertion below can leave the test, so it cannot carry over
    // into other tests.
    ResetClientModeFlag();
    auto* resorting = dynamic_cast<ResortingTimeContext*>(copy.get());
    ASSERT_NE(resorting, nullptr);
    EXPECT_EQ(copy->GetLabelCount(), 1);
    EXPECT_EQ(copy->GetSettings().GetMaxTime(), 700);
    EXPECT_FALSE(resorting->IsSyncEnabled());
    resorting->Seek(0, 0);  // not enabled: no component needed

    // A moved range is re-sorted before the next step.
    CVAssetSlideState state(nullptr, 0, CMementoPtr());
    // The state joins while its start is still 0 and moves to 50 afterwards, so the events made at
    // the add are out of date.
    resorting->AddChild(&state);
    state.SetStart(50);
    resorting->Activate(0);
    resorting->Update(0, false);
    resorting->Update(10, false);
    const auto& events = resorting->GetTimeEvents();
    // Sorted afresh, the stop comes first, at 50 + 2147483647 wrapped to -2147483599, then the
    // label at 10, then the start at 50.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->GetKind(), TimeEvent::kStop);
    EXPECT_EQ(events[2]->GetKind(), TimeEvent::kStart);
    EXPECT_EQ(events[2]->GetCachedTime(), 50);
}

// A driven state goes right after its parent's state, among its siblings
// before the first of equal or higher priority; a state whose parent the
// clock does not drive goes first. The places hold after states leave, by
// removal or by destruction.
TEST_F(TimeContextTest, ChildrenFollowTheirParentsStateInPriorityOrder)
{
    auto* host = m_Presentation.GetActivationHost();
    CTestVAsset p(kTypeGroup, host, u"P"), q(kTypeGroup, host, u"Q");
    CTestVAsset a(kTypeGroup, host, u"A"), b(kTypeGroup, host, u"B"), c(kTypeGroup, host, u"C");
    CTestVAsset d(kTypeGroup, host, u"D"), e(kTypeGroup, host, u"E"), f(kTypeGroup, host, u"F");
    for (CTestVAsset* child : {&a, &b, &c, &d, &e, &f})
        p.GetTreeNode()->AddChild(child);
    auto stateOf = [](CTestVAsset& asset, int32_t priority) {
        CMementoPtr memento = CMemento::Create(kTypeGroup);
        memento->SetLong(kPropertyAssetPriority, priority);
        return std::make_unique<CVAssetSlideState>(asset.GetTreeNode(), 0, memento);
    };
    auto order = [this] {
        std::string names;
        for (CVAssetSlideState* state : Clock().GetChildren())
            names += state->GetOwnerAsset()->GetName().ToUtf8();
        return names;
    };
    auto sP = stateOf(p, 0), sQ = stateOf(q, 0), sA = stateOf(a, 0), sB = stateOf(b, 5), sC = stateOf(c, 2);
    auto sD = stateOf(d, 0), sE = stateOf(e, 1), sF = stateOf(f, 0);
    // P goes in first and Q before it, as neither has a driven parent. B (5) goes behind P, A (0)
    // before B, and C (2) between the two, which gives QPACB.
    for (CVAssetSlideState* state : {sP.get(), sQ.get(), sB.get(), sA.get(), sC.get()})
        Clock().AddChild(state);
    Clock().AddChild(sA.get());  // once
    EXPECT_EQ(order(), "QPACB");

    Clock().RemoveChild(sP.get());
    // With P's state gone, D has no parent on the clock and goes first, while A, C and B keep
    // their places.
    Clock().AddChild(sD.get());
    EXPECT_EQ(order(), "DQACB");
    Clock().AddChild(sP.get());
    Clock().AddChild(sE.get());  // walks past D, then Q (no sibling) and A
    EXPECT_EQ(order(), "PDQAECB");

    sA.reset();
    sP.reset();
    // P's state has been destroyed, so F goes to the front, although the asset P itself still
    // exists.
    Clock().AddChild(sF.get());
    EXPECT_EQ(order(), "FDQECB");
}

// With two states of the parent on the clock, a child goes after the first;
// once that one leaves, after the other, wherever the inserts before it put it.
TEST_F(TimeContextTest, AChildFollowsTheFirstOfItsParentsStates)
{
    auto* host = m_Presentation.GetActivationHost();
    CTestVAsset p(kTypeGroup, host, u"P"), q(kTypeGroup, host, u"Q"), r(kTypeGroup, host, u"R");
    CTestVAsset a(kTypeGroup, host, u"A"), c(kTypeGroup, host, u"C");
    p.GetTreeNode()->AddChild(&a);
    p.GetTreeNode()->AddChild(&c);
    auto stateOf = [](CTestVAsset& asset, int32_t slide) {
        return std::make_unique<CVAssetSlideState>(asset.GetTreeNode(), slide, CMemento::Create(kTypeGroup));
    };
    auto order = [this] {
        std::string names;
        for (CVAssetSlideState* state : Clock().GetChildren())
            names += state->GetOwnerAsset()->GetName().ToUtf8();
        return names;
    };
    auto sQ = stateOf(q, 0), sP0 = stateOf(p, 0), sR = stateOf(r, 0), sP1 = stateOf(p, 1);
    auto sA = stateOf(a, 0), sC = stateOf(c, 0);
    // A state without a driven parent goes to the front, so the list grows as Q, PQ, RPQ, PRPQ. A
    // then goes behind the leading P, which is the state of slide 1 although it was added after
    // that of slide 0.
    for (CVAssetSlideState* state : {sQ.get(), sP0.get(), sR.get(), sP1.get(), sA.get()})
        Clock().AddChild(state);
    EXPECT_EQ(order(), "PARPQ");

    // With that state gone the list is ARPQ, and C has to find P's remaining state in third place.
    Clock().RemoveChild(sP1.get());
    Clock().AddChild(sC.get());
    EXPECT_EQ(order(), "ARPCQ");
}

// States that leave are dropped together at the next read: the events left
// keep their order, and a new state made where a destroyed one stood gets
// only its own events.
TEST_F(TimeContextTest, StatesLeavingTogetherKeepTheRestInOrder)
{
    std::vector<std::unique_ptr<CVAssetSlideState>> states;
    // The starts are out of order and 10 occurs twice. One of the two tens is destroyed below, so
    // the time alone cannot tell which events have to go.
    for (int32_t start : {30, 10, 20, 10, 40}) {
        states.push_back(std::make_unique<CVAssetSlideState>(nullptr, 0, CMementoPtr()));
        states.back()->SetStart(start);
        states.back()->SetDuration(100);
        Clock().AddChild(states.back().get());
    }
    auto starts = [this] {
        std::vector<int32_t> times;
        for (const auto& event : Clock().GetTimeEvents())
            if (event->GetKind() == TimeEvent::kStart)
                times.push_back(event->GetTime());
        return times;
    };
    states[1].reset();
    Clock().RemoveChild(states[2].get());
    states[4].reset();
    EXPECT_EQ(Clock().GetChildren().size(), 2u);
    EXPECT_EQ(starts(), (std::vector<int32_t>{10, 30}));

    // The same storage, so the same address, as the destroyed state.
    std::optional<CVAssetSlideState> reused(std::in_place, nullptr, 0, CMementoPtr());
    reused->SetStart(5);
    Clock().AddChild(&*reused);
    // No events are read between the add and this reset, so the clock still has the start at 5 to
    // drop when the new state takes the address.
    reused.reset();
    reused.emplace(nullptr, 0, CMementoPtr());
    reused->SetStart(25);
    Clock().AddChild(&*reused);
    EXPECT_EQ(starts(), (std::vector<int32_t>{10, 25, 30}));
    // Three states have a start and a stop each, so a seventh event would be a leftover of a state
    // that has gone.
    EXPECT_EQ(Clock().GetTimeEvents().size(), 6u);
}

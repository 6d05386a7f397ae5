/*
 * Drives one slide state of a kid asset whose time parent is a root with a clock, and checks when
 * the state starts and stops the kid and what values it hands over. Update compares a slide time
 * with the state's range, while Enter, SetActive, Exit and Leave are called directly to see their
 * separate effects. Set-up has to create state 0 before State() is used, because State()
 * dereferences the kid's slide 0. Calls on the doubles land in one log that Take() hands over.
 */
#include "playback/vasset/VAssetSlideState.h"

#include <climits>

#include "../SlideDoubles.h"
#include "properties/ids/PropertyTable.h"

namespace {

class SlideStateTest : public SlideTreeTest {
protected:
    SlideStateTest() : m_Root(Make(u"root")), m_Kid(Make(u"kid"))
    {
        Drive(m_Root, m_Kid);
        Node(m_Root).ActivateTree(false);  // the kid is wanted, waiting for its state
        Node(m_Kid).EnsureSlideState(0);
        // Drops what set-up logged, so a test compares the entries of its own steps.
        Take();
    }
    CVAssetSlideState& State() { return *Node(m_Kid).GetSlide(0); }

    CSlideTestAsset& m_Root;
    CSlideTestAsset& m_Kid;
};

TEST_F(SlideStateTest, StartsInsideItsRangeBothEndsIncludedAtTheElapsedTimeOrAtZeroAfterAJump)
{
    // Start 1000 plus duration 500 makes 1500 the last time inside, so 1501 is the first one
    // outside.
    State().SetStart(1000);
    State().SetDuration(500);
    struct Step {
        int32_t time;
        bool jump;
        bool active;
        std::vector<std::string> log;
    };
    // The rows run in turn on one state, so a result depends on the row before: 1500 logs nothing
    // because 1000 already started the kid. Coming in at 1250 without a jump passes 1250 - 1000 =
    // 250, while jumping to 1400 passes 0 instead of 400.
    const Step steps[] = {
        {999, false, false, {}},
        {1000, false, true, {"kid: activate 0"}},
        {1500, false, true, {}},
        {1501, false, false, {"unlink root kid"}},
        {1250, false, true, {"kid: activate 250"}},
        {900, true, false, {"unlink root kid"}},
        {1400, true, true, {"kid: activate 0"}},
        {2000, true, false, {"unlink root kid"}},
    };
    for (const Step& step : steps) {
        State().Update(step.time, step.jump);
        EXPECT_EQ(State().IsActive(), step.active) << step.time;
        EXPECT_EQ(m_Kid.IsActive(), step.active) << step.time;
        std::vector<std::string> log = Take();
        // Only the activation and the unlinking tell the steps apart.
        std::erase_if(log, [](const std::string& entry) {
            return entry.find("activate") == std::string::npos && entry.find("unlink") == std::string::npos;
        });
        EXPECT_EQ(log, step.log) << step.time;
    }
}

TEST_F(SlideStateTest, AStateThatIsNotPresentNeverStarts)
{
    State().ClearPresent();
    for (int32_t time : {0, 100, 1000000}) {
        // Both kinds of update and a direct Start are refused while the state is absent.
        State().Update(time, true);
        State().Update(time, false);
        EXPECT_FALSE(State().Start(0));
    }
    EXPECT_FALSE(m_Kid.IsActive());

    // Started, then no longer present: the next update stops it.
    State().SetPresent();
    State().Update(0, true);
    ASSERT_TRUE(m_Kid.IsActive());
    State().ClearPresent();
    State().Update(0, true);
    EXPECT_FALSE(m_Kid.IsActive());
}

TEST_F(SlideStateTest, TimesFarFromTheStartDoNotWrapIntoTheRange)
{
    // In 32 bits, -2147483000 - 2147483000 wraps round to 1296.
    State().SetStart(2147483000);
    State().SetDuration(2000);
    // A wrapped difference of 1296 would lie inside the duration of 2000 and start the state.
    State().Update(-2147483000, false);
    EXPECT_FALSE(State().IsActive());
    State().SetStart(INT32_MIN);
    State().SetDuration(kWholeSlideDuration);
    // The elapsed time here is 4294967295, more than a signed 32-bit value holds; INT32_MIN + 5
    // below is 5 past the start and so inside.
    State().Update(INT32_MAX, false);
    EXPECT_FALSE(State().IsActive());
    State().Update(INT32_MIN + 5, false);
    EXPECT_TRUE(State().IsActive());
}

TEST_F(SlideStateTest, StopAnswersWhetherItWasStarted)
{
    EXPECT_FALSE(State().Stop());
    State().Start(0);
    EXPECT_TRUE(State().Stop());
    EXPECT_FALSE(m_Kid.IsActive());
}

TEST_F(SlideStateTest, AnOwnerFollowingTheSlideClockJoinsItsFrameListWhileTheStateIsIn)
{
    CSlideHolder& clock = *m_Root.Holder();
    m_Kid.m_Follows = true;
    State().Enter(0);
    EXPECT_TRUE(clock.Slide(0).HasSyncChild(&State()));
    State().Exit();
    EXPECT_FALSE(clock.Slide(0).HasSyncChild(&State()));
    // SetActive(true) joins the frame list as Enter does and also logs "kid: applied". Leave logs
    // "kid: left 0" after the unsync, which Exit does not.
    State().SetActive(true);
    EXPECT_TRUE(State().IsActive());
    EXPECT_TRUE(clock.Slide(0).HasSyncChild(&State()));
    State().Leave();
    EXPECT_FALSE(State().IsActive());
    EXPECT_FALSE(clock.Slide(0).HasSyncChild(&State()));
    EXPECT_EQ(Take(), (std::vector<std::string>{"slide 0: sync kid", "slide 0: unsync kid", "slide 0: sync kid",
                                                "kid: applied", "slide 0: unsync kid", "kid: left 0"}));

    // Without the following, or without a clock for the slide, nothing is asked.
    m_Kid.m_Follows = false;
    State().Enter(0);
    m_Kid.m_Follows = true;
    // Index 7 matches no slide of the root's clock, so there is no list to join although the kid
    // follows.
    State().SetIndex(7);
    EXPECT_EQ(State().GetSlideClock(), nullptr);
    State().Enter(0);
    EXPECT_EQ(Take(), std::vector<std::string>{});
}

TEST_F(SlideStateTest, HasNoSlideClockWhenAbsentOrWithoutATimeParent)
{
    EXPECT_EQ(State().GetSlideClock(), &m_Root.Holder()->Slide(0));
    State().ClearPresent();
    EXPECT_EQ(State().GetSlideClock(), nullptr);
    State().SetPresent();
    Node(m_Kid).SetTimeParent(nullptr);
    EXPECT_EQ(State().GetSlideClock(), nullptr);
}

TEST_F(SlideStateTest, CopiesAndAssignmentsTakeAFreshMementoTheRangeAndTheFlags)
{
    State().SetStart(10);
    State().SetDuration(20);
    State().SetKeepWhenAbsent(false);
    State().ClearPresent();
    State().GetMementoHandle()->SetLong(kPropertyAssetPriority, 4);
    CVAssetSlideState copy(&Node(m_Kid), 3, State());
    EXPECT_EQ(copy.GetIndex(), 3);
    EXPECT_EQ(copy.GetStart(), 10);
    EXPECT_EQ(copy.GetDuration(), 20);
    EXPECT_FALSE(copy.IsPresent());
    EXPECT_TRUE(copy.IsPresentOrKept());
    EXPECT_EQ(copy.GetPriority(), 4);
    EXPECT_NE(copy.GetMementoHandle().Get(), State().GetMementoHandle().Get());

    // An empty memento handle is accepted; the priority then reads 0 until Assign brings in the 4.
    CVAssetSlideState other(&Node(m_Kid), 1, CMementoPtr());
    EXPECT_EQ(other.GetPriority(), 0);
    other.Assign(copy, true);
    EXPECT_EQ(other.GetStart(), 10);
    EXPECT_EQ(other.GetPriority(), 4);
    other.ResetRange();
    EXPECT_EQ(other.GetStart(), 0);
    EXPECT_EQ(other.GetDuration(), kWholeSlideDuration);
}

TEST_F(SlideStateTest, AStateMementoInheritsWhatItDoesNotStoreFromTheFirstState)
{
    Node(m_Kid).EnsureSlideState(1);
    CVAssetSlideState& second = *Node(m_Kid).GetSlide(1);
    second.SetMemento(CMemento::Create(kTypeGroup));
    State().GetMementoHandle()->SetLong(kPropertyAssetPriority, 6);
    EXPECT_EQ(second.GetPriority(), 6);
    // A write of an inherited value lands where it is held; a stored one stays here.
    second.GetMementoHandle()->LocalizeProperty(kPropertyAssetPriority);
    // Without the LocalizeProperty call above, this write would go to the first state and
    // overwrite its 6.
    second.GetMementoHandle()->SetLong(kPropertyAssetPriority, 2);
    EXPECT_EQ(second.GetPriority(), 2);
    EXPECT_EQ(State().GetPriority(), 6);
}

TEST_F(SlideStateTest, EnteringMergesTheValuesOrInClientModeSharesTheMemento)
{
    State().GetMementoHandle()->SetLong(kPropertyAssetPriority, 8);
    State().Enter(0);
    // Outside client mode the kid keeps a memento of its own and receives the 8 by merging.
    EXPECT_NE(m_Kid.GetMemento(), State().GetMementoHandle().Get());
    EXPECT_EQ(m_Kid.GetPriority(), 8);

    SetClientModeFlag(kClientModeFlagBit);
    State().GetMementoHandle()->SetLong(kPropertyAssetPriority, 9);
    State().Enter(0);  // entering leaves the values alone in client mode
    EXPECT_EQ(m_Kid.GetPriority(), 8);
    // In client mode SetActive, even with false, hands over the state's memento itself, so the
    // state, the kid and its component share one object.
    State().SetActive(false);
    EXPECT_EQ(m_Kid.GetMemento(), State().GetMementoHandle().Get());
    EXPECT_EQ(&m_Kid.GetRealAsset()->GetMemento(), State().GetMementoHandle().Get());
    m_Kid.GetMemento()->SetLong(kPropertyAssetPriority, 1);  // the edit lands in the state
    EXPECT_EQ(State().GetPriority(), 1);
}

}  // namespace

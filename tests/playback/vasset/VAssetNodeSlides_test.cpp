/*
 * Exercises the list of per-slide states that a tree node holds for its asset, and how the asset's
 * values change when the slide does. A root asset supplies the clock and a kid driven by it holds
 * the states; a state is created for an index, may be marked absent, and may also be missing as a
 * null entry. Switching slides goes through the clock's active slide first and then the node,
 * which leaves the old state and applies the new one. Most tests compare a short text of the list,
 * such as s0-s2, or the notes gathered since the last Take. The parameter tests build on the same
 * pair and look at which values set by a script survive a switch.
 */
#include <gtest/gtest.h>

#include "../SlideDoubles.h"
#include "foundation/ThrownCode.h"
#include "playback/actions/ActionHolder.h"
#include "properties/commands/PropertyIdentifier.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Base for the tests below: root is the clock, and the kid is driven by it and holds the states
// under test.
class NodeSlidesTest : public SlideTreeTest {
protected:
    NodeSlidesTest() : m_Root(Make(u"root")), m_Kid(Make(u"kid")) { Drive(m_Root, m_Kid); }

    // Which entries exist, "s" for a state (with its index), "-" for null.
    std::string Entries(CVAsset& asset)
    {
        std::string text;
        for (int32_t i = 0; i < Node(asset).GetSlideCount(); ++i) {
            const CVAssetSlideState* state = Node(asset).GetSlide(i);
            // A state that is kept but marked absent reads as "a" with its index. So "s0a1-" means
            // present at 0, absent at 1 and a null entry at 2. The index comes from the state
            // itself, which shows whether it was renumbered after a move.
            text += state ? (state->IsPresent() ? "s" : "a") + std::to_string(state->GetIndex()) : "-";
        }
        return text;
    }
    // An action that waits for "onClick" at the owner and sends nothing.
    static CPropertyIdentifier* Action(CVAsset& owner)
    {
        // Allocated here without an owner; the callers hand it straight to AddAction.
        auto* action = new CPropertyIdentifier(&owner, CAttribute(), CAttribute());
        action->SetSourceName(CString(u"onClick"));
        return action;
    }

    CSlideTestAsset& m_Root;
    CSlideTestAsset& m_Kid;
};

TEST_F(NodeSlidesTest, SwitchingToASlideWithoutAStateDeactivatesAndTheClockStartsTheStateOnReturn)
{
    CSlideHolder& clock = *m_Root.Holder();
    Node(m_Kid).EnsureSlideState(0);
    // Making state 2 in a list of one pads index 1 with a null entry, which gives s0-s2.
    Node(m_Kid).EnsureSlideState(2);
    EXPECT_EQ(Entries(m_Kid), "s0-s2");
    Node(m_Root).ActivateTree(false);
    EXPECT_FALSE(m_Kid.IsActive());  // wanted, waiting for its state
    // Activating the tree only made the kid wanted. The first update of the state supplies the
    // other half, and the asset becomes active.
    Node(m_Kid).GetSlide(0)->Update(0, true);
    EXPECT_TRUE(m_Kid.IsActive());
    EXPECT_EQ(Node(m_Kid).GetCurrentSlideIndex(), 0);
    Take();

    // The clock's active slide is set by hand before the node is told, so both agree on the slide
    // when the node switches.
    clock.m_Active = 1;
    // Entry 1 is null, so there is nothing to apply: the kid goes inactive, yet its current index
    // still moves to 1.
    Node(m_Kid).SetCurrentSlide(1);
    EXPECT_FALSE(m_Kid.IsActive());
    EXPECT_EQ(Node(m_Kid).GetCurrentSlideIndex(), 1);
    EXPECT_NE(m_Kid.GetSavedMemento(), nullptr);  // the values left behind were kept

    clock.m_Active = 2;
    // Coming from an inactive asset, the switch selects state 2 but leaves the start to that
    // state's own update.
    Node(m_Kid).SetCurrentSlide(2);
    EXPECT_FALSE(m_Kid.IsActive());
    Node(m_Kid).GetSlide(2)->Update(0, true);
    EXPECT_TRUE(m_Kid.IsActive());
    EXPECT_TRUE(Node(m_Kid).GetSlide(2)->IsActive());
    EXPECT_FALSE(Node(m_Kid).GetSlide(0)->IsActive());

    // Back to a slide with a state while active: it takes over at once.
    clock.m_Active = 0;
    Take();
    Node(m_Kid).SetCurrentSlide(0);
    EXPECT_TRUE(m_Kid.IsActive());
    EXPECT_TRUE(Node(m_Kid).GetSlide(0)->IsActive());
    EXPECT_FALSE(Node(m_Kid).GetSlide(2)->IsActive());
    // Slide 2 is left before the values of slide 0 are applied; no update is needed in between.
    EXPECT_EQ(Take(), (std::vector<std::string>{"kid: left 2", "kid: applied"}));
}

TEST_F(NodeSlidesTest, AnOwnClockIsSwitchedOnWithTheSlide)
{
    m_Kid.m_SlideCount = 1;
    m_Kid.SetHasTimeContext(true);
    Node(m_Kid).EnsureSlideState(0);
    Node(m_Kid).EnsureSlideState(1);
    // Drops the notes made while the states were set up, so the log below holds the switch alone.
    Take();
    Node(m_Kid).SetCurrentSlide(1);
    // The new slide's values are in place before the asset's own clock is switched on.
    EXPECT_EQ(Take(), (std::vector<std::string>{"kid: applied", "kid: clock on recurse"}));
}

TEST_F(NodeSlidesTest, InsertingWithoutASourceAddsANullEntryThatEnsuringFills)
{
    Node(m_Kid).EnsureSlideState(0);
    // As a position, -1 appends; as a source, -1 means no state to copy, so the new entry is null.
    Node(m_Kid).InsertSlideState(-1, -1);
    EXPECT_EQ(Entries(m_Kid), "s0-");
    Take();
    EXPECT_TRUE(Node(m_Kid).EnsureSlideState(1));
    EXPECT_EQ(Entries(m_Kid), "s0s1");
    // A made state is set inactive and driven by its slide's clock.
    EXPECT_EQ(Take(), (std::vector<std::string>{"kid: applied", "slide 1: add kid"}));

    // Before the first, beyond the end, and a copy of a state.
    Node(m_Kid).GetSlide(1)->SetStart(77);
    // The source index counts in the list as it was before the insertion. Old state 1, with start
    // 77, is copied to the front, and the former states 0 and 1 become 1 and 2.
    Node(m_Kid).InsertSlideState(0, 1);
    EXPECT_EQ(Entries(m_Kid), "s0s1s2");
    EXPECT_EQ(Node(m_Kid).GetSlide(0)->GetStart(), 77);
    // The list has three entries, so 3 and 4 are padded before the new one goes in at 5. Source 9
    // does not exist and gives a null entry.
    Node(m_Kid).InsertSlideState(5, 9);
    EXPECT_EQ(Entries(m_Kid), "s0s1s2---");
    // The entry is taken out first and then put in at the target: five entries remain, and old
    // state 0 lands at 4 with the last null behind it.
    Node(m_Kid).MoveSlideState(0, 4);
    EXPECT_EQ(Entries(m_Kid), "s0s1--s4-");
    // Taking out entry 1 leaves five, so the list is padded up to 8 before the state is put back,
    // which makes nine entries.
    Node(m_Kid).MoveSlideState(1, 8);
    EXPECT_EQ(Entries(m_Kid), "s0--s3----s8");
    // The current slide follows the time parent's active slide.
    EXPECT_EQ(Node(m_Kid).GetCurrentSlideIndex(), 0);
}

TEST_F(NodeSlidesTest, RemovingAndClearingRenumberAndLeaveTheSlideClock)
{
    for (int32_t i = 0; i < 3; ++i)
        Node(m_Kid).EnsureSlideState(i);
    Node(m_Kid).SetCurrentSlideIndex(2);
    Take();
    // Clearing keeps the object in the list but marks it absent and takes the kid off that slide's
    // clock.
    Node(m_Kid).ClearSlideState(1);
    EXPECT_EQ(Entries(m_Kid), "s0a1s2");
    EXPECT_EQ(Take(), std::vector<std::string>{"slide 1: remove kid"});
    EXPECT_FALSE(Node(m_Kid).AllSlideStatesPresent());
    // Everything behind the removed entry moves down by one, and the current index goes from 2 to
    // 1 so that it still means the same state.
    Node(m_Kid).RemoveSlideState(0);
    EXPECT_EQ(Entries(m_Kid), "a0s1");
    EXPECT_EQ(Node(m_Kid).GetCurrentSlideIndex(), 1);
    Node(m_Kid).RemoveSlideState(9);  // outside: nothing
    EXPECT_EQ(Entries(m_Kid), "a0s1");
}

TEST_F(NodeSlidesTest, ResizingBelowTheCurrentSlideClearsItAndATemplateReachesEveryIndex)
{
    for (int32_t i = 0; i < 3; ++i)
        Node(m_Kid).EnsureSlideState(i);
    Node(m_Kid).SetCurrentSlideIndex(2);
    // The cut drops entry 2, which was current, so the index becomes -1 rather than pointing past
    // the end. The second argument, -1, means no template.
    Node(m_Kid).ResizeSlideStates(2, -1);
    EXPECT_EQ(Entries(m_Kid), "s0s1");
    EXPECT_EQ(Node(m_Kid).GetCurrentSlideIndex(), -1);
    Node(m_Kid).ResizeSlideStates(0, -1);  // below 1: nothing
    EXPECT_EQ(Entries(m_Kid), "s0s1");

    CVAssetSlideState& pattern = *Node(m_Kid).GetSlide(1);
    pattern.SetMemento(CMemento::Create(kTypeGroup));
    pattern.GetMementoHandle()->SetLong(kPropertyAssetPriority, 9);
    pattern.SetStart(40);
    pattern.AddAction(Action(m_Kid));
    Node(m_Kid).GetSlide(0)->AddAction(Action(m_Kid));
    Node(m_Kid).GetSlide(0)->AddAction(Action(m_Kid));
    // State 1 is the template for all four indexes, those that already existed included. Slide 0
    // had two actions and ends with one, so they are replaced and not added to.
    Node(m_Kid).ResizeSlideStates(4, 1);
    EXPECT_EQ(Entries(m_Kid), "s0s1s2s3");
    for (int32_t i = 0; i < 4; ++i) {
        const CVAssetSlideState& state = *Node(m_Kid).GetSlide(i);
        EXPECT_EQ(state.GetPriority(), 9) << i;
        EXPECT_EQ(state.GetStart(), 40) << i;
        EXPECT_EQ(state.GetActionCount(), 1) << i;  // the own actions were replaced
    }
    // The values are equal but held in separate mementos, so a later change on one slide does not
    // show on another.
    EXPECT_NE(Node(m_Kid).GetSlideMemento(0).Get(), Node(m_Kid).GetSlideMemento(1).Get());
}

TEST_F(NodeSlidesTest, ResizingReachesTheSubtreeButNotWhatAnOwnClockDrives)
{
    CSlideTestAsset& grandchild = Make(u"grandchild");
    Node(m_Kid).AddChild(&grandchild);
    // The clock decides what a resize reaches: grandchild and inner share the kid's clock, root,
    // whereas own hangs on inner's.
    grandchild.GetTreeNode()->SetTimeParent(&m_Root);
    CSlideTestAsset& inner = Make(u"inner");
    Node(m_Kid).AddChild(&inner);
    inner.GetTreeNode()->SetTimeParent(&m_Root);
    CSlideTestAsset& own = Make(u"own");
    Drive(inner, own);  // inner's own clock drives own
    Node(m_Kid).ResizeSlideStates(2, -1);
    EXPECT_EQ(Entries(m_Kid), "s0s1");
    EXPECT_EQ(Entries(grandchild), "s0s1");
    EXPECT_EQ(Entries(inner), "s0s1");
    EXPECT_EQ(Entries(own), "");

    // A refresh starts at the given asset and does make a state in own, across the clock that
    // stopped the resize. The grandchild is outside inner's subtree and stays at two.
    Node(m_Root).RefreshSlideStates(&inner, 3);
    EXPECT_EQ(Entries(own), "---s3");
    EXPECT_EQ(Entries(inner), "s0s1-s3");
    EXPECT_EQ(Entries(grandchild), "s0s1");
}

TEST_F(NodeSlidesTest, CopyingStatesAddsValuesAndActionsAndClearsWhereTheSourceHasNone)
{
    CSlideTestAsset& other = Make(u"other");
    Node(other).EnsureSlideState(0);
    Node(other).EnsureSlideState(2);
    Node(other).GetSlide(0)->SetStart(5);
    Node(other).GetSlide(0)->AddAction(Action(other));
    Node(m_Kid).EnsureSlideState(0);
    Node(m_Kid).EnsureSlideState(1);
    Node(m_Kid).GetSlide(0)->AddAction(Action(m_Kid));
    // The source reads s0-s2. Slide 0 is overwritten, slide 1 has no source and is marked absent,
    // and slide 2 is newly made.
    Node(m_Kid).CopySlideStatesFrom(&other);
    EXPECT_EQ(Entries(m_Kid), "s0a1s2");
    EXPECT_EQ(Node(m_Kid).GetSlide(0)->GetStart(), 5);
    // One action of its own plus one copied: unlike a resize with a template, copying adds.
    EXPECT_EQ(Node(m_Kid).GetSlide(0)->GetActionCount(), 2);
    // The copied action is sent to the new owner.
    EXPECT_EQ(Node(m_Kid).GetSlide(0)->GetAction(1)->GetResolver(), &m_Kid);
}

TEST_F(NodeSlidesTest, RangesFollowTheParentUnlessKept)
{
    CSlideTestAsset& parent = Make(u"parent");
    Node(parent).EnsureSlideState(0);
    Node(parent).EnsureSlideState(1);
    Node(parent).SetCurrentSlideIndex(1);
    Node(parent).SetCurrentStart(300);
    Node(parent).SetCurrentDuration(50);
    Node(m_Kid).EnsureSlideState(0);
    Node(m_Kid).EnsureSlideState(1);
    Node(m_Kid).SetKeepRange(true);
    Node(m_Kid).CopyCurrentRangeFrom(&Node(parent));
    EXPECT_EQ(Node(m_Kid).GetSlide(1)->GetStart(), 0);
    Node(m_Kid).SetKeepRange(false);
    // The parent's current index, 1, picks which of the kid's states receives 300 and 50, so slide
    // 0 keeps its start of 0.
    Node(m_Kid).CopyCurrentRangeFrom(&Node(parent));
    EXPECT_EQ(Node(m_Kid).GetSlide(1)->GetStart(), 300);
    EXPECT_EQ(Node(m_Kid).GetSlide(1)->GetDuration(), 50);
    EXPECT_EQ(Node(m_Kid).GetSlide(0)->GetStart(), 0);
    Node(m_Kid).ResetSlideRanges();
    EXPECT_EQ(Node(m_Kid).GetSlide(1)->GetDuration(), kWholeSlideDuration);
    // Without a current state the range reads 0 and cannot be set.
    EXPECT_EQ(Node(m_Kid).GetCurrentStart(), 0);
    Node(m_Kid).SetCurrentStart(9);
    EXPECT_EQ(Node(m_Kid).GetCurrentDuration(), 0);
}

TEST_F(NodeSlidesTest, SlideIndexesFromScriptsAreBounded)
{
    // Gaps are filled with null entries, so an index this large would ask for a list of that
    // length; it is refused before the list grows, as the count of 0 shows.
    EXPECT_EQ(ThrownFailure([&] { Node(m_Kid).InsertSlideState(2000000000, -1); }),
              "0x80004005: a slide index outside the slide list's reach");
    EXPECT_EQ(ThrownFailure([&] { Node(m_Kid).EnsureSlideState(-3); }),
              "0x80004005: a slide index outside the slide list's reach");
    EXPECT_EQ(Node(m_Kid).GetSlideCount(), 0);
    // Reads are lenient where changes are not: an index outside the list gives null and does not
    // throw.
    EXPECT_EQ(Node(m_Kid).GetSlide(-1), nullptr);
    EXPECT_EQ(Node(m_Kid).GetSlideMemento(4).Get(), nullptr);
}

// A parameter equal on every slide keeps what a script gave it.
class SlideParameterTest : public NodeSlidesTest {
protected:
    SlideParameterTest()
    {
        // The parameters go into the asset before its states are made, because a new state starts
        // with the asset's parameters. Slide 1 then gets its own value for one of them: "same" is
        // 1 and 1, "differs" is 1 and 2.
        AddParameter(*m_Kid.GetMemento(), u"same", 1);
        AddParameter(*m_Kid.GetMemento(), u"differs", 1);
        Node(m_Kid).EnsureSlideState(0);
        Node(m_Kid).EnsureSlideState(1);
        Parameter(*Node(m_Kid).GetSlideMemento(1), u"differs").SetValue(CAttribute(2));
        Node(m_Root).ActivateTree(false);
        Node(m_Kid).GetSlide(0)->Update(0, true);
    }
    static void AddParameter(CMemento& memento, const char16_t* name, int32_t value)
    {
        CBVSParam parameter;
        parameter.SetName(CString(name));
        parameter.SetType(ELONG);
        parameter.SetValue(CAttribute(value));
        memento.GetDynamicParams().Add(parameter);
    }
    static CBVSParam& Parameter(CMemento& memento, const char16_t* name)
    {
        // The name has to be present in the memento, as the result is dereferenced at once.
        return *memento.GetDynamicParams().FindByName(CString(name));
    }
};

TEST_F(SlideParameterTest, AParameterEqualOnEverySlideKeepsAScriptsValueAndOneThatDiffersTakesTheSlides)
{
    ASSERT_TRUE(m_Kid.IsActive());
    m_Kid.SetPropertyByName(CString(u"same"), CAttribute(5));
    m_Kid.SetPropertyByName(CString(u"differs"), CAttribute(7));
    m_Root.Holder()->m_Active = 1;
    Node(m_Kid).SetCurrentSlide(1);
    // The script's 5 survives because both slides say 1. The 7 is lost because slide 1 brings its
    // own 2.
    EXPECT_EQ(Parameter(*m_Kid.GetMemento(), u"same").GetValue().GetLong(), 5);
    EXPECT_EQ(Parameter(*m_Kid.GetMemento(), u"differs").GetValue().GetLong(), 2);
    EXPECT_TRUE(m_Kid.IsParameterSameOnAllSlides(CString(u"same")));
    EXPECT_FALSE(m_Kid.IsParameterSameOnAllSlides(CString(u"differs")));
    // A name that no slide knows counts as not the same, without an error.
    EXPECT_FALSE(m_Kid.IsParameterSameOnAllSlides(CString(u"nobody")));
}

TEST_F(SlideParameterTest, TheSameOnAllSlidesTestNeedsMementosWithParameters)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* failure;
    };
    const Case cases[] = {
        {"no current state", [&] { Node(m_Kid).SetCurrentSlideIndex(-1); },
         "0x80004005: a slide parameter compared without a current slide state"},
        {"current without memento", [&] { Node(m_Kid).GetSlide(0)->SetMemento(CMementoPtr()); },
         "0x80004005: a slide parameter compared without a slide memento"},
        {"current without parameters", [&] { Node(m_Kid).GetSlide(0)->SetMemento(CMemento::Create(kTypeGroup)); },
         "0x80004005: a slide parameter compared without slide parameters"},
        {"other without memento", [&] { Node(m_Kid).GetSlide(1)->SetMemento(CMementoPtr()); },
         "0x80004005: a slide state without a memento"},
        {"other without parameters", [&] { Node(m_Kid).GetSlide(1)->SetMemento(CMemento::Create(kTypeGroup)); },
         "0x80004005: a slide memento without parameters"},
    };
    for (const Case& c : cases) {
        // Both mementos are held before the damage and put back after the check, so each case
        // starts from a whole pair. The index is reset too, since the first case sets it to -1.
        const CMementoPtr first = Node(m_Kid).GetSlideMemento(0), second = Node(m_Kid).GetSlideMemento(1);
        Node(m_Kid).SetCurrentSlideIndex(0);
        c.damage();
        EXPECT_EQ(ThrownFailure([&] { m_Kid.IsParameterSameOnAllSlides(CString(u"same")); }), c.failure) << c.what;
        Node(m_Kid).GetSlide(0)->SetMemento(first);
        Node(m_Kid).GetSlide(1)->SetMemento(second);
    }
    // A null entry is skipped.
    Node(m_Kid).InsertSlideState(-1, -1);
    EXPECT_TRUE(m_Kid.IsParameterSameOnAllSlides(CString(u"same")));
}

TEST_F(SlideParameterTest, InClientModeTheStateIsSharedNotMerged)
{
    SetClientModeFlag(kClientModeFlagBit);
    m_Kid.SetPropertyByName(CString(u"same"), CAttribute(5));
    m_Root.Holder()->m_Active = 1;
    Node(m_Kid).SetCurrentSlide(1);
    // The asset now uses the slide's memento itself, so the 5 set before the switch is not carried
    // over and slide 1's own values, 1 and 2, are what it reads.
    EXPECT_EQ(m_Kid.GetMemento(), Node(m_Kid).GetSlideMemento(1).Get());
    EXPECT_EQ(Parameter(*m_Kid.GetMemento(), u"same").GetValue().GetLong(), 1);
    EXPECT_EQ(Parameter(*m_Kid.GetMemento(), u"differs").GetValue().GetLong(), 2);
}

}  // namespace

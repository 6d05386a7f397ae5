/*
 * Checks how a slide holder moves between its slides, keeps its active clock through edits of the
 * slide list, and passes the current slide index to the assets it drives. At most one slide is
 * active; the index is -1 and the active clock null when none is. Start enters the first enabled
 * slide, moves then go through the history and the enabled flags, and CheckConsistency is asked
 * after most changes. The holder lists driven assets by plain pointer, so tests take local assets
 * out again before those go away.
 */
#include "playback/vasset/VAssetTimeContext.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "foundation/ThrownCode.h"
#include "foundation/errors/ZVException.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAssetNode.h"

namespace {

// A holder with five slides (named s0..s4) for an owner in a test presentation.
class VAssetTimeContextTest : public ::testing::Test {
protected:
    VAssetTimeContextTest()
    {
        for (int32_t i = 0; i < 5; ++i) {
            // Position -1 appends, which is why GetSlide(i) finds the slide just made, and source
            // -1 makes it without copying another slide.
            m_Holder.InsertSlide(-1, -1);
            m_Holder.GetSlide(i)->SetName(CString(u"s" + std::u16string(1, char16_t(u'0' + i))));
        }
    }
    ~VAssetTimeContextTest() override { m_Holder.Stop(); }

    void Disable(std::initializer_list<int32_t> slides)
    {
        for (int32_t i : slides)
            m_Holder.GetSlide(i)->SetEnabled(false);
    }
    // Running, on the slides given in turn.
    void Visit(std::initializer_list<int32_t> slides)
    {
        // Start has to come first, since GoToSlide does nothing on a stopped holder. It also
        // enters the first enabled slide, so that slide comes before the given ones in the
        // history.
        m_Holder.Start();
        for (int32_t i : slides)
            m_Holder.GoToSlide(i, 0, false);
    }

    CTestPresentation m_Presentation;
    CTestVAsset m_Owner{kTypeGroup, m_Presentation.GetActivationHost(), u"owner"};
    // Declared after m_Owner, whose address it takes, so it is built later and destroyed earlier.
    CVAssetTimeContext m_Holder{&m_Owner};
};

struct NavigationCase {
    const char* what;
    std::vector<int32_t> disabled;
    std::vector<int32_t> visited;  // after Start
    int move;                      // 0 next, 1 previous, 2 back
    int32_t expected;
};

TEST_F(VAssetTimeContextTest, NavigationFollowsEnabledSlidesAndHistory)
{
    // Start puts slide 0 in front of the visited ones. Visiting 1 then 3 gives 0, 1, 3, so back
    // lands on 1. Visiting 0 then 2 leaves slide 0 as the one to return to, which back refuses, so
    // it stays on 2.
    const NavigationCase cases[] = {
        {"next skips disabled slides", {1, 2}, {0}, 0, 3},
        {"next with none enabled after stays", {3, 4}, {2}, 0, 2},
        {"previous skips disabled slides", {2, 3}, {4}, 1, 1},
        {"previous from the first slide stays", {}, {0}, 1, 0},
        {"back after 1 then 3 returns to 1", {}, {1, 3}, 2, 1},
        {"back never returns to slide 0", {}, {0, 2}, 2, 2},
        {"back without history stays", {}, {}, 2, 0},
    };
    for (const NavigationCase& c : cases) {
        // The cases share one holder, so each one first stops it and enables all five slides
        // again.
        m_Holder.Stop();
        for (int32_t i = 0; i < 5; ++i)
            m_Holder.GetSlide(i)->SetEnabled(true);
        for (int32_t i : c.disabled)
            m_Holder.GetSlide(i)->SetEnabled(false);
        m_Holder.Start();
        for (int32_t i : c.visited)
            m_Holder.GoToSlide(i, 0, false);
        if (c.move == 0)
            m_Holder.NextSlide(true);
        else if (c.move == 1)
            m_Holder.PreviousSlide();
        else
            m_Holder.BackSlide();
        EXPECT_EQ(m_Holder.GetActiveIndex(), c.expected) << c.what;
        EXPECT_TRUE(m_Holder.CheckConsistency()) << c.what;
    }
}

TEST_F(VAssetTimeContextTest, NothingMovesWithoutAnActiveSlideOrWhileStopped)
{
    // The holder has not been started yet, so both moves are ignored without an error and the
    // index stays -1.
    m_Holder.PreviousSlide();
    m_Holder.GoToSlide(2, 0, true);
    EXPECT_EQ(m_Holder.GetActiveIndex(), -1);
    m_Holder.Start();
    EXPECT_EQ(m_Holder.GetActiveIndex(), 0);
    EXPECT_EQ(m_Holder.GetActiveSlideName(), CString(u"s0"));
    m_Holder.GoToSlideByName(CString(u"S3"));  // names compare exactly
    EXPECT_EQ(m_Holder.GetActiveIndex(), 0);
    m_Holder.GoToSlideByName(CString(u"s3"));
    EXPECT_EQ(m_Holder.GetActiveIndex(), 3);
    // Five slides have the indices 0 to 4, so 5 is the first bad one.
    EXPECT_EQ(ThrownCode([&] { m_Holder.GoToSlide(5, 0, false); }), kErrorGeneric);
    EXPECT_EQ(m_Holder.GetActiveIndex(), 3);  // a bad index leaves the slide running
    EXPECT_TRUE(m_Holder.CheckConsistency());
}

TEST_F(VAssetTimeContextTest, GoingToTheActiveSlideTouchesNothing)
{
    CTestVAsset child(kTypeGroup, m_Presentation.GetActivationHost(), u"child");
    m_Holder.AddAsset(&child);
    Visit({2});
    EXPECT_EQ(child.GetTreeNode()->GetCurrentSlideIndex(), 2);
    // A mark the holder would not write for slide 2: had the second GoToSlide entered the slide
    // again, the child would read 2 instead of 4. The previous index 0 likewise still comes from
    // Start.
    child.GetTreeNode()->SetCurrentSlideIndex(4);
    m_Holder.GoToSlide(2, 0, true);
    EXPECT_EQ(child.GetTreeNode()->GetCurrentSlideIndex(), 4);
    EXPECT_EQ(m_Holder.GetPreviousIndex(), 0);
    // The child is destroyed before the fixture's holder, which would be left with a dangling
    // pointer in its list.
    m_Holder.RemoveAsset(&child);
}

TEST_F(VAssetTimeContextTest, SlideListEditsKeepTheRunningClockActive)
{
    Visit({2});
    TimeContext* running = m_Holder.GetActiveClock();
    // Inserting in front shifts the running slide from index 2 to 3; its clock object stays the
    // same.
    m_Holder.InsertSlide(0, 4);  // a copy of s4 in front
    EXPECT_EQ(m_Holder.GetSlide(0)->GetName(), CString(u"s4"));
    EXPECT_EQ(m_Holder.GetActiveIndex(), 3);
    EXPECT_EQ(m_Holder.GetActiveClock(), running);

    m_Holder.MoveSlide(4, 5);  // two other slides swap places
    EXPECT_EQ(m_Holder.GetActiveIndex(), 3);
    m_Holder.MoveSlide(3, 0);  // the running one moves
    EXPECT_EQ(m_Holder.GetActiveIndex(), 0);
    EXPECT_TRUE(m_Holder.CheckConsistency());

    // Index 1 lies behind the running slide at 0, so nothing shifts. Removing index 0 then takes
    // the running slide itself, and no other slide is started in its place.
    std::unique_ptr<TimeContext> before = m_Holder.RemoveSlideAt(1);
    EXPECT_EQ(m_Holder.GetActiveIndex(), 0);
    std::unique_ptr<TimeContext> removed = m_Holder.RemoveSlideAt(0);
    EXPECT_EQ(removed.get(), running);  // handed to the caller, no longer running
    EXPECT_FALSE(removed->IsActive());
    EXPECT_EQ(m_Holder.GetActiveIndex(), -1);
    EXPECT_EQ(m_Holder.GetActiveClock(), nullptr);
    EXPECT_EQ(m_Holder.RemoveSlideAt(7), nullptr);
    // Five slides plus the inserted copy, less the two removed; the call with index 7 removed
    // nothing.
    EXPECT_EQ(m_Holder.GetSlideCount(), 4);
}

TEST_F(VAssetTimeContextTest, InsertingIntoARunningHolderWithoutSlidesStartsIt)
{
    CVAssetTimeContext empty(&m_Owner);
    // Starting without slides is remembered, so the first insert below activates slide 0 without a
    // second Start.
    empty.Start();
    EXPECT_EQ(empty.GetActiveIndex(), -1);
    EXPECT_TRUE(empty.CheckConsistency());
    empty.InsertSlide(-1, -1);
    EXPECT_EQ(empty.GetActiveIndex(), 0);
    EXPECT_TRUE(empty.CheckConsistency());
    empty.Stop();
}

TEST_F(VAssetTimeContextTest, StartAfterSuspendRestartsAtTheFirstEnabledSlide)
{
    Disable({0});
    Visit({3});
    m_Holder.Suspend(true);
    EXPECT_TRUE(m_Holder.IsSuspended());
    EXPECT_EQ(m_Holder.GetActiveIndex(), -1);
    // Suspending at slide 3 does not keep the place: the restart skips the disabled slide 0 and
    // lands on 1.
    m_Holder.Start();
    EXPECT_FALSE(m_Holder.IsSuspended());
    EXPECT_EQ(m_Holder.GetActiveIndex(), 1);
    m_Holder.Start();  // already running: on to the next one
    EXPECT_EQ(m_Holder.GetActiveIndex(), 2);

    m_Holder.SetActive(false, true);
    EXPECT_TRUE(m_Holder.IsSuspended());
    // Slide 2 was active before the freeze, so 1 shows that thawing also begins at the first
    // enabled slide.
    m_Holder.SetActive(true, true);  // thawing restarts too
    EXPECT_EQ(m_Holder.GetActiveIndex(), 1);
    EXPECT_TRUE(m_Holder.CheckConsistency());
}

TEST_F(VAssetTimeContextTest, DrivenAssetsKeepTreeOrderAndFollowTheSlide)
{
    auto host = m_Presentation.GetActivationHost();
    CTestVAsset parent(kTypeGroup, host, u"parent");
    CTestVAsset child(kTypeGroup, host, u"child");
    CTestVAsset grandchild(kTypeGroup, host, u"grandchild");
    CTestVAsset other(kTypeGroup, host, u"other");
    parent.GetTreeNode()->AddChild(&child);
    child.GetTreeNode()->AddChild(&grandchild);
    // Added out of order on purpose. The unrelated asset keeps its place in front, parent is put
    // before the child already listed, and grandchild follows child, so parents come before their
    // descendants.
    m_Holder.AddAsset(&other);
    m_Holder.AddAsset(&child);
    m_Holder.AddAsset(&parent);      // before its listed child
    m_Holder.AddAsset(&grandchild);  // right after its parent
    EXPECT_EQ(m_Holder.GetDrivenAssets(), (std::vector<CVAsset*>{&other, &parent, &child, &grandchild}));

    Visit({3});
    for (CVAsset* asset : m_Holder.GetDrivenAssets()) {
        EXPECT_EQ(asset->GetTreeNode()->GetCurrentSlideIndex(), 3) << NameOf(asset);
        EXPECT_EQ(asset->GetTreeNode()->GetTimeParent(), &m_Owner) << NameOf(asset);
    }
    // Takes the whole subtree out, although one asset is named, and clears each asset's time
    // parent and slide index.
    m_Holder.RemoveAssetRecursive(&parent);
    EXPECT_EQ(m_Holder.GetDrivenAssets(), std::vector<CVAsset*>{&other});
    EXPECT_EQ(grandchild.GetTreeNode()->GetTimeParent(), nullptr);
    EXPECT_EQ(grandchild.GetTreeNode()->GetCurrentSlideIndex(), -1);

    m_Holder.AddAssetRecursive(&parent);
    EXPECT_EQ(m_Holder.GetDrivenAssets(), (std::vector<CVAsset*>{&other, &parent, &child, &grandchild}));
    // The assets are locals that end before the holder does, so its list is emptied of them first.
    m_Holder.RemoveAssetRecursive(&parent);
    m_Holder.RemoveAsset(&other);
}

TEST_F(VAssetTimeContextTest, ForwardersReachTheActiveClockOnly)
{
    // Without an active clock the getters give neutral answers instead of failing.
    EXPECT_EQ(m_Holder.GetTime(), 0);
    EXPECT_TRUE(m_Holder.IsPaused());
    EXPECT_EQ(m_Holder.GetRate(), 0.0f);
    EXPECT_FALSE(m_Holder.JumpToLabel(CString(u"x")));
    m_Holder.SetMaxTime(300);  // no active clock: nothing
    // Comparing two untouched slides shows that no slide took the 300, without naming the default.
    EXPECT_EQ(m_Holder.GetSlide(0)->GetSettings().GetMaxTime(), m_Holder.GetSlide(1)->GetSettings().GetMaxTime());

    Visit({1});
    m_Holder.SetMaxTime(300);
    m_Holder.SetRate(-2.0f);
    m_Holder.SetContextType(1);
    EXPECT_EQ(m_Holder.GetSlide(1)->GetSettings().GetMaxTime(), 300);
    EXPECT_EQ(m_Holder.GetMaxTime(), 300);
    EXPECT_EQ(m_Holder.GetRate(), -2.0f);
    EXPECT_TRUE(m_Holder.GetRepeat());
    CAttribute value;
    int32_t id = 0;
    ASSERT_TRUE(m_Holder.GetSettingIdByName(CString(u"MaxTime"), id));
    ASSERT_TRUE(m_Holder.GetSetting(id, value));
    EXPECT_EQ(value.GetLong(), 300);
}

TEST_F(VAssetTimeContextTest, CopiesAndReplacementsBringTheSlidesAlong)
{
    m_Holder.GetSlide(2)->GetSettings().SetMaxTime(700);
    CVAssetTimeContext copy(&m_Owner, m_Holder);
    ASSERT_EQ(copy.GetSlideCount(), 5);
    EXPECT_EQ(copy.GetSlide(2)->GetSettings().GetMaxTime(), 700);
    // The copied slides must point at their new holder, not at the one they came from.
    EXPECT_EQ(copy.GetSlide(2)->GetHolder(), &copy);
    EXPECT_EQ(copy.GetActiveIndex(), -1);

    CVAssetTimeContext shorter(&m_Owner);
    shorter.InsertSlide(-1, -1);
    shorter.InsertSlide(-1, -1);
    Visit({3});
    m_Holder.ReplaceSlides(shorter);  // slide 3 is gone: the next Enabled one from none
    EXPECT_EQ(m_Holder.GetSlideCount(), 2);
    EXPECT_EQ(m_Holder.GetActiveIndex(), 0);
    m_Holder.GoToSlide(1, 0, false);
    // Index 1 exists in the new list too, so the holder stays there; above, index 3 was gone and
    // it fell back to 0.
    m_Holder.ReplaceSlides(copy);
    EXPECT_EQ(m_Holder.GetActiveIndex(), 1);
    EXPECT_TRUE(m_Holder.CheckConsistency());
}

}  // namespace

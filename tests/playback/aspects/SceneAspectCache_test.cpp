/*
 * Checks how placements, slide states and slide clocks are written to saved nodes and applied back
 * to live assets. The writing tests use the loaded slides presentation, while the restoring tests
 * build small nodes by hand and apply them to a copy of the group, leaving the original untouched.
 * Applying extends what the asset already has, so the expected counts include the slides and
 * labels that were there before.
 */
#include "playback/aspects/SceneAspectCache.h"

#include <gtest/gtest.h>

#include "SlidesFixture.h"
#include "foundation/ThrownCode.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/StateRestore.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/CanonicalException.h"

using namespace slidesfixture;

namespace {

class SceneAspects : public ::testing::Test {
protected:
    SceneAspects()
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        LoadInto(presentation, *SlidesPresentationTree());
        root = Find(CPresentation::GetRootAssetId());
        group = Find(GroupInstance());
    }
    CVAsset* Find(const CGUID& id) { return presentation.GetAssetMediator().FindById(id); }

    CPresentation presentation;
    CVAsset* root = nullptr;
    CVAsset* group = nullptr;
};

TEST_F(SceneAspects, TheOptionFlagLeavesOutTheFirstSlideOfBothNodes)
{
    for (uint8_t option : {0, 1}) {
        CCFSnapshotContext context(presentation.GetLibrary(), &presentation, option, 0);
        std::unique_ptr<CCFNode> time = BuildTimeAspectNode(*root->GetTimeContext(), context);
        std::unique_ptr<CCFNode> scene = BuildSceneAspectNode(*group->GetTreeNode(), context);
        // Both nodes have two slides, so option 0 writes 2 children and option 1 writes 1.
        EXPECT_EQ(time->GetChildCount(), 2 - option);
        EXPECT_EQ(scene->GetChildCount(), 2 - option);
        // What stays is the second slide: its clock's name, its state's range.
        EXPECT_EQ(TimeContextAspectCache(*time->GetChild(time->GetChildCount() - 1)).settings.GetString(167),
                  CString(u"Second"));
        EXPECT_EQ(StateAspectCache(*scene->GetChild(scene->GetChildCount() - 1)).start, 100);
        SceneAspectCache aspect(*scene);
        // The fixture puts the group straight below the root scene by default, which is therefore
        // its parent for both placement and time.
        EXPECT_EQ(aspect.parentId, root->GetId());
        EXPECT_EQ(aspect.timeParentId, root->GetId());
    }
}

TEST_F(SceneAspects, SingleLiveSlideCountsPresentOrKeptStates)
{
    CVAssetNode& node = *group->GetTreeNode();
    EXPECT_FALSE(HasSingleLiveSlide(node));
    // A slide that is absent but kept does not count as a second live one, so the answer turns
    // from false to true.
    node.GetSlide(1)->ClearPresent();
    node.GetSlide(1)->SetKeepWhenAbsent(true);
    EXPECT_TRUE(HasSingleLiveSlide(node));
    node.GetSlide(0)->ClearPresent();
    // With no present slide left there is no answer to give, and the call throws instead of
    // returning false.
    EXPECT_EQ(ThrownCode([&] { HasSingleLiveSlide(node); }), kErrorGeneric);
}

TEST_F(SceneAspects, PlaceholdersComeBackAsEmptySlideEntries)
{
    CCFNode scene(kCFNodePlacement);
    CCFNode& placeholder = Child(scene, kCFNodeSlideEntry);
    placeholder.SetProperty(kAspectPresent, Bool(false));
    placeholder.SetProperty(kAspectKeepWhenAbsent, Bool(true));
    SlideState(scene, 5, 50);
    CVAsset* copy = group->CreateCopy(false, true);
    // The copy may bring slides of its own, so the checks below count from here: the two entries
    // land at before and before + 1.
    const int32_t before = copy->GetTreeNode()->GetSlideCount();
    SceneAspectCache(scene).ApplyTo(*copy->GetTreeNode(), presentation.GetAssetMediator(),
                                    CStateApplyRequest(nullptr, 6));
    EXPECT_EQ(copy->GetTreeNode()->GetSlideCount(), before + 2);
    // The placeholder takes up an index but holds no state, so GetSlide can return null for an
    // index within the count.
    EXPECT_EQ(copy->GetTreeNode()->GetSlide(before), nullptr);
    EXPECT_EQ(copy->GetTreeNode()->GetSlide(before + 1)->GetStart(), 5);
    // The copy is not one of the presentation's instances, so the test has to dispose of it.
    copy->Dispose(false);
}

TEST_F(SceneAspects, ThreeSavedSlidesGrowAOneSlideClockAndTakenLabelNamesAreNumbered)
{
    CCFNode time(kCFNodeTimeContexts);
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        CCFNode& slide = SlideClock(time, name);
        CCFNode& label = Child(slide, kCFNodeTimeContextEntry);
        label.SetProperty(kAspectLabelName, Text(u"intro"));
        label.SetProperty(kAspectLabelTime, CCFValueHolder(int32_t{10}));
    }
    CVAsset* copy = group->CreateCopy(false, true);
    copy->SetHasTimeContext(true);
    CVAssetTimeContext& clock = *copy->GetTimeContext();
    ASSERT_EQ(clock.GetSlideCount(), 1);
    // Takes the name that the saved label also carries, to force the clash.
    clock.GetSlide(0)->AddLabel(CString(u"intro"), 0);

    TimeAspectCache(time).ApplyTo(clock);
    // The first saved slide fills the one that exists and the other two are added: 1 + 2 = 3.
    ASSERT_EQ(clock.GetSlideCount(), 3);
    EXPECT_EQ(clock.GetSlide(2)->GetName(), CString(u"C"));
    // The first saved slide went into the clock's (then last) first slide.
    EXPECT_EQ(clock.GetSlide(0)->GetName(), CString(u"A"));
    // The label at 0 keeps its name and the saved one joins it as "intro (1)" at 10. Names need to
    // differ only within a slide, so the second slide has just its own label.
    EXPECT_EQ(clock.GetSlide(0)->GetLabelCount(), 2);
    EXPECT_TRUE(clock.GetSlide(0)->GetLabelIterator().Contains(TimeLabel{CString(u"intro (1)"), 10}));
    EXPECT_EQ(clock.GetSlide(1)->GetLabelCount(), 1);

    CCFNode badLabel(kCFNodeTimeContext);
    Child(badLabel, kCFNodeTimeContextEntry).SetProperty(kAspectLabelTime, List({}));
    // A list is no valid label time. It is refused while the node is read, before any clock is
    // involved.
    EXPECT_THROW(TimeContextAspectCache{badLabel}, Zevro::CCanonicalException);
    copy->Dispose(false);
}

}  // namespace

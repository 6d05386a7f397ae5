/*
 * Builds a node from a slide state of the loaded presentation's group, reads it back through
 * StateAspectCache and applies the result to another slide state. Build chooses the option and the
 * single-slide flag, which together with the state's presence decide whether a placeholder, a
 * short node or a full one comes out. The restoring test then carries one slide's values over to a
 * second slide, with and without an exclusion list. The last test needs no presentation and feeds
 * hand-made nodes to the cache.
 */
#include "playback/aspects/StateAspectCache.h"

#include <gtest/gtest.h>

#include "SlidesFixture.h"
#include "foundation/ThrownCode.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/CanonicalException.h"

using namespace slidesfixture;

namespace {

class StateAspects : public ::testing::Test {
protected:
    // The order matters: the tree is loaded into an initialized presentation, and the group can be
    // looked up only once the load has created it.
    StateAspects()
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        LoadInto(presentation, *SlidesPresentationTree());
        group = presentation.GetAssetMediator().FindById(GroupInstance());
    }
    CVAssetSlideState& Slide(int32_t index) { return *group->GetTreeNode()->GetSlide(index); }
    std::unique_ptr<CCFNode> Build(const CVAssetSlideState* state, uint8_t option, bool single)
    {
        CCFSnapshotContext context(presentation.GetLibrary(), &presentation, option, 0);
        return BuildStateAspectNode(state, context, single);
    }

    CPresentation presentation;
    CVAsset* group = nullptr;
};

TEST_F(StateAspects, AStateThatDoesNotQualifyIsWrittenAsAnAbsentPlaceholder)
{
    Slide(1).ClearPresent();
    Slide(1).SetKeepWhenAbsent(false);  // absent, not kept: qualifies without the option only
    struct Case {
        const CVAssetSlideState* state;
        uint8_t option;
        bool placeholder;
    };
    const Case cases[] = {{&Slide(1), 0, false}, {&Slide(1), 1, true}, {&Slide(0), 0, true}, {nullptr, 0, true}};
    // The table holds pointers, so this late change still reaches the third case.
    Slide(0).ClearPresent();  // absent and kept: qualifies in neither mode
    for (const Case& c : cases) {
        std::unique_ptr<CCFNode> node = Build(c.state, c.option, false);
        StateAspectCache aspect(*node);
        EXPECT_EQ(aspect.IsPlaceholder(), c.placeholder) << int{c.option};
        EXPECT_EQ(node->HasProperty(kAspectStart), !c.placeholder);
        if (c.placeholder) {
            // A placeholder holds exactly two properties, and the start is not one of them.
            EXPECT_EQ(node->GetPropertyCount(), 2);
        }
    }
}

TEST_F(StateAspects, ValuesAreWrittenUnlessTheOptionMeetsASingleSlide)
{
    Slide(1).GetMementoHandle()->SetLong(kPropertyAssetPriority, 4);
    EXPECT_GT(Build(&Slide(1), 0, true)->GetPropertyCount(), 4);
    EXPECT_GT(Build(&Slide(1), 1, false)->GetPropertyCount(), 4);
    // Option and single slide together leave exactly four properties; either alone writes the
    // values as well.
    EXPECT_EQ(Build(&Slide(1), 1, true)->GetPropertyCount(), 4);

    StateAspectCache aspect(*Build(&Slide(1), 0, false));
    EXPECT_EQ(aspect.start, 100);
    EXPECT_EQ(aspect.duration, 2000);
    EXPECT_FALSE(aspect.defaultsOnly);
    EXPECT_EQ(aspect.actions.size(), 1u);
    EXPECT_EQ(aspect.properties.GetLong(kPropertyAssetPriority), 4);
}

TEST_F(StateAspects, RestoringReplacesOrMergesAroundTheExclusions)
{
    Slide(1).GetMementoHandle()->SetLong(kPropertyAssetPriority, 4);
    StateAspectCache aspect(*Build(&Slide(1), 0, false));
    aspect.present = false;

    CVAssetSlideState& target = Slide(0);
    target.GetMementoHandle()->SetLong(kPropertyAssetPriority, 8);
    const std::vector<int32_t> keep{kPropertyAssetPriority};
    // An exclusion list is refused when the last argument is true.
    EXPECT_EQ(ThrownCode([&] { aspect.ApplyTo(target, &keep, true); }), kErrorGeneric);

    aspect.ApplyTo(target, &keep, false);
    EXPECT_EQ(target.GetMementoHandle()->GetLong(kPropertyAssetPriority), 8);
    EXPECT_FALSE(target.IsPresent());
    EXPECT_EQ(target.GetStart(), 100);
    EXPECT_EQ(target.GetActionCount(), 1);

    aspect.ApplyTo(target, nullptr, true);
    EXPECT_EQ(target.GetMementoHandle()->GetLong(kPropertyAssetPriority), 4);
    // The second restore adds its action to the one already there, giving 2.
    EXPECT_EQ(target.GetActionCount(), 2);
}

TEST(StateAspectCache, WronglyTypedValuesRaiseTheCanonicalError)
{
    for (int32_t id : {kAspectStart, kAspectDuration, kAspectPresent, kAspectKeepWhenAbsent}) {
        CCFNode node(kCFNodeSlideEntry);
        // A list stands where each of these ids expects a single value.
        node.SetProperty(id, List({}));
        EXPECT_THROW(StateAspectCache{node}, Zevro::CCanonicalException) << id;
    }
}

}  // namespace

/*
 * Checks that an asset read through ISnapshotAsset reports the id, links and slide states its node
 * holds, and that a snapshot context and SelectSlideMementos decide from those states. The kid has
 * states on slides 0 and 2 with a hole at 1, and the tests switch the present flag of slide 2 to
 * change the outcome.
 */
#include <gtest/gtest.h>

#include "../SlideDoubles.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/SnapshotAsset.h"

namespace {

// A root whose clock drives a kid with states on slides 0 and 2 (none on 1).
class VAssetSnapshotTest : public SlideTreeTest {
protected:
    VAssetSnapshotTest() : m_Root(Make(u"root")), m_Kid(Make(u"kid"))
    {
        Drive(m_Root, m_Kid);
        Node(m_Kid).EnsureSlideState(0);
        Node(m_Kid).EnsureSlideState(2);
    }

    CSlideTestAsset& m_Root;
    CSlideTestAsset& m_Kid;
};

TEST_F(VAssetSnapshotTest, TheSnapshotReadsTheTreeNodesLinksAndSlideStates)
{
    const ISnapshotAsset& kid = m_Kid;
    EXPECT_EQ(kid.GetSnapshotId(), m_Kid.GetId());
    EXPECT_EQ(kid.GetSnapshotTreeParent(), static_cast<ISnapshotAsset*>(&m_Root));
    EXPECT_EQ(kid.GetSnapshotTimeParent(), static_cast<ISnapshotAsset*>(&m_Root));
    EXPECT_EQ(static_cast<const ISnapshotAsset&>(m_Root).GetSnapshotTimeContext(), m_Root.GetTimeContext());
    EXPECT_EQ(kid.GetSnapshotGraphParent(), nullptr);
    EXPECT_EQ(kid.GetSnapshotTypeCode(), kTypeGroup);

    // The count is the highest state index plus one, so the hole at slide 1 is counted but reading
    // it fails, as it does for 3 and -1.
    ASSERT_EQ(kid.GetSnapshotSlideCount(), 3);
    CSnapshotSlideEntry entry;
    EXPECT_FALSE(kid.GetSnapshotSlide(1, entry));
    EXPECT_FALSE(kid.GetSnapshotSlide(3, entry));
    EXPECT_FALSE(kid.GetSnapshotSlide(-1, entry));
    CVAssetSlideState* state = Node(m_Kid).GetSlide(2);
    state->ClearPresent();
    state->SetKeepWhenAbsent(false);
    ASSERT_TRUE(kid.GetSnapshotSlide(2, entry));
    EXPECT_EQ(entry.slideNumber, 2);
    EXPECT_FALSE(entry.present);
    EXPECT_FALSE(entry.keepWhenAbsent);
    EXPECT_EQ(entry.memento, state->GetMementoHandle().Get());
}

// The context's rules over real slide states: with the root's slide 2 taken,
// the kid is in while its state there is present.
TEST_F(VAssetSnapshotTest, SlideStatesDecideWhatASnapshotTakes)
{
    CCFSnapshotContext context(nullptr, nullptr, 1, 0, m_Root.GetId(), 2);
    EXPECT_EQ(context.MatchRootIndex(m_Kid), 2);
    EXPECT_TRUE(context.ShouldInclude(m_Kid));
    Node(m_Kid).GetSlide(2)->ClearPresent();
    EXPECT_FALSE(context.ShouldInclude(m_Kid));

    CMemento* base = nullptr;
    CMemento* slide = nullptr;
    // With slide 2 absent the call still succeeds: base comes from slide 0, and slide stays null
    // until the state is present again.
    EXPECT_TRUE(SelectSlideMementos(m_Kid, base, slide));
    EXPECT_EQ(base, Node(m_Kid).GetSlide(0)->GetMementoHandle().Get());
    EXPECT_EQ(slide, nullptr);
    Node(m_Kid).GetSlide(2)->SetPresent();
    EXPECT_TRUE(SelectSlideMementos(m_Kid, base, slide));
    EXPECT_EQ(slide, Node(m_Kid).GetSlide(2)->GetMementoHandle().Get());
}

}  // namespace

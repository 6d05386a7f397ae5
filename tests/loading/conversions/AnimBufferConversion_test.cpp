/*
 * Tests the trip of animation keys from a stored buffer node to an animation track and back to a
 * new node. The keys go in out of time order, and the test follows their order, links, values and
 * eases through both conversions.
 */
#include "loading/conversions/AnimBufferConversion.h"

#include <gtest/gtest.h>

#include "components/ComponentDoubles.h"
#include "components/animation/BezierAnimator.h"
#include "components/animation/BezierKey.h"

namespace {

CNullHost g_Host;

TEST(AnimBufferConversionTest, KeysLoadInTimeOrderAndSaveSortedWithTheirEases)
{
    CCFAnimBufferNode stored;
    stored.AllocKeys(3);
    const CCFAnimKey keys[] = {
        {300, 3.0f, 10, 20, 0, 0, 0}, {100, 1.0f, 100, 100, 0, 0, 1}, {200, 2.0f, 50, 0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        *stored.GetKey(i) = keys[i];

    std::unique_ptr<CAnimationTrack> track = CFToAnimationTrack(stored, &g_Host);
    CBezierAnimator* animator = track->GetAnimator();
    ASSERT_EQ(animator->GetKeyCount(), 3);
    std::vector<int32_t> times;
    for (auto key = animator->Begin(); key != animator->End(); ++key)
        times.push_back(key->GetTime());
    EXPECT_EQ(times, (std::vector<int32_t>{100, 200, 300}));
    auto first = animator->Begin();
    // The key at time 100 was stored second, with 1 in its last field; the flag has to move with
    // its key when the keys are put in order.
    EXPECT_TRUE(first->IsFromCurrent());
    EXPECT_EQ(first->GetNext()->GetTime(), 200) << "linked to its neighbour";
    EXPECT_FALSE(first->GetNext()->IsFromCurrent());

    const std::unique_ptr<CCFAnimBufferNode> saved = CFAnimBufferNodeFromBuffer(*track);
    ASSERT_EQ(saved->GetKeyCount(), 3);
    // Indices into keys by rising time: 100 is at 1, 200 at 2 and 300 at 0.
    const int order[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        const CCFAnimKey& key = *saved->GetKey(i);
        const CCFAnimKey& expected = keys[order[i]];
        EXPECT_EQ(key.time, expected.time);
        EXPECT_EQ(key.value, expected.value);
        EXPECT_EQ(key.easeIn, expected.easeIn);
        EXPECT_EQ(key.easeOut, expected.easeOut);
        EXPECT_EQ(key.fromCurrent, expected.fromCurrent);
    }
    EXPECT_NE(saved->GetKey(0)->control1, -1.0f) << "control values come from the eases";
}

}  // namespace

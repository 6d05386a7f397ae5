/*
 * Adds samples to a ring of 100 slots and compares its average, maximum and minimum with worked
 * figures. Slots not yet filled take part in all three as zeros.
 */
#include "playback/controller/StatisticsRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct RingCase {
    const char* name;
    std::vector<int32_t> samples;
    int32_t average;
    int32_t maximum;
    int32_t minimum;
};

class StatisticsRingFigures : public ::testing::TestWithParam<RingCase> {};

TEST_P(StatisticsRingFigures, CountEverySlotFilledOrNot)
{
    CStatisticsRing ring;
    for (int32_t sample : GetParam().samples)
        ring.Add(sample);
    EXPECT_EQ(ring.GetAverage(), GetParam().average);
    EXPECT_EQ(ring.GetMaximum(), GetParam().maximum);
    EXPECT_EQ(ring.GetMinimum(), GetParam().minimum);
}

// The tail goes in after the repeated values, so with a count of 100 it is what wraps around.
std::vector<int32_t> Repeated(int32_t value, size_t count, std::vector<int32_t> tail = {})
{
    std::vector<int32_t> samples(count, value);
    samples.insert(samples.end(), tail.begin(), tail.end());
    return samples;
}

// A single -500 averages -500 / 100 = -5, and its maximum is 0 from the empty slots. After the
// wrap 99 sevens and 1007 remain: 693 + 1007 = 1700, an average of 17.
INSTANTIATE_TEST_SUITE_P(Cases, StatisticsRingFigures,
                         ::testing::Values(
                             // Empty slots are zero samples: one frame of 12 ms averages 120 us.
                             RingCase{"OneSample", {12000}, 120, 12000, 0},
                             RingCase{"NegativeSample", {-500}, -5, 0, -500},
                             // The 101st sample overwrites the first.
                             RingCase{"Wrapped", Repeated(7, 100, {1007}), 17, 1007, 7},
                             // A sum past the int32 range averages right.
                             RingCase{"LargeSamples", Repeated(INT32_MAX, 100), INT32_MAX, INT32_MAX, INT32_MAX}),
                         [](const auto& info) { return info.param.name; });

}  // namespace

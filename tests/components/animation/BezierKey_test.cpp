#include "components/animation/BezierKey.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Two keys linked by hand: (0 ms, 0) and (1000 ms, 10) with the given eases.
struct CSegment {
    CSegment(int32_t ease, float endValue = 10.0f)
    {
        first.SetTime(0);
        second.SetTime(1000);
        second.SetValue(endValue, false);
        first.SetEaseOut(ease);
        second.SetEaseIn(ease);
        first.SetNext(&second);
        second.SetPrevious(&first);
        second.SetNext(nullptr);
    }
    CBezierKey first;
    CBezierKey second;
};

TEST(BezierKey, EasesShapeTheSegmentBetweenExactEndValues)
{
    struct Row {
        int32_t ease;
        int32_t time;
        float expected;
    };
    const Row rows[] = {
        // Ease 0: controls on the line at the thirds, so the value is linear.
        {0, 0, 0.0f},
        {0, 250, 2.5f},
        {0, 500, 5.0f},
        {0, 1000, 10.0f},
        // Ease 100: controls equal to the key values, zero slope at both ends.
        {100, 250, 1.5625f},
        {100, 500, 5.0f},
        {100, 750, 8.4375f},
        // Times outside the segment are not clamped.
        {0, 2000, 20.0f},
    };
    for (const Row& row : rows) {
        CSegment segment(row.ease);
        EXPECT_NEAR(segment.first.Evaluate(row.time), row.expected, 1e-5) << row.ease << " at " << row.time;
    }
    // The end values are exact whatever the controls.
    CSegment overshoot(250);
    EXPECT_EQ(overshoot.first.Evaluate(0), 0.0f);
    EXPECT_EQ(overshoot.first.Evaluate(1000), 10.0f);
}

TEST(BezierKey, ControlValuesFollowNeighboursAndEasesWithoutClamping)
{
    CSegment segment(0);
    EXPECT_NEAR(segment.first.GetOutControl(), 10.0f / 3, 1e-5);
    EXPECT_NEAR(segment.second.GetInControl(), 20.0f / 3, 1e-5);
    // Without a neighbour on a side, that control is the key's own value.
    EXPECT_EQ(segment.first.GetInControl(), 0.0f);
    EXPECT_EQ(segment.second.GetOutControl(), 10.0f);

    // An ease of 200 puts the control beyond the key's value: overshoot.
    segment.first.SetEaseOut(200);
    EXPECT_NEAR(segment.first.GetOutControl(), -10.0f / 3, 1e-5);
    // A new value with update recomputes the key's own controls only.
    segment.second.SetValue(40.0f, true);
    EXPECT_NEAR(segment.second.GetInControl(), 80.0f / 3, 1e-4);
    EXPECT_NEAR(segment.first.GetOutControl(), -10.0f / 3, 1e-5);
}

TEST(BezierKey, SegmentsWithoutLengthOrNextKeyGiveTheKeysValue)
{
    CBezierKey alone;
    alone.SetTime(1000);
    alone.SetValue(5.0f, true);
    for (int32_t time : {INT32_MIN, 0, 1000, INT32_MAX})
        EXPECT_EQ(alone.Evaluate(time), 5.0f);

    CSegment sameTime(50);
    sameTime.second.SetTime(0);
    EXPECT_EQ(sameTime.first.Evaluate(0), 0.0f);
    EXPECT_EQ(sameTime.first.Evaluate(-7), 0.0f);
}

TEST(BezierKey, ContainsIsInclusiveAndALastKeyHoldsOnlyItsTime)
{
    CSegment segment(0);
    EXPECT_TRUE(segment.first.Contains(0));
    EXPECT_TRUE(segment.first.Contains(1000));
    EXPECT_FALSE(segment.first.Contains(-1));
    EXPECT_FALSE(segment.first.Contains(1001));
    EXPECT_TRUE(segment.second.Contains(1000));
    EXPECT_FALSE(segment.second.Contains(999));
    EXPECT_TRUE(segment.first.HasSameTime(CSegment(5).first));
}

TEST(BezierKey, CopiesTakeTimeValueFlagAndEasesButNeverLinksOrControls)
{
    CSegment segment(30);
    segment.first.SetFromCurrent(true);
    segment.first.SetValue(2.0f, true);

    const CBezierKey copy(segment.first);
    EXPECT_EQ(copy.GetTime(), 0);
    EXPECT_EQ(copy.GetValue(), 2.0f);
    EXPECT_TRUE(copy.IsFromCurrent());
    EXPECT_EQ(copy.GetEaseIn(), 100);
    EXPECT_EQ(copy.GetEaseOut(), 30);
    EXPECT_EQ(copy.GetNext(), nullptr);
    EXPECT_EQ(copy.GetOutControl(), 0.0f);

    // CopyFrom keeps the target's links and control values.
    const float control = segment.second.GetInControl();
    segment.second.CopyFrom(copy);
    EXPECT_EQ(segment.second.GetTime(), 0);
    EXPECT_EQ(segment.second.GetEaseOut(), 30);
    EXPECT_EQ(segment.second.GetPrevious(), &segment.first);
    EXPECT_EQ(segment.second.GetInControl(), control);
}

TEST(BezierKey, ControlValuesToEaseInvertsTheControlRule)
{
    for (int32_t ease : {0, 25, 50, 100, 200, -40}) {
        CSegment segment(ease, 12.0f);
        int32_t easeOut = -1, easeIn = -1;
        ControlValuesToEase(segment.first.GetValue(), segment.first.GetOutControl(), segment.second.GetInControl(),
                            segment.second.GetValue(), easeOut, easeIn);
        // Truncation may lose one point to float rounding.
        EXPECT_NEAR(easeOut, ease, 1) << ease;
        EXPECT_NEAR(easeIn, ease, 1) << ease;
    }
    // Equal values have no slope to ease: 0 rather than a division by zero.
    int32_t easeOut = -1, easeIn = -1;
    ControlValuesToEase(3.0f, 3.0f, 3.0f, 3.0f, easeOut, easeIn);
    EXPECT_EQ(easeOut, 0);
    EXPECT_EQ(easeIn, 0);
    // Values that give no number become the truncation's out-of-range value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ControlValuesToEase(0.0f, nan, 1.0f, 3.0f, easeOut, easeIn);
    EXPECT_EQ(easeOut, INT32_MIN);
    ControlValuesToEase(0.0f, 1.0f, 2.0f, std::numeric_limits<float>::infinity(), easeOut, easeIn);
    EXPECT_EQ(easeIn, INT32_MIN);
}

TEST(BezierKey, NonFiniteValuesAndExtremeTimesEvaluateWithoutFault)
{
    const float inf = std::numeric_limits<float>::infinity();
    CSegment segment(INT32_MAX, inf);
    segment.first.SetTime(INT32_MIN);
    segment.second.SetTime(INT32_MAX);
    segment.first.SetEaseOut(INT32_MIN);
    for (int32_t time : {INT32_MIN, -1, 0, INT32_MAX})
        segment.first.Evaluate(time);  // any float, no fault
    EXPECT_TRUE(std::isnan(segment.first.Evaluate(0)));
}

}  // namespace

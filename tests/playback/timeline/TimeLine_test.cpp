/*
 * Checks the arithmetic that turns a presentation time into a clock's own time, in two layers. The
 * first runs a table of ranges through TimeRange::Apply, which wraps, reflects or clamps a single
 * time. The second drives BoundedTimeLine, which adds a base, a rate, pausing and wrap listeners.
 * Its results depend on the calls made before, since an Evaluate may move the base that the next
 * one counts from.
 */
#include "playback/timeline/TimeLine.h"

#include <gtest/gtest.h>

namespace {

struct RangeCase {
    const char* what;
    int32_t min, max, mode;
    bool repeat;
    int32_t in, out;
    bool wrapped, reflected;
};

// Some results worked out: 7000 % 3000 leaves 1000, and the minimum of 1000 on top gives 2000. In
// ping-pong, 1300 is 300 past the end and reads 1000 - 300 = 700, while 2100 is 100 past the full
// way there and back and wraps to 100.
const RangeCase kRangeCases[] = {
    {"wrap loops past the end", 0, 1000, TimeRange::kModeWrap, true, 1040, 40, true, false},
    {"wrap with a start above 0", 1000, 3000, TimeRange::kModeWrap, true, 7000, 2000, true, false},
    {"wrap without repeat clamps", 0, 1000, TimeRange::kModeWrap, false, 5000, 1000, false, false},
    {"below min reads min", 500, 1000, TimeRange::kModeWrap, false, 20, 500, false, false},
    {"ping-pong at the end reflects", 0, 1000, TimeRange::kModePingPong, true, 1000, 1000, false, true},
    {"ping-pong on the way back", 0, 1000, TimeRange::kModePingPong, true, 1300, 700, false, false},
    {"ping-pong past the way back wraps", 0, 1000, TimeRange::kModePingPong, true, 2100, 100, true, false},
    {"ping-pong once stays at min", 0, 1000, TimeRange::kModePingPong, false, 2100, 0, false, false},
    {"empty range pins min", 0, 0, TimeRange::kModeWrap, true, 400, 0, false, false},
    {"range ending at 0 pins min", -5, 0, TimeRange::kModeWrap, true, 2147483647, -5, false, false},
    {"negative end pins min", -50, -10, TimeRange::kModePingPong, true, 7, -50, false, false},
    {"unknown mode reads 0", 0, 1000, 7, true, 300, 0, false, false},
    {"largest times stay in 32 bits", -2147483647 - 1, 2147483647, TimeRange::kModePingPong, true, 2147483647,
     2147483647, false, true},
};

}  // namespace

TEST(TimeRangeTest, AppliesEachMode)
{
    for (const RangeCase& c : kRangeCases) {
        TimeRange range;
        range.min = c.min;
        range.max = c.max;
        range.mode = c.mode;
        range.repeat = c.repeat;
        // Apply changes the time in place and reports a reflection through its second argument, so
        // both start afresh for each case.
        int32_t time = c.in;
        bool reflected = false;
        const bool wrapped = range.Apply(time, reflected);
        EXPECT_EQ(time, c.out) << c.what;
        EXPECT_EQ(wrapped, c.wrapped) << c.what;
        EXPECT_EQ(reflected, c.reflected) << c.what;
    }
}

namespace {

class CWrapCounter : public ITimeWrapListener {
public:
    void OnTimeWrapped(int32_t time) override { m_Times.push_back(time); }
    std::vector<int32_t> m_Times;
};

BoundedTimeLine& Looping(BoundedTimeLine& line, int32_t min, int32_t max, int32_t mode = TimeRange::kModeWrap)
{
    line.GetRange().min = min;
    line.GetRange().max = max;
    line.GetRange().mode = mode;
    line.GetRange().repeat = true;
    return line;
}

}  // namespace

TEST(TimeLineTest, WrapRebasesSoTheNextMillisecondFollows)
{
    BoundedTimeLine line;
    Looping(line, 0, 1000);
    CWrapCounter counter;
    line.AddWrapListener(&counter);
    line.AddWrapListener(&counter);  // listed once
    bool wrapped = false, reflected = false;
    EXPECT_EQ(line.Evaluate(1040, wrapped, reflected), 40);
    EXPECT_TRUE(wrapped);
    // The wrap moved the base to 1000, so 1041 counts as 41 and does not wrap a second time.
    EXPECT_EQ(line.Evaluate(1041, wrapped, reflected), 41);
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(counter.m_Times, std::vector<int32_t>{40});
    line.RemoveWrapListener(&counter);
    line.Evaluate(5000);
    EXPECT_EQ(counter.m_Times.size(), 1u);
}

TEST(TimeLineTest, NegativeRateCountsDownFromTheEnd)
{
    BoundedTimeLine line;
    line.GetRange().max = 1000;
    line.SetRate(-1.0f);
    EXPECT_EQ(line.Evaluate(0), 1000);
    EXPECT_EQ(line.Evaluate(250), 750);
}

TEST(TimeLineTest, PauseHoldsTheTimeAndResumeContinuesFromIt)
{
    BoundedTimeLine line;
    EXPECT_EQ(line.Evaluate(400), 400);
    line.Pause();
    EXPECT_EQ(line.Evaluate(5400), 400);
    // Resuming sets the base anew, so the 5000 ms spent paused are left out: 400 + (5500 - 5400) =
    // 500.
    line.Resume(5400);
    EXPECT_FALSE(line.IsPaused());
    EXPECT_EQ(line.Evaluate(5500), 500);
}

TEST(TimeLineTest, ScaledRateAndSeek)
{
    BoundedTimeLine line;
    line.SetRate(2.0f);
    line.Seek(100, 1000);
    // From 100 at clock time 1000, 10 ms at rate 2 add 20.
    EXPECT_EQ(line.Evaluate(1010), 120);
}

TEST(TimeLineTest, ClockGoingBackPinsAtZero)
{
    BoundedTimeLine line;
    line.Seek(0, 1000);
    // The plain difference would be -100. The time is held at 0 and the base moves back to 900, so
    // counting goes on from there.
    EXPECT_EQ(line.Evaluate(900), 0);
    EXPECT_EQ(line.GetBase(), 900);
    EXPECT_EQ(line.Evaluate(910), 10);
}

TEST(TimeLineTest, PingPongResumesOnItsWayBack)
{
    BoundedTimeLine line;
    Looping(line, 0, 1000, TimeRange::kModePingPong);
    EXPECT_EQ(line.Evaluate(1000), 1000);
    EXPECT_FALSE(line.IsForward());
    EXPECT_EQ(line.Evaluate(1200), 800);
    line.Pause();
    line.Resume(3000);
    // The direction survives the pause: from 800, another 100 ms lead down to 700.
    EXPECT_EQ(line.Evaluate(3100), 700);
}

TEST(TimeLineTest, ExtremeClocksStayDefined)
{
    BoundedTimeLine line;
    line.GetRange().min = -5;
    line.GetRange().max = 0;
    line.GetRange().repeat = true;
    EXPECT_EQ(line.Evaluate(2147483647), -5);
    BoundedTimeLine fast;
    fast.SetRate(4.0f);
    fast.Seek(0, 0);
    EXPECT_EQ(fast.Evaluate(2147483647), 0);  // the scaled clock leaves 32 bits: pinned
    EXPECT_EQ(fast.Evaluate(-2147483647 - 1), 0);
}

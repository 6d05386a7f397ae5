/*
 * Drives the playback clock from a hand-moved time source, so results are exact. Positions are in
 * units of 100 ns: 250 ms adds 2500000. Elapsed time counts only while started, and is scaled by
 * the rate.
 */
#include "platform/ffmpeg/VideoReferenceClock.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoReferenceClock, RunsWithItsTimeSourceAtItsRateAndStandsStillWhenPaused)
{
    CManualTimeSource time;
    CVideoReferenceClock clock(time);
    clock.SetPosition(5000000);
    time.AdvanceMilliseconds(700);
    EXPECT_EQ(clock.Now(), 5000000);
    EXPECT_EQ(clock.MillisecondsUntil(6000000), -1);

    clock.Start();
    time.AdvanceMilliseconds(250);
    EXPECT_EQ(clock.Now(), 7500000);
    EXPECT_EQ(clock.MillisecondsUntil(7500000), 0);
    EXPECT_EQ(clock.MillisecondsUntil(7500001), 1);  // rounded up
    EXPECT_EQ(clock.MillisecondsUntil(8000000), 50);

    EXPECT_TRUE(clock.SetRate(2.0));
    time.AdvanceMilliseconds(100);
    EXPECT_EQ(clock.Now(), 9500000);
    // 1000000 units remain, 100 ms at rate 1 and so 50 ms at rate 2.
    EXPECT_EQ(clock.MillisecondsUntil(10500000), 50);
    EXPECT_FALSE(clock.SetRate(0.0));
    EXPECT_FALSE(clock.SetRate(-1.0));
    EXPECT_EQ(clock.GetRate(), 2.0);

    clock.Pause();
    time.AdvanceMilliseconds(1000);
    EXPECT_EQ(clock.Now(), 9500000);
    clock.Start();
    time.AdvanceMilliseconds(1);
    EXPECT_EQ(clock.Now(), 9520000);
}

TEST(VideoReferenceClock, HoursOfNanosecondTicksStayInRange)
{
    CManualTimeSource time(1000000000);
    CVideoReferenceClock clock(time);
    clock.Start();
    // Multiplying these 3.6e13 ticks by 10000000 before dividing would give 3.6e20, past int64_t's
    // 9.2e18.
    time.AdvanceTicks(int64_t{36000} * 1000000000);  // ten hours
    EXPECT_EQ(clock.Now(), int64_t{36000} * 10000000);
}

}  // namespace

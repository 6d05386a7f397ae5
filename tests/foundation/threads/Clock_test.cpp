/*
 * Drives the timer and the pausable clock from a manual time source, so each expected value is
 * exact and no test sleeps. The clock gives two readings: the ordinary one obeys pauses and a
 * fixed time, while the raw one follows the timer beneath. The tests step through Start, Pause,
 * Resume, Reset and StopTimer to show which of the two each call affects.
 */
#include <gtest/gtest.h>

#include "foundation/threads/PausableClock.h"
#include "foundation/threads/Timer.h"

namespace {

TEST(Timer, RunsStopsAndRestartsFromZero)
{
    CManualTimeSource time;
    CTimer timer(time);
    time.AdvanceMicroseconds(500);
    EXPECT_EQ(timer.GetElapsedMicroseconds(), 0);

    timer.Start();
    time.AdvanceMicroseconds(1500);
    timer.Start();  // already running: keeps its start
    time.AdvanceMicroseconds(1000);
    EXPECT_EQ(timer.GetElapsedMicroseconds(), 2500);
    // Milliseconds are cut, not rounded: 2500 microseconds give 2.
    EXPECT_EQ(timer.GetElapsedMilliseconds(), 2);

    timer.Stop();
    time.AdvanceMicroseconds(7000);
    // A second Stop must not move the end of the run, or the 7000 would be counted.
    timer.Stop();
    EXPECT_EQ(timer.GetElapsedMicroseconds(), 2500);

    timer.Start();  // the earlier run is not added
    time.AdvanceMicroseconds(300);
    EXPECT_EQ(timer.GetElapsedMicroseconds(), 300);

    timer.Restart();
    time.AdvanceMicroseconds(40);
    EXPECT_EQ(timer.GetElapsedMicroseconds(), 40);
}

TEST(Timer, ConvertsTicksWithoutOverflow)
{
    // A nanosecond counter running for 30 days: ticks x 10^6 exceeds 64 bits.
    CManualTimeSource time(1000000000);
    CTimer timer(time);
    timer.Start();
    // About 2.6 * 10^15 ticks times 10^6 is far above the 64-bit limit of about 9.2 * 10^18. The
    // extra 999 ns are less than a microsecond and must be cut off.
    const int64_t thirtyDaysNs = int64_t{30} * 24 * 3600 * 1000000000 + 999;
    time.AdvanceTicks(thirtyDaysNs);
    EXPECT_EQ(timer.GetElapsedMicroseconds(), thirtyDaysNs / 1000);

    CManualTimeSource odd(3);  // the division truncates: 2 ticks of 1/3 s
    CTimer coarse(odd);
    coarse.Start();
    odd.AdvanceTicks(2);
    EXPECT_EQ(coarse.GetElapsedMicroseconds(), 666666);
}

TEST(PausableClock, PauseFreezesAndResumeContinuesFromThePausedValue)
{
    CManualTimeSource time;
    CPausableClock clock(false, time);
    time.AdvanceMilliseconds(5000);
    clock.Pause();
    time.AdvanceMilliseconds(2000);
    clock.Pause();  // a second pause keeps the first value
    time.AdvanceMilliseconds(1000);
    EXPECT_EQ(clock.GetTimeMs(), 5000);
    EXPECT_EQ(clock.GetTimeUs(), 5000000);
    EXPECT_EQ(clock.GetRawTimeMs(), 8000);

    // Resuming sets the raw time back to the paused value too: the 3000 ms spent paused are
    // dropped from 8000, and 500 more give 5500.
    clock.Resume();
    time.AdvanceMilliseconds(500);
    EXPECT_EQ(clock.GetTimeMs(), 5500);
    EXPECT_EQ(clock.GetTimeUs(), 5500000);
    EXPECT_EQ(clock.GetRawTimeMs(), 5500);

    clock.Resume();  // not paused: nothing changes
    EXPECT_EQ(clock.GetTimeMs(), 5500);
}

TEST(PausableClock, FixedTimeOverridesReadingsButNotRawOnes)
{
    CManualTimeSource time;
    CPausableClock clock(false, time);
    time.AdvanceMilliseconds(100);
    clock.SetFixedTime(7);
    time.AdvanceMilliseconds(100);
    EXPECT_EQ(clock.GetTimeMs(), 7);
    EXPECT_EQ(clock.GetTimeUs(), 7000);
    EXPECT_EQ(clock.GetRawTimeMs(), 200);

    // A pause freezes the fixed value; after a resume and Start the clock continues from it.
    clock.Pause();
    clock.Resume();
    time.AdvanceMilliseconds(10);
    EXPECT_EQ(clock.GetTimeMs(), 7);
    clock.Start();
    EXPECT_FALSE(clock.IsFixed());
    time.AdvanceMilliseconds(20);
    // The time beneath the fixed value ran on from 7 after the resume: 7 + 10 + 20 = 37.
    EXPECT_EQ(clock.GetTimeMs(), 37);
}

TEST(PausableClock, StartPausedResetAndStopTimer)
{
    CManualTimeSource time;
    CPausableClock clock(true, time);
    time.AdvanceMilliseconds(400);
    // A clock made paused does not run its timer either, so the raw time also stays 0 until Start.
    EXPECT_EQ(clock.GetTimeMs(), 0);
    EXPECT_EQ(clock.GetRawTimeUs(), 0);
    clock.Start();
    time.AdvanceMilliseconds(25);
    EXPECT_EQ(clock.GetTimeMs(), 25);

    clock.StopTimer();
    time.AdvanceMilliseconds(50);
    // StopTimer holds the raw time at 25 although 50 ms more have passed.
    EXPECT_EQ(clock.GetRawTimeMs(), 25);
    clock.Start();  // the timer starts again from zero
    time.AdvanceMilliseconds(5);
    EXPECT_EQ(clock.GetRawTimeMs(), 5);

    clock.SetFixedTime(99);
    clock.Pause();
    clock.Reset();  // zero again, still paused, fixed time dropped
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTimeMs(), 0);
    time.AdvanceMilliseconds(12);
    // Reset restarts the timer even while paused, so the raw time moves on as the ordinary one
    // stays 0.
    EXPECT_EQ(clock.GetRawTimeMs(), 12);
}

TEST(PausableClock, MillisecondsWrapAt32Bits)
{
    CManualTimeSource time;
    CPausableClock clock(false, time);
    // 2^31 is one more than a signed 32-bit value holds, so the milliseconds wrap to INT32_MIN.
    // The microseconds are 64-bit and stay right.
    time.AdvanceMilliseconds(int64_t{1} << 31);
    EXPECT_EQ(clock.GetTimeMs(), INT32_MIN);
    EXPECT_EQ(clock.GetTimeUs(), (int64_t{1} << 31) * 1000);
}

}  // namespace

/*
 * Checks the report built from the times of two frames, and the lookup of those times in a frame
 * record's history. The lookup gives a wall-clock and a thread time for a frame number, and the
 * formatter subtracts the start pair from the end pair. A frame without a record comes back with
 * zero times, which the formatter reports as an error text instead of figures.
 */
#include "shell/measure/FrameDataReport.h"

#include <gtest/gtest.h>

namespace {

CSpeedometerSettings Settings(int32_t start, int32_t end, int32_t frameTime, float expected)
{
    CSpeedometerSettings settings;
    settings.startFrame = start;
    settings.endFrame = end;
    settings.frameTimeMs = frameTime;
    settings.referenceTime = expected;
    return settings;
}

TEST(FrameDataReportTest, TheFiguresCountFramesThreadAndRealSeconds)
{
    struct Case {
        float expected;
        const char* text;
    };
    // Efficiency is the expected time over the real one: 10 s / 2 s gives 500%, 1 s / 2 s gives
    // 50%. An expected time of zero or less leaves the line out.
    const Case cases[] = {
        {0.0f, "100 Frames (100-200) with 20ms frame time.\nThread: 1.50 sec\nReal:  2.00 sec (50.0 FPS)"},
        {-1.0f, "100 Frames (100-200) with 20ms frame time.\nThread: 1.50 sec\nReal:  2.00 sec (50.0 FPS)"},
        {10.0f,
         "100 Frames (100-200) with 20ms frame time.\nThread: 1.50 sec\nReal:  2.00 sec (50.0 FPS)"
         "\nEfficiency: 500%"},
        {1.0f,
         "100 Frames (100-200) with 20ms frame time.\nThread: 1.50 sec\nReal:  2.00 sec (50.0 FPS)"
         "\nEfficiency: 50%"},
    };
    for (const Case& c : cases) {
        bool found = false;
        // Each pair is wall clock, then thread time, in microseconds. The differences are 2000000
        // and 1500000, so 100 frames in 2.00 s make 50.0 FPS.
        const CString text =
            FormatFrameDataReport(Settings(100, 200, 20, c.expected), {5000000, 1000000}, {7000000, 2500000}, found);
        EXPECT_TRUE(found);
        EXPECT_EQ(text.ToUtf8(), c.text);
    }
}

TEST(FrameDataReportTest, AMissingRecordGivesTheErrorText)
{
    // Starts as true, so the check below proves that the call itself clears it.
    bool found = true;
    EXPECT_EQ(FormatFrameDataReport(Settings(1, 2, 20, 0), {}, {}, found).ToUtf8(),
              "Frame data error:\nStart frame data not found.\nEnd frame data not found.\n");
    EXPECT_FALSE(found);
    // A nonzero wall clock is enough for a frame to count as found, even with a thread time of 0.
    EXPECT_EQ(FormatFrameDataReport(Settings(1, 2, 20, 0), {5, 0}, {}, found).ToUtf8(),
              "Frame data error:\nEnd frame data not found.\n");
}

TEST(FrameDataReportTest, StoredBlocksGiveTheirWallClockAndThreadTimes)
{
    CFrameRecord record;
    record.SetKeepHistory(true);
    // The 64-bit times cross the 32-bit boundary.
    record.Tick(0x100000005LL, 7, 1);
    record.Tick(0x100000009LL, 9, 1);
    const CFrameTimes first = FrameTimesOf(record.GetHistory(), 1);
    EXPECT_EQ(first.wallClock, 0x100000005LL);
    EXPECT_EQ(first.thread, 0x100000007LL);
    // Frame 5 was never ticked.
    const CFrameTimes missing = FrameTimesOf(record.GetHistory(), 5);
    EXPECT_EQ(missing.wallClock, 0);
    EXPECT_TRUE(record.GetHistory().count(5) == 0);  // a lookup adds nothing
}

}  // namespace

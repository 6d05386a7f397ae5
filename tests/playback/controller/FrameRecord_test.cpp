/*
 * Fills words of the current frame's block, calls Tick and checks where they went. Tick moves the
 * finished block to the previous one, feeds its frame time to the ring and begins the next block,
 * in which some words carry over and others restart at zero. With history on, the finished block
 * is also kept under its frame number.
 */
#include "playback/controller/FrameRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameRecord, TickKeepsTheFinishedBlockAndStartsTheNext)
{
    CFrameRecord record;
    record.SetWord(1, 11);
    record.SetWord(26, 26);
    record.SetWord(CFrameRecord::kFrameTime, 12000);
    record.SetWord(CFrameRecord::kQueueLength, 4);
    record.SetWord(CFrameRecord::kFirstPhaseTime, 9);

    // The start time is split into 32-bit halves: 0x123456789AB gives 0x456789AB as the low word
    // and 0x123 as the high one.
    record.Tick(0x123456789ABLL, 5, 6);

    EXPECT_EQ(record.GetWord(CFrameRecord::kFrameNumber), 1);
    EXPECT_EQ(record.GetWord(1), 11);
    EXPECT_EQ(record.GetWord(26), 26);
    EXPECT_EQ(static_cast<uint32_t>(record.GetWord(CFrameRecord::kStartTimeLow)), 0x456789ABu);
    EXPECT_EQ(record.GetWord(CFrameRecord::kStartTimeHigh), 0x123);
    EXPECT_EQ(record.GetWord(CFrameRecord::kTickValueA), 5);
    EXPECT_EQ(record.GetWord(CFrameRecord::kTickValueB), 6);
    for (int32_t word : {CFrameRecord::kFrameTime, CFrameRecord::kQueueLength, CFrameRecord::kFirstPhaseTime})
        EXPECT_EQ(record.GetWord(word), 0) << "word " << word;

    EXPECT_EQ(record.GetPreviousWord(CFrameRecord::kFrameNumber), 0);
    EXPECT_EQ(record.GetPreviousWord(CFrameRecord::kFrameTime), 12000);
    EXPECT_EQ(record.GetPreviousWord(CFrameRecord::kQueueLength), 4);
    // One sample of 12000 over 100 slots.
    EXPECT_EQ(record.GetFrameTimes().GetAverage(), 120);
    EXPECT_TRUE(record.GetHistory().empty());
}

TEST(FrameRecord, HistoryKeepsFinishedBlocksByFrameNumberWhileAskedFor)
{
    CFrameRecord record;
    record.Tick(0, 0, 0);  // frame 1 begins
    record.SetKeepHistory(true);
    record.SetWord(CFrameRecord::kFrameTime, 100);
    record.Tick(0, 0, 0);  // frame 1 is kept
    record.SetWord(CFrameRecord::kFrameTime, 200);
    record.Tick(0, 0, 0);  // frame 2 is kept
    // Turned off before frame 3 ends, so its block is not added, while the two kept earlier stay.
    record.SetKeepHistory(false);
    record.Tick(0, 0, 0);

    ASSERT_EQ(record.GetHistory().size(), 2u);
    EXPECT_EQ(record.GetHistory().at(1)[CFrameRecord::kFrameTime], 100);
    EXPECT_EQ(record.GetHistory().at(2)[CFrameRecord::kFrameTime], 200);
}

}  // namespace

/*
 * Checks a bounded event queue from both ends: posts from one side, and waits or takes with a time
 * limit from the other.
 */
#include "media/video/VideoGraphEvents.h"

#include <gtest/gtest.h>

#include <thread>

#include "media/video/VideoGraph.h"

namespace {

TEST(VideoGraphEvents, TheHandleStaysSignalledWhileEventsWaitAndTheOldestGoFirst)
{
    CVideoGraphEvents events;
    CVideoGraphEvent event;
    EXPECT_FALSE(events.WaitForEvent(0));
    // With no time to wait, an empty queue answers kVideoAbort.
    EXPECT_EQ(events.GetEvent(event, 0), kVideoAbort);

    // Codes start at 1 and run two past the limit, so 1 and 2 are pushed out.
    for (int32_t code = 1; code <= static_cast<int32_t>(CVideoGraphEvents::kMaxQueued) + 2; ++code)
        events.Post(code);
    EXPECT_EQ(events.GetCount(), CVideoGraphEvents::kMaxQueued);
    EXPECT_TRUE(events.WaitForEvent(0));
    ASSERT_EQ(events.GetEvent(event, 0), kVideoOk);
    EXPECT_EQ(event.code, 3);  // the two oldest were dropped
    EXPECT_TRUE(events.WaitForEvent(0));
}

TEST(VideoGraphEvents, APostReleasesAWaitingTaker)
{
    CVideoGraphEvents events;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        events.Post(kVideoEventComplete, 5, 6);
    });
    CVideoGraphEvent event;
    // A limit of -1 waits until the post arrives.
    EXPECT_EQ(events.GetEvent(event, -1), kVideoOk);
    poster.join();
    EXPECT_EQ(event.code, kVideoEventComplete);
    EXPECT_EQ(event.param1, 5);
    EXPECT_EQ(event.param2, 6);
}

}  // namespace

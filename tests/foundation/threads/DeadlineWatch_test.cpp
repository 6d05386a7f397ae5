#include "foundation/threads/DeadlineWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// A call runs once its time has passed, in time order; one disarmed first
// never runs, and a disarm after the call is nothing.
TEST(DeadlineWatch, ArmedCallsRunInTimeOrderUnlessDisarmedFirst)
{
    CDeadlineWatch watch(CString(u"WatchTest"));
    std::atomic<int> order{0};
    std::atomic<int> late{0};
    std::atomic<int> soon{0};
    std::atomic<bool> disarmedRan{false};
    const uint64_t lateKey = watch.Arm(60ms, [&] { late = ++order; });
    watch.Arm(10ms, [&] { soon = ++order; });
    const uint64_t disarmed = watch.Arm(30s, [&] { disarmedRan = true; });
    EXPECT_NE(disarmed, 0u);
    watch.Disarm(disarmed);
    ASSERT_TRUE(WaitUntil([&] { return late.load() != 0; }));
    EXPECT_EQ(soon.load(), 1);
    EXPECT_EQ(late.load(), 2);
    EXPECT_FALSE(disarmedRan.load());
    watch.Disarm(lateKey);
    EXPECT_EQ(watch.GetArmedCount(), 0u);
}

// A disarm while the call runs waits for it to end: after it, the call
// touches nothing of its owner's.
TEST(DeadlineWatch, ADisarmWaitsForTheCallUnderWay)
{
    CDeadlineWatch watch(CString(u"WatchTest"));
    std::atomic<bool> entered{false};
    std::atomic<bool> ended{false};
    const uint64_t key = watch.Arm(0ms, [&] {
        entered = true;
        std::this_thread::sleep_for(50ms);
        ended = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
    watch.Disarm(key);
    EXPECT_TRUE(ended.load());
}

}  // namespace

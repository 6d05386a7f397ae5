#include "media/video/AsyncCaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "foundation/RecordingLog.h"

namespace {

using namespace std::chrono_literals;

// A call that holds the worker until the test lets it go.
struct CGate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::function<void()> Blocker()
    {
        auto waitFor = opened;
        return [waitFor] { waitFor.wait(); };
    }
};

TEST(AsyncCallerTest, RunsCallsInOrderAndSurvivesOnesThatRaise)
{
    CAsyncCaller caller;
    std::vector<int> order;
    caller.Queue([&] { order.push_back(1); });
    caller.Queue([] { throw std::runtime_error("refused"); });
    caller.Queue(nullptr);
    caller.Queue([&] { order.push_back(2); });
    ASSERT_TRUE(caller.DrainQueue());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The queue empties as soon as the last call is taken; draining must also
// wait for that call to end.
TEST(AsyncCallerTest, DrainWaitsForTheCallStillRunning)
{
    CAsyncCaller caller;
    std::atomic<bool> done{false};
    caller.Queue([&] {
        std::this_thread::sleep_for(50ms);
        done.store(true);
    });
    while (caller.GetQueuedCount() != 0)
        std::this_thread::yield();
    ASSERT_TRUE(caller.DrainQueue());
    EXPECT_TRUE(done.load());
}

TEST(AsyncCallerTest, DestructionDeletesQueuedCallsUnrun)
{
    auto kept = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    {
        CAsyncCaller caller;
        // Holds the worker until the destruction has stopped the caller,
        // however late it starts; the worker keeps the caller alive meanwhile.
        caller.Queue([&caller] { EXPECT_TRUE(WaitUntil([&] { return caller.IsStopped(); })) << "the stop"; });
        for (int i = 0; i < 3; ++i)
            caller.Queue([kept, &ran] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(kept.use_count(), 1);  // the calls and their copies are gone
}

TEST(AsyncCallerTest, AWaitOnAHungCallGivesUpAndLogs)
{
    CScopedRecordingLog log;
    CGate gate;
    CAsyncCaller caller;
    caller.SetWaitLimitMs(30);
    caller.Queue(gate.Blocker());
    EXPECT_FALSE(caller.DrainQueue());
    bool logged = false;
    for (const CLoggedEntry& entry : log.GetEntries())
        logged = logged || entry.text.find(u"DrainQueue gave up") != std::u16string::npos;
    EXPECT_TRUE(logged);
    gate.open.set_value();
    caller.SetWaitLimitMs(CAsyncCaller::kDefaultWaitLimitMs);
    EXPECT_TRUE(caller.DrainQueue());
}

// Callers take no thread until their first call, then share their loads'
// video threads: many callers, each kept in its own order, on a few threads.
TEST(AsyncCallerTest, CallersShareTheVideoThreadsAndKeepTheirOwnOrder)
{
    auto loads = std::make_shared<CMediaLoads>();
    constexpr int kCallers = 40;
    constexpr int kCalls = 20;
    std::vector<std::unique_ptr<CAsyncCaller>> callers;
    std::vector<std::vector<int>> orders(kCallers);
    for (int i = 0; i < kCallers; ++i) {
        callers.push_back(std::make_unique<CAsyncCaller>());
        callers.back()->SetMediaLoads(loads);
    }
    EXPECT_EQ(loads->GetVideoPool().GetThreadCount(), 0u);
    for (int call = 0; call < kCalls; ++call)
        for (int i = 0; i < kCallers; ++i)
            callers[i]->Queue([&orders, i, call] { orders[i].push_back(call); });
    std::vector<int> expected(kCalls);
    for (int call = 0; call < kCalls; ++call)
        expected[call] = call;
    for (int i = 0; i < kCallers; ++i) {
        ASSERT_TRUE(callers[i]->DrainQueue());
        EXPECT_EQ(orders[i], expected) << "caller " << i;
    }
    EXPECT_GE(loads->GetVideoPool().GetThreadCount(), 1u);
    EXPECT_LE(loads->GetVideoPool().GetThreadCount(), CMediaLoads::kVideoThreads);
}

// A caller whose call hangs holds one thread: the others go on with theirs,
// and the hung caller's end leaves the queued rest unrun.
TEST(AsyncCallerTest, AHungCallerHoldsOneThreadAndTheOthersGoOn)
{
    auto loads = std::make_shared<CMediaLoads>(CMediaLoads::kHeldBytes, 1, 1, CMediaLoads::kStreamWindowBytes, 2);
    CGate gate;
    std::atomic<bool> ranAfter{false};
    std::thread opener;
    {
        CAsyncCaller hung;
        hung.SetMediaLoads(loads);
        hung.Queue(gate.Blocker());
        hung.Queue([&] { ranAfter.store(true); });
        CAsyncCaller other;
        other.SetMediaLoads(loads);
        for (int i = 0; i < 3; ++i) {
            int ran = 0;
            other.Queue([&] { ++ran; });
            ASSERT_TRUE(other.DrainQueue());
            EXPECT_EQ(ran, 1);
        }
        opener = std::thread([&] {
            std::this_thread::sleep_for(20ms);
            gate.open.set_value();
        });
    }
    opener.join();
    EXPECT_FALSE(ranAfter.load());
}

TEST(AsyncCallerTest, ACallQueuedAfterTheEndIsDropped)
{
    struct CStopped : CAsyncCaller {
        void Stop() { StopWorker(); }
    } caller;
    caller.Stop();
    bool ran = false;
    caller.Queue([&] { ran = true; });
    EXPECT_EQ(caller.GetQueuedCount(), 0);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(caller.IsStopped());
}

}  // namespace

#include "media/video/AsyncCaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "foundation/RecordingLog.h"
#include "foundation/threads/ReleaseElsewhere.h"
#include "foundation/threads/Thread.h"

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
    auto loads = CMediaLoads::Make();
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
    auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, CMediaLoads::kStreamWindowBytes, 2);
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

namespace {

// Runs the step on a thread of its own; false when it has not returned by
// the deadline. A step that never returns (a thread waiting for itself)
// would hang the test program, so it is then ended at once, failing.
bool ReturnsInTime(const std::function<void()>& step)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([step, done] {
        step();
        done->set_value();
    }).detach();
    if (returned.wait_for(kTestPatience) == std::future_status::ready)
        return true;
    ADD_FAILURE() << "the step never returned: the program is frozen";
    std::_Exit(1);
}

// A buffer the library keeps from one run to the next takes the next run's
// bundle while a call of the ended run still runs on the ended bundle's own
// thread; when that call ends, its caller lets go of the last reference to
// the ended bundle, on that thread and under the caller's lock. The bundle
// must end elsewhere: the caller goes on with its next calls at once, and
// the ended bundle's threads go.
class AsyncCallerEndedBundle : public testing::TestWithParam<bool> {};

TEST_P(AsyncCallerEndedBundle, TheCallThatLetsGoOfItsLastReferenceNeitherFreezesNorKeepsIt)
{
    const bool blocking = GetParam();
    CAsyncCaller caller;
    std::weak_ptr<CMediaLoads> ended;
    {
        auto loads = CMediaLoads::Make();
        ended = loads;
        caller.SetMediaLoads(loads);
    }
    CGate gate;
    std::atomic<bool> began{false};
    auto call = [&began, wait = gate.Blocker()] {
        began = true;
        wait();
    };
    if (blocking)
        caller.QueueMayBlock(call);
    else
        caller.Queue(call);
    ASSERT_TRUE(WaitUntil([&] { return began.load(); }));
    // The ended run's stop, queued behind; then the next run's bundle.
    std::atomic<int> ran{0};
    caller.Queue([&] { ++ran; });
    caller.SetMediaLoads(CMediaLoads::Make());
    gate.open.set_value();
    EXPECT_TRUE(ReturnsInTime([&] {
        caller.Queue([&] { ++ran; });
        EXPECT_TRUE(caller.DrainQueue());
    }));
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(WaitUntil([&] { return ended.expired(); })) << "the ended bundle let go";
    EXPECT_TRUE(WaitForEndsElsewhere(60000)) << "and ended";
}

INSTANTIATE_TEST_SUITE_P(BlockingOrPlain, AsyncCallerEndedBundle, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ACallThatMayBlock" : "APlainCall";
                         });

// A load no thread can be made for never runs: its owner hears the refusal,
// with the reason, in its turn, and the calls behind it go on.
TEST(AsyncCallerTest, ACallThatMayBlockAndHasNoThreadIsRefusedInItsTurn)
{
    auto loads = CMediaLoads::Make();
    CAsyncCaller caller;
    caller.SetMediaLoads(loads);
    std::vector<std::string> heard;
    std::atomic<bool> ranLoad{false};
    CThread::SetStartsRefused(true);
    caller.QueueMayBlock([&] { ranLoad = true; }, "http://server:80",
                         [&](const CString& reason) { heard.push_back(reason.GetNarrowText()); });
    // No thread for the players either: the next call, once threads can be
    // made, runs the refusal, then itself.
    CThread::SetStartsRefused(false);
    caller.Queue([&] { heard.push_back("after"); });
    ASSERT_TRUE(caller.DrainQueue());
    EXPECT_FALSE(ranLoad.load());
    EXPECT_EQ(heard, (std::vector<std::string>{"Thread.Start: start failed", "after"}));
    EXPECT_FALSE(caller.IsBlockingCallPending());
}

}  // namespace

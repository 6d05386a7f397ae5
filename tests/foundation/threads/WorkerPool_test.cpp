#include "foundation/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "StalledRead.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// A gate the jobs wait at until the test opens it.
class CGate {
public:
    void Wait()
    {
        std::unique_lock lock(m_Lock);
        ++m_Waiting;
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return m_Open; });
    }
    void Open()
    {
        std::lock_guard lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }
    bool WaitForWaiting(int count)
    {
        std::unique_lock lock(m_Lock);
        return m_Changed.wait_for(lock, 30s, [&] { return m_Waiting >= count; });
    }
    int Waiting()
    {
        std::lock_guard lock(m_Lock);
        return m_Waiting;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Waiting = 0;
    bool m_Open = false;
};

// Four hundred jobs that all block: four threads take four of them, the rest
// wait their turn, and every one runs once the first are let go.
TEST(WorkerPool, JobsPastItsThreadsWaitTheirTurnAndAllRun)
{
    CGate gate;
    std::atomic<int> ran{0};
    {
        CWorkerPool pool(4, CString(u"PoolTest"));
        for (int i = 0; i < 400; ++i)
            pool.Submit([&] {
                gate.Wait();
                ++ran;
            });
        ASSERT_TRUE(gate.WaitForWaiting(4));
        std::this_thread::sleep_for(100ms);  // room for a fifth, which must not come
        EXPECT_EQ(gate.Waiting(), 4);
        EXPECT_EQ(pool.GetThreadCount(), 4u);
        gate.Open();
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (ran < 400 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ran, 400);
}

// A queued job taken back never runs; one under way is waited for.
TEST(WorkerPool, CancelOrWaitTakesBackAQueuedJobAndWaitsForARunningOne)
{
    CGate gate;
    std::atomic<bool> runningDone{false};
    std::atomic<bool> queuedRan{false};
    {
        CWorkerPool pool(1, CString(u"PoolTest"));
        const uint64_t running = pool.Submit([&] {
            gate.Wait();
            runningDone = true;
        });
        const uint64_t queued = pool.Submit([&] { queuedRan = true; });
        ASSERT_TRUE(gate.WaitForWaiting(1));
        pool.CancelOrWait(queued);
        std::thread opener([&] {
            std::this_thread::sleep_for(50ms);
            gate.Open();
        });
        pool.CancelOrWait(running);
        EXPECT_TRUE(runningDone);
        opener.join();
        pool.CancelOrWait(running);  // ended: nothing to wait for
    }
    EXPECT_FALSE(queuedRan);
}

// Cancel takes back only a job not yet begun, and never waits.
TEST(WorkerPool, CancelTakesBackAQueuedJobAndLeavesARunningOne)
{
    CGate gate;
    std::atomic<bool> queuedRan{false};
    CWorkerPool pool(1, CString(u"PoolTest"));
    const uint64_t running = pool.Submit([&] { gate.Wait(); });
    const uint64_t queued = pool.Submit([&] { queuedRan = true; });
    ASSERT_TRUE(gate.WaitForWaiting(1));
    EXPECT_TRUE(pool.Cancel(queued));
    EXPECT_FALSE(pool.Cancel(queued));
    EXPECT_FALSE(pool.Cancel(running));
    gate.Open();
    pool.CancelOrWait(running);
    EXPECT_FALSE(queuedRan);
}

// A pool made all at once has every thread before its first job runs, and
// again after they ended idle. A thread ends only once it has waited idle
// for the whole idle time, so a count taken within that time of the submit
// must find every thread; one taken later (a busy machine held the test up)
// proves nothing, and the submit is made again once the threads have ended.
TEST(WorkerPool, AllAtOnceMakesEveryThreadWithTheFirstJob)
{
    constexpr int32_t kIdleMs = 20;
    CWorkerPool pool(3, CString(u"PoolTest"), kIdleMs, true);
    int counted = 0;  // the submits whose count came in time
    for (int round = 0; round < 500 && counted < 3; ++round) {
        ASSERT_TRUE(WaitUntil([&] { return pool.GetThreadCount() == 0; })) << "round " << round;
        std::atomic<bool> ran{false};
        const auto before = std::chrono::steady_clock::now();
        pool.Submit([&] { ran = true; });
        const size_t count = pool.GetThreadCount();
        const bool inTime = std::chrono::steady_clock::now() - before < std::chrono::milliseconds(kIdleMs);
        EXPECT_LE(count, 3u) << "round " << round;
        if (inTime) {
            EXPECT_EQ(count, 3u) << "round " << round;
            ++counted;
        }
        ASSERT_TRUE(WaitUntil([&] { return ran.load(); })) << "round " << round;
    }
    if (counted == 0)
        GTEST_SKIP() << "no submit and count took less than " << kIdleMs << " ms on this machine";
}

// With an idle time, the threads of a burst end once they have had nothing
// to do for that long, and later work makes them again.
TEST(WorkerPool, IdleThreadsEndAndComeBackWithWork)
{
    CWorkerPool pool(3, CString(u"PoolTest"), 20);
    for (int round = 0; round < 2; ++round) {
        CGate gate;
        std::atomic<int> ran{0};
        for (int i = 0; i < 6; ++i)
            pool.Submit([&] {
                gate.Wait();
                ++ran;
            });
        ASSERT_TRUE(gate.WaitForWaiting(3)) << "round " << round;
        EXPECT_EQ(pool.GetThreadCount(), 3u);
        gate.Open();
        EXPECT_TRUE(WaitUntil([&] { return ran == 6 && pool.GetThreadCount() == 0; })) << "round " << round;
    }
}

}  // namespace

// A job stalled for good in a read (a file on a share that went away) is
// given up rather than waited for: its thread leaves the pool, the next job
// runs on another, and the pool ends without it; once the read is let go,
// the job goes no further.
TEST(WorkerPool, AJobStalledInAReadIsGivenUpAndThePoolGoesOnWithoutIt)
{
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    std::atomic<int> after{0};
    std::atomic<int> ran{0};
    {
        CWorkerPool pool(1, CString(u"PoolTest"));
        const uint64_t ticket = pool.Submit([&] {
            stalled.Read();
            ++after;
        });
        ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1; })) << "the job to stall in its read";
        EXPECT_FALSE(pool.CancelOrWait(ticket));
        EXPECT_EQ(pool.GetThreadCount(), 0u);

        pool.Submit([&] { ++ran; });
        ASSERT_TRUE(WaitUntil([&] { return ran.load() == 1; })) << "the next job to run";
    }
    stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the stalled job's thread to park once let go";
    EXPECT_EQ(after.load(), 0);
}

// The pool's end gives up a stalled job nobody cancelled, as CancelOrWait does.
TEST(WorkerPool, ItsEndLeavesAJobStalledInAReadBehind)
{
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    {
        CWorkerPool pool(2, CString(u"PoolTest"));
        pool.Submit([&] { stalled.Read(); });
        ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1; })) << "the job to stall in its read";
    }
    stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the stalled job's thread to park once let go";
    EXPECT_EQ(stalled.Returned(), 0);
}

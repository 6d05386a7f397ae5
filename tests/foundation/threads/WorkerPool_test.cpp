#include "foundation/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "StalledRead.h"
#include "WaitUntil.h"
#include "foundation/errors/ThreadException.h"
#include "foundation/threads/Thread.h"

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

// With a limit per key, a key's jobs past the limit wait while a later job
// of another key runs at once: a server that never answers holds back only
// its own loads; once its jobs end, the rest of them run. Threads made all at
// once wait idle beside the stuck jobs: the other key's job must wake one
// (the waiting key's jobs wake none).
TEST(WorkerPool, AKeysJobsPastItsLimitWaitAndOtherKeysGoFirst)
{
    for (const bool allAtOnce : {false, true}) {
        SCOPED_TRACE(allAtOnce ? "threads made all at once" : "threads made as jobs come");
        CGate dead;
        std::atomic<int> deadRan{0};
        std::atomic<bool> goodRan{false};
        CWorkerPool pool(4, CString(u"PoolTest"), CWorkerPool::kKeepThreads, allAtOnce);
        pool.SetPerKeyLimit(2);
        for (int i = 0; i < 5; ++i)
            pool.Submit(
                [&] {
                    dead.Wait();
                    ++deadRan;
                },
                "http://dead:80");
        ASSERT_TRUE(dead.WaitForWaiting(2));
        pool.Submit([&] { goodRan = true; }, "http://good:80");
        EXPECT_TRUE(WaitUntil([&] { return goodRan.load(); })) << "the other server's job, past five queued";
        EXPECT_EQ(dead.Waiting(), 2) << "no more of one key at once than its limit";
        dead.Open();
        EXPECT_TRUE(WaitUntil([&] { return deadRan == 5; }));
    }
}

// When no thread can be made, a pool without one refuses the job (it would
// never run) and takes nothing; it makes threads again once they can be.
TEST(WorkerPool, AJobNoThreadCanBeMadeForIsRefusedAndThePoolRecovers)
{
    for (const bool allAtOnce : {false, true}) {
        CWorkerPool pool(2, CString(u"PoolTest"), CWorkerPool::kKeepThreads, allAtOnce);
        std::atomic<int> ran{0};
        CThread::SetStartsRefused(true);
        EXPECT_THROW(pool.Submit([&] { ++ran; }), CThreadException) << "all at once: " << allAtOnce;
        CThread::SetStartsRefused(false);
        EXPECT_EQ(pool.GetThreadCount(), 0u);
        pool.Submit([&] { ++ran; });
        EXPECT_TRUE(WaitUntil([&] { return ran == 1; })) << "all at once: " << allAtOnce;
        EXPECT_EQ(ran.load(), 1) << "the refused job never ran";
    }
}

// A job that ends the pool it runs on (its last holder let it go) neither
// waits for its own thread nor comes back into the freed pool; the pool's
// other threads end as usual.
TEST(WorkerPool, AJobThatEndsItsOwnPoolNeitherWaitsForItselfNorComesBack)
{
    auto pool = std::make_shared<CWorkerPool>(2, CString(u"PoolTest"));
    std::weak_ptr<CWorkerPool> watched = pool;
    std::atomic<bool> ended{false};
    CGate other;
    pool->Submit([&] { other.Wait(); });
    ASSERT_TRUE(other.WaitForWaiting(1));
    std::atomic<bool> dropped{false};
    pool->Submit([held = pool, &ended, &dropped]() mutable {
        EXPECT_TRUE(WaitUntil([&] { return dropped.load(); }));
        held.reset();  // the last holder: the pool ends on its own thread
        ended = true;
    });
    pool.reset();
    dropped = true;
    other.Open();
    EXPECT_TRUE(WaitUntil([&] { return ended.load() && watched.expired(); }));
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

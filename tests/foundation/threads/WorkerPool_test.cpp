#include "foundation/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// A job that never returns (a read on a stalled share) does not hold the
// pool's end past its wait: its thread is left to finish on its own, and
// does so safely once the job returns.
TEST(WorkerPool, TheEndLeavesAStuckJobsThreadBehindAndThatThreadEndsSafely)
{
    auto gate = std::make_shared<CGate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto idleRan = std::make_shared<std::atomic<int>>(0);
    {
        CWorkerPool pool(2, CString(u"PoolTest"), 20);
        pool.Submit([gate, finished] {
            gate->Wait();
            *finished = true;
        });
        ASSERT_TRUE(gate->WaitForWaiting(1));
        pool.Submit([idleRan] { ++*idleRan; });
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (*idleRan == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(*idleRan, 1) << "the second thread ran its job";
    }
    // The end returned with the job still held at the gate.
    EXPECT_FALSE(*finished);
    gate->Open();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!*finished && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(*finished) << "the left-behind job ended";
}

}  // namespace

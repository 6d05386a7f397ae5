// CMessageQueue against a bounded std::deque under a std::mutex doing the same
// work: one producer thread posts, one consumer takes out, sleeping while
// empty; the producer waits while 1000 are queued. Compare
// BM_MessageQueue_PostPop / BM_DequeMutex_PostPop for the ratio.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/threads/MessageQueue.h"

namespace {

// Passes 100,000 numbered messages per iteration from a producer thread to the benchmark's own
// thread, once through each queue. Each iteration builds a new queue and thread and joins the
// thread before the queue is destroyed, so those costs are part of both times. kBound limits
// CDequeQueue only.
constexpr int64_t kMessagesPerRound = 100000;
constexpr size_t kBound = 1000;

class CDequeQueue {
public:
    void Post(int32_t id, intptr_t parameter)
    {
        {
            std::unique_lock lock(m_Mutex);
            // The predicate is checked under the lock before sleeping and after each wakeup, so a
            // spurious wakeup cannot push the deque past kBound.
            m_NotFull.wait(lock, [this] { return m_Entries.size() < kBound; });
            m_Entries.push_back({id, parameter});
        }
        // Notifies after the lock is released, so the woken thread need not block on a mutex still
        // held here.
        m_NotEmpty.notify_one();
    }
    // Blocks until an entry arrives and has no way to be cancelled, so callers must not pop more
    // often than is posted.
    void Pop(int32_t& id, intptr_t& parameter)
    {
        {
            std::unique_lock lock(m_Mutex);
            m_NotEmpty.wait(lock, [this] { return !m_Entries.empty(); });
            id = m_Entries.front().id;
            parameter = m_Entries.front().parameter;
            m_Entries.pop_front();
        }
        m_NotFull.notify_one();
    }

private:
    struct Entry {
        int32_t id;
        intptr_t parameter;
    };
    std::mutex m_Mutex;
    std::condition_variable m_NotEmpty, m_NotFull;
    std::deque<Entry> m_Entries;
};

void BM_MessageQueue_PostPop(benchmark::State& state)
{
    for (auto _ : state) {
        CMessageQueue queue;
        std::thread producer([&] {
            for (int64_t i = 0; i < kMessagesPerRound; ++i)
                queue.Post(static_cast<int32_t>(i), static_cast<intptr_t>(i), static_cast<int32_t>(i & 1));
        });
        int64_t received = 0;
        int32_t id = 0;
        intptr_t parameter = 0;
        while (received < kMessagesPerRound) {
            // Only a successful Pop counts; after a failed one the loop waits and tries again, so
            // a wakeup without a message does no harm.
            if (queue.Pop(id, parameter))
                ++received;
            else
                queue.WaitForMessage();
        }
        producer.join();
        benchmark::DoNotOptimize(parameter);
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerRound);
}

void BM_DequeMutex_PostPop(benchmark::State& state)
{
    for (auto _ : state) {
        CDequeQueue queue;
        std::thread producer([&] {
            for (int64_t i = 0; i < kMessagesPerRound; ++i)
                queue.Post(static_cast<int32_t>(i), static_cast<intptr_t>(i));
        });
        int32_t id = 0;
        intptr_t parameter = 0;
        for (int64_t received = 0; received < kMessagesPerRound; ++received)
            queue.Pop(id, parameter);
        // The lambda refers to the local queue, and destroying a thread that is still joinable
        // would terminate the program.
        producer.join();
        benchmark::DoNotOptimize(parameter);
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerRound);
}

// Wall time is needed because the work is split over two threads, and the measuring thread's
// processor time would leave out the producer's work and the sleeps.
BENCHMARK(BM_MessageQueue_PostPop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DequeMutex_PostPop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

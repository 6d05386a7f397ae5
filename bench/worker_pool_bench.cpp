// A presentation making hundreds of videos of one server that never answers:
// the load pool runs as many jobs of that server as its limit allows, each
// stuck, and every further load waits in the queue. Each video queues its
// load, takes it back and queues it again (its source set, then its
// buffering asked for), on the control thread. Goal: the cost per video stays
// flat however many loads already wait (compare /100 with /2000), and within
// tens of microseconds: a frame of 300 such videos must not wait on the pool.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/threads/WorkerPool.h"

namespace {

constexpr size_t kThreads = 8;
constexpr size_t kPerServer = 4;

// The stuck loads: every job waits here until the round ends.
class CGate {
public:
    void Wait()
    {
        std::unique_lock lock(m_Lock);
        m_Opened.wait(lock, [this] { return m_Open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_Lock);
            m_Open = true;
        }
        m_Opened.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Opened;
    bool m_Open = false;
};

void BM_WorkerPool_LoadsBehindStuckServer(benchmark::State& state)
{
    const int64_t videos = state.range(0);
    const std::string server = "http://127.0.0.1:9";
    for (auto _ : state) {
        state.PauseTiming();
        CGate gate;
        {
            CWorkerPool pool(kThreads, CString(u"BenchLoad"), CWorkerPool::kKeepThreads, true);
            pool.SetPerKeyLimit(kPerServer);
            for (size_t i = 0; i < kPerServer; ++i)
                pool.Submit([&] { gate.Wait(); }, server);
            state.ResumeTiming();
            for (int64_t i = 0; i < videos; ++i) {
                const uint64_t first = pool.Submit([&] { gate.Wait(); }, server);
                pool.Cancel(first);
                pool.Submit([&] { gate.Wait(); }, server);
            }
            state.PauseTiming();
            gate.Open();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * videos);
}
BENCHMARK(BM_WorkerPool_LoadsBehindStuckServer)->Arg(100)->Arg(300)->Arg(2000)->UseRealTime();

}  // namespace

// The small-object pool's slow paths at a presentation's scale: a million
// cells freed in random order (as a close frees them) go back to the pool in
// batches, then are taken again once they have gone cold (as the next open
// takes them), each written as an object's constructor would.
//
// Counters: "ns_per_cell" for the timed part alone; the free benchmark times
// a read of each cell (as a destructor makes) and its free (the thread cache
// trimming into batches), the retake benchmark the takes and the first write
// to each cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kCells = size_t{1} << 20;

// Pushes the cells out of the processor's caches.
void EvictCaches()
{
    static std::vector<char> sweep(256u << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<char>(sweep[i] + 1);
    benchmark::ClobberMemory();
}

// Cells of one size, taken from `pool` and shuffled as a close frees them.
std::vector<void*> TakeShuffled(CSmallObjectPool& pool, size_t size)
{
    std::vector<void*> cells(kCells);
    CSmallObjectPool::CThreadCache cache(pool);
    for (void*& cell : cells) {
        cell = cache.Allocate(size);
        std::memset(cell, 0x5A, size);
    }
    std::shuffle(cells.begin(), cells.end(), std::mt19937_64(42));
    return cells;
}

void BM_PoolFreeColdCells(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        CSmallObjectPool pool;
        const std::vector<void*> cells = TakeShuffled(pool, size);
        EvictCaches();
        const Clock::time_point start = Clock::now();
        {
            CSmallObjectPool::CThreadCache cache(pool);
            for (void* cell : cells) {
                benchmark::DoNotOptimize(*static_cast<volatile char*>(cell));
                cache.Free(cell, size);
            }
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ns_per_cell"] = seconds * 1e9 / static_cast<double>(kCells * state.iterations());
}

void BM_PoolRetakeColdCells(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        CSmallObjectPool pool;
        {
            const std::vector<void*> cells = TakeShuffled(pool, size);
            CSmallObjectPool::CThreadCache cache(pool);
            for (void* cell : cells)
                cache.Free(cell, size);
        }
        std::vector<void*> again(kCells);
        EvictCaches();
        const Clock::time_point start = Clock::now();
        {
            CSmallObjectPool::CThreadCache cache(pool);
            for (void*& cell : again) {
                cell = cache.Allocate(size);
                std::memset(cell, 0x3C, 16);
            }
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            for (void* cell : again)
                cache.Free(cell, size);
        }
        benchmark::DoNotOptimize(again.data());
    }
    state.counters["ns_per_cell"] = seconds * 1e9 / static_cast<double>(kCells * state.iterations());
}

}  // namespace

BENCHMARK(BM_PoolFreeColdCells)->Arg(16)->Arg(32)->Arg(48)->Arg(64)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolRetakeColdCells)->Arg(16)->Arg(32)->Arg(48)->Arg(64)->Iterations(5)->Unit(benchmark::kMillisecond);

#include "foundation/memory/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/memory/PooledContainers.h"

namespace {

struct CCell {
    void* address;
    size_t size;
};

// Fills each cell with its own pattern, then checks none was overwritten by
// another: cells of every class are apart, aligned and as large as asked.
TEST(SmallObjectPool, CellsOfEverySizeAreAlignedAndApart)
{
    CSmallObjectPool pool;
    std::vector<CCell> cells;
    {
        CSmallObjectPool::CThreadCache cache(pool);
        for (int round = 0; round < 300; ++round) {
            for (size_t size :
                 {1u, 12u, 16u, 17u, 20u, 24u, 25u, 33u, 40u, 48u, 56u, 63u, 64u, 65u, 104u, 296u, 632u, 639u, 640u})
                cells.push_back({cache.Allocate(size), size});
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            // Only sizes that no 16-aligned type has share 8-aligned cells.
            const size_t cellBytes = (cells[i].size + 7) / 8 * 8;
            const size_t alignment = cells[i].size <= 16 || cellBytes % 16 == 0 ? 16 : 8;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(cells[i].address) % alignment, 0u) << cells[i].size << " bytes";
            std::memset(cells[i].address, static_cast<int>(i % 251), cells[i].size);
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto* bytes = static_cast<const unsigned char*>(cells[i].address);
            for (size_t b = 0; b < cells[i].size; ++b)
                ASSERT_EQ(bytes[b], i % 251) << "cell " << i << " byte " << b;
        }
        std::set<void*> distinct;
        for (const CCell& cell : cells)
            distinct.insert(cell.address);
        EXPECT_EQ(distinct.size(), cells.size());
        for (const CCell& cell : cells)
            cache.Free(cell.address, cell.size);
    }
}

// Slabs are cut from larger regions: cells carved across several regions
// are apart and keep what was written into them.
TEST(SmallObjectPool, CellsCarvedAcrossRegionsStayApart)
{
    CSmallObjectPool pool;
    constexpr size_t kCells = 3 * 2 * 1024 * 1024 / CSmallObjectPool::kLargestCell;
    std::vector<void*> cells;
    cells.reserve(kCells);
    CSmallObjectPool::CThreadCache cache(pool);
    for (size_t i = 0; i < kCells; ++i) {
        cells.push_back(cache.Allocate(CSmallObjectPool::kLargestCell));
        std::memcpy(cells.back(), &i, sizeof i);
    }
    for (size_t i = 0; i < kCells; ++i) {
        size_t stored = 0;
        std::memcpy(&stored, cells[i], sizeof stored);
        ASSERT_EQ(stored, i);
    }
    EXPECT_GE(pool.GetCarvedCount(CSmallObjectPool::kLargestCell), kCells);
    for (void* cell : cells)
        cache.Free(cell, CSmallObjectPool::kLargestCell);
}

// Cells freed on other threads, more than a cache keeps, come back to the
// pool when those threads end and serve the next takes: nothing more is carved.
TEST(SmallObjectPool, CellsFreedOnOtherThreadsAreReused)
{
    CSmallObjectPool pool;
    constexpr size_t kCount = 5000;
    std::vector<void*> cells(kCount);
    {
        CSmallObjectPool::CThreadCache cache(pool);
        for (void*& cell : cells)
            cell = cache.Allocate(32);
    }
    const size_t carved = pool.GetCarvedCount(32);
    EXPECT_GE(carved, kCount);

    std::vector<std::thread> freers;
    for (size_t part = 0; part < 4; ++part) {
        freers.emplace_back([&pool, &cells, part] {
            CSmallObjectPool::CThreadCache cache(pool);
            for (size_t i = part; i < cells.size(); i += 4)
                cache.Free(cells[i], 32);
        });
    }
    for (std::thread& freer : freers)
        freer.join();

    std::set<void*> before(cells.begin(), cells.end());
    CSmallObjectPool::CThreadCache cache(pool);
    std::vector<void*> again;
    for (size_t i = 0; i < kCount; ++i) {
        again.push_back(cache.Allocate(32));
        EXPECT_TRUE(before.count(again.back())) << "a cell that was never freed";
    }
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), kCount) << "a cell given twice";
    EXPECT_EQ(pool.GetCarvedCount(32), carved);
    for (void* cell : again)
        cache.Free(cell, 32);
}

// A thread that ends gives its cells back in a batch of whatever count it
// holds; the next taker gets exactly those cells, each once, whatever their
// class and count, and whatever the objects freed in them left behind.
TEST(SmallObjectPool, BatchesOfAnyCountComeBackWhole)
{
    // The larger classes move in smaller batches: counts above theirs come
    // back as several.
    for (size_t size : {16u, 24u, 32u, 48u, 56u, 64u, 80u, 160u, 296u, 304u, 512u, 632u, 640u}) {
        for (size_t count : {1u, 2u, 3u, 4u, 6u, 8u, 9u, 13u, 31u, 32u, 33u, 36u, 63u, 64u, 65u}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << count << " cells");
            CSmallObjectPool pool;
            CSmallObjectPool::CThreadCache taker(pool);
            std::vector<void*> cells;
            for (size_t i = 0; i < count; ++i) {
                cells.push_back(taker.Allocate(size));
                std::memset(cells.back(), 0xA5, size);
            }
            {
                CSmallObjectPool::CThreadCache freer(pool);
                for (void* cell : cells)
                    freer.Free(cell, size);
            }
            const size_t carved = pool.GetCarvedCount(size);
            CSmallObjectPool::CThreadCache again(pool);
            std::vector<void*> retaken;
            for (size_t i = 0; i < count; ++i)
                retaken.push_back(again.Allocate(size));
            EXPECT_EQ(pool.GetCarvedCount(size), carved);
            std::sort(cells.begin(), cells.end());
            std::sort(retaken.begin(), retaken.end());
            EXPECT_EQ(retaken, cells);
            for (void* cell : retaken)
                again.Free(cell, size);
        }
    }
}

// Cells of every class taken on one thread and freed on others, more than
// their caches keep, serve the next takes of their own class: each once,
// with nothing more carved.
TEST(SmallObjectPool, CellsOfEveryClassFreedOnOtherThreadsAreReused)
{
    CSmallObjectPool pool;
    constexpr size_t kPerClass = 300;
    std::vector<std::vector<void*>> cells(CSmallObjectPool::kClassCount);
    {
        CSmallObjectPool::CThreadCache cache(pool);
        for (size_t cls = 0; cls < CSmallObjectPool::kClassCount; ++cls) {
            for (size_t i = 0; i < kPerClass; ++i) {
                cells[cls].push_back(cache.Allocate(CSmallObjectPool::CellBytes(cls)));
                std::memset(cells[cls].back(), static_cast<int>(cls), CSmallObjectPool::CellBytes(cls));
            }
        }
    }
    std::vector<size_t> carved;
    for (size_t cls = 0; cls < CSmallObjectPool::kClassCount; ++cls)
        carved.push_back(pool.GetCarvedCount(CSmallObjectPool::CellBytes(cls)));
    std::vector<std::thread> freers;
    for (size_t part = 0; part < 3; ++part) {
        freers.emplace_back([&pool, &cells, part] {
            CSmallObjectPool::CThreadCache cache(pool);
            for (size_t cls = 0; cls < CSmallObjectPool::kClassCount; ++cls)
                for (size_t i = part; i < kPerClass; i += 3)
                    cache.Free(cells[cls][i], CSmallObjectPool::CellBytes(cls));
        });
    }
    for (std::thread& freer : freers)
        freer.join();

    CSmallObjectPool::CThreadCache cache(pool);
    for (size_t cls = 0; cls < CSmallObjectPool::kClassCount; ++cls) {
        SCOPED_TRACE(testing::Message() << CSmallObjectPool::CellBytes(cls) << " bytes");
        const std::set<void*> freed(cells[cls].begin(), cells[cls].end());
        std::set<void*> again;
        for (size_t i = 0; i < kPerClass; ++i) {
            void* cell = cache.Allocate(CSmallObjectPool::CellBytes(cls));
            EXPECT_TRUE(freed.count(cell)) << "a cell of another class or never freed";
            EXPECT_TRUE(again.insert(cell).second) << "a cell given twice";
        }
        EXPECT_EQ(pool.GetCarvedCount(CSmallObjectPool::CellBytes(cls)), carved[cls]);
        for (void* cell : again)
            cache.Free(cell, CSmallObjectPool::CellBytes(cls));
    }
}

// Threads taking and freeing at once, each also freeing what another took.
TEST(SmallObjectPool, ThreadsTakeAndFreeTogether)
{
    CSmallObjectPool pool;
    constexpr int kThreads = 4;
    constexpr int kCells = 3000;
    std::vector<std::vector<void*>> taken(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&pool, &taken, t] {
            CSmallObjectPool::CThreadCache cache(pool);
            for (int i = 0; i < kCells; ++i) {
                void* cell = cache.Allocate(48);
                std::memset(cell, t, 48);
                if (i % 3 == 0)
                    cache.Free(cell, 48);
                else
                    taken[static_cast<size_t>(t)].push_back(cell);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::set<void*> distinct;
    for (const auto& cells : taken)
        distinct.insert(cells.begin(), cells.end());
    size_t total = 0;
    for (const auto& cells : taken)
        total += cells.size();
    EXPECT_EQ(distinct.size(), total);

    workers.clear();
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&pool, &taken, t] {
            CSmallObjectPool::CThreadCache cache(pool);
            for (void* cell : taken[static_cast<size_t>((t + 1) % kThreads)])
                cache.Free(cell, 48);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
}

// The process's pool behind the value types: objects made and freed on
// different threads keep their values.
TEST(SmallObjectPool, SharedPoolServesValuesAcrossThreads)
{
    struct CValue {
        uint64_t a;
        uint64_t b;
    };
    std::vector<CValue*> made;
    std::thread maker([&made] {
        for (uint64_t i = 0; i < 2000; ++i)
            made.push_back(PoolNew<CValue>(CValue{i, ~i}));
    });
    maker.join();
    for (uint64_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i]->a, i);
        ASSERT_EQ(made[i]->b, ~i);
        PoolDelete(made[i]);
    }
    void* large = CSmallObjectPool::AllocateShared(CSmallObjectPool::kLargestCell + 1);
    std::memset(large, 0, CSmallObjectPool::kLargestCell + 1);
    CSmallObjectPool::FreeShared(large, CSmallObjectPool::kLargestCell + 1);
}

// Node containers over the pool: nodes fit cells, bucket arrays do not, and
// a container filled on one thread is emptied on another.
TEST(SmallObjectPool, ContainersKeepTheirEntriesOverThePool)
{
    CPooledMap<int, uint64_t> map;
    CPooledHashSet<const void*> set;
    CPooledList<int> list;
    std::thread filler([&] {
        for (int i = 0; i < 5000; ++i) {
            map.emplace(i, ~uint64_t(i));
            set.insert(&map.at(i));
            list.push_back(i);
        }
    });
    filler.join();
    ASSERT_EQ(map.size(), 5000u);
    ASSERT_EQ(set.size(), 5000u);
    for (int i = 0; i < 5000; i += 2) {
        EXPECT_EQ(map.at(i), ~uint64_t(i));
        EXPECT_EQ(set.erase(&map.at(i)), 1u);
        map.erase(i);
    }
    list.remove_if([](int value) { return value % 2 == 0; });
    EXPECT_EQ(map.size(), 2500u);
    EXPECT_EQ(set.size(), 2500u);
    EXPECT_EQ(list.front(), 1);
    EXPECT_EQ(list.back(), 4999);
    std::thread emptier([&] {
        map.clear();
        set.clear();
        list.clear();
    });
    emptier.join();
}

}  // namespace

#include "foundation/memory/SmallObjectPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace {

using SmallObjectPoolDetail::kPassThrough;

// Never destroyed: thread caches give their cells back while the process
// ends, after any static pool would be gone.
CSmallObjectPool& SharedPool()
{
    static CSmallObjectPool* pool = new CSmallObjectPool();
    return *pool;
}

// The thread's cache (the pool's own thread-local) lives until the thread
// ends; values freed by later thread-exit or static destructors go to the
// shared lists one at a time. The plain thread-locals stay readable all along.
thread_local bool t_CacheGone = false;

}  // namespace

struct CSmallObjectPool::CCacheOwner {
    ~CCacheOwner()
    {
        delete s_Cache;
        s_Cache = nullptr;
        t_CacheGone = true;
    }
};

CSmallObjectPool::CThreadCache* CSmallObjectPool::MakeThreadCache()
{
    if (s_Cache || t_CacheGone)
        return s_Cache;
    thread_local CCacheOwner owner;
    s_Cache = new CThreadCache(SharedPool());
    return s_Cache;
}

CSmallObjectPool::~CSmallObjectPool()
{
    for (void* region : m_Regions)
        ::operator delete (region, std::align_val_t{kRegionBytes});
}

char* CSmallObjectPool::NewSlab()
{
    if (m_RegionCarve == m_RegionEnd) {
        m_Regions.reserve(m_Regions.size() + 1);
        auto* region = static_cast<char*>(::operator new (kRegionBytes, std::align_val_t{kRegionBytes}));
        m_Regions.push_back(region);
        // Advice only: without huge pages the region serves as it is.
        static_cast<void>(madvise(region, kRegionBytes, MADV_HUGEPAGE));
        m_RegionCarve = region;
        m_RegionEnd = region + kRegionBytes;
    }
    char* slab = m_RegionCarve;
    m_RegionCarve += kSlabBytes;
    return slab;
}

size_t CSmallObjectPool::GetCarvedCount(size_t size) const
{
    std::lock_guard lock(m_Mutex);
    return m_Classes[ClassOf(size)].carved;
}

size_t CSmallObjectPool::TakeBatch(size_t cls, void** cells)
{
    const size_t cellBytes = (cls + 1) * kCellStep;
    std::lock_guard lock(m_Mutex);
    CClass& entry = m_Classes[cls];
    if (!entry.batches.empty()) {
        const CBatchOfCells& batch = entry.batches.back();
        const size_t count = batch.count;
        std::copy_n(batch.cells, count, cells);
        entry.batches.pop_back();
        return count;
    }
    if (entry.carve == entry.carveEnd) {
        char* slab = NewSlab();
        entry.carve = slab;
        entry.carveEnd = slab + kSlabBytes / cellBytes * cellBytes;
    }
    // Highest address first: the taker pops from the top, so it walks the
    // slab forwards.
    const size_t count = std::min(kBatch, static_cast<size_t>(entry.carveEnd - entry.carve) / cellBytes);
    for (size_t i = 0; i < count; ++i)
        cells[i] = entry.carve + (count - 1 - i) * cellBytes;
    entry.carve += count * cellBytes;
    entry.carved += count;
    return count;
}

void CSmallObjectPool::GiveBack(size_t cls, void* const* cells, size_t count) noexcept
{
    if (count == 0)
        return;
    CBatchOfCells batch;
    batch.count = count;
    std::copy_n(cells, count, batch.cells);
    std::lock_guard lock(m_Mutex);
    try {
        m_Classes[cls].batches.push_back(batch);
    } catch (...) {
        // Out of memory for the list itself: the cells stay unused in their slab.
    }
}

void* CSmallObjectPool::AllocateOne(size_t size)
{
    void* cells[kBatch];
    const size_t count = TakeBatch(ClassOf(size), cells);
    GiveBack(ClassOf(size), cells + 1, count - 1);
    return cells[0];
}

CSmallObjectPool::CThreadCache::~CThreadCache()
{
    for (size_t cls = 0; cls < kClassCount; ++cls) {
        CStack& stack = m_Stacks[cls];
        while (stack.count > 0) {
            const size_t count = std::min(stack.count, kBatch);
            stack.count -= count;
            m_Pool.GiveBack(cls, stack.cells + stack.count, count);
        }
    }
}

void CSmallObjectPool::CThreadCache::Refill(size_t cls)
{
    m_Stacks[cls].count = m_Pool.TakeBatch(cls, m_Stacks[cls].cells);
}

void CSmallObjectPool::CThreadCache::Trim(size_t cls) noexcept
{
    // The cells freed last go back in whole batches (they are the ones this
    // thread touched last); one batch stays for the next takes.
    CStack& stack = m_Stacks[cls];
    while (stack.count > kBatch) {
        stack.count -= kBatch;
        m_Pool.GiveBack(cls, stack.cells + stack.count, kBatch);
    }
}

void* CSmallObjectPool::AllocateSharedSlow(size_t size)
{
    if (kPassThrough || size == 0 || size > kLargestCell)
        return ::operator new(size);
    if (CThreadCache* cache = MakeThreadCache())
        return cache->Allocate(size);
    return SharedPool().AllocateOne(size);
}

void CSmallObjectPool::FreeSharedSlow(void* cell, size_t size) noexcept
{
    if (!cell)
        return;
    if (kPassThrough || size == 0 || size > kLargestCell) {
        ::operator delete(cell);
        return;
    }
    if (CThreadCache* cache = MakeThreadCache()) {
        cache->Free(cell, size);
        return;
    }
    SharedPool().GiveBack(ClassOf(size), &cell, 1);
}

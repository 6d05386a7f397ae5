#include "foundation/memory/SmallObjectPool.h"

#include <algorithm>
#include <cstring>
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

// A free batch keeps its cells' addresses in its cells, as a tree: a cell of
// L links (its size in pointers) at place p links the cells at places L*p to
// L*p + L - 1, except that the first cell's first link is the next batch, and
// a missing cell is a null link. Reading back a batch of 64 opens only the
// cells with children and waits for at most six of them in turn (two for the
// largest cells), not for each cell as a plain list would (they may have gone
// cold since they were freed); it gives them back in the order they came.
static_assert(CSmallObjectPool::kSmallestCell >= 2 * sizeof(void*), "a cell holds two links");
constexpr size_t kMostLinks = CSmallObjectPool::kLargestCell / sizeof(void*);

size_t LinksPerCell(size_t cls)
{
    return CSmallObjectPool::CellBytes(cls) / sizeof(void*);
}

// Links cells[0..count) into a batch whose first cell still needs its link
// to the next batch. Only the cells with children are written (a fraction
// 1/L of them), and only up to their last child and a null link after it;
// the leaves, which the reader never opens, stay as they are.
void LinkBatch(void* const* cells, size_t count, size_t links) noexcept
{
    void* slots[kMostLinks];
    for (size_t place = 0; place == 0 || links * place <= count; ++place) {
        const size_t first = links * place;
        const size_t written = std::min(links, count - first + 1);
        for (size_t j = 0; j < written; ++j) {
            const size_t child = first + j;
            slots[j] = child > 0 && child < count ? cells[child] : nullptr;
        }
        std::memcpy(cells[place], slots, written * sizeof(void*));
    }
}

void LinkNextBatch(void* head, void* next) noexcept
{
    std::memcpy(head, &next, sizeof next);
}

void* NextBatch(const void* head) noexcept
{
    void* next = nullptr;
    std::memcpy(&next, head, sizeof next);
    return next;
}

// The batch's cells into `cells` (room for `most`, the class's batch);
// returns how many.
size_t UnlinkBatch(void* head, void** cells, size_t links, size_t most) noexcept
{
    cells[0] = head;
    // A place is opened only once every place before its first child is
    // filled: it is a cell of the batch, and one the writer linked.
    for (size_t place = 0;; ++place) {
        if (links * place >= most)
            return most;
        // Only the links that can name a cell of the batch are read.
        const size_t readable = std::min(links, most - links * place);
        void* slots[kMostLinks];
        std::memcpy(slots, cells[place], readable * sizeof(void*));
        for (size_t j = place == 0 ? 1 : 0; j < links; ++j) {
            const size_t child = links * place + j;
            if (child == most)
                return child;
            if (!slots[j])
                return child;
            cells[child] = slots[j];
        }
    }
}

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
    const size_t cellBytes = CellBytes(cls);
    void* batch = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        CClass& entry = m_Classes[cls];
        if (entry.batches) {
            batch = entry.batches;
            entry.batches = NextBatch(batch);
        } else {
            if (entry.carve == entry.carveEnd) {
                char* slab = NewSlab();
                entry.carve = slab;
                entry.carveEnd = slab + kSlabBytes / cellBytes * cellBytes;
            }
            // Highest address first: the taker pops from the top, so it
            // walks the slab forwards.
            const size_t count = std::min(BatchOf(cls), static_cast<size_t>(entry.carveEnd - entry.carve) / cellBytes);
            for (size_t i = 0; i < count; ++i)
                cells[i] = entry.carve + (count - 1 - i) * cellBytes;
            entry.carve += count * cellBytes;
            entry.carved += count;
            return count;
        }
    }
    // The batch is this thread's alone now: its links are read outside the lock.
    return UnlinkBatch(batch, cells, LinksPerCell(cls), BatchOf(cls));
}

void CSmallObjectPool::GiveBack(size_t cls, void* const* cells, size_t count) noexcept
{
    if (count == 0)
        return;
    LinkBatch(cells, count, LinksPerCell(cls));
    std::lock_guard lock(m_Mutex);
    CClass& entry = m_Classes[cls];
    LinkNextBatch(cells[0], entry.batches);
    entry.batches = cells[0];
}

void* CSmallObjectPool::AllocateOne(size_t size)
{
    void* cells[kBatch];
    const size_t count = TakeBatch(ClassOf(size), cells);
    GiveBack(ClassOf(size), cells + 1, count - 1);
    return cells[0];
}

CSmallObjectPool::CThreadCache::CThreadCache(CSmallObjectPool& pool) : m_Pool(pool)
{
    void** next = m_Storage;
    for (size_t cls = 0; cls < kClassCount; ++cls) {
        m_Stacks[cls] = {next, 0, static_cast<uint32_t>(CacheLimitOf(cls))};
        next += CacheLimitOf(cls);
    }
}

CSmallObjectPool::CThreadCache::~CThreadCache()
{
    for (size_t cls = 0; cls < kClassCount; ++cls) {
        CStack& stack = m_Stacks[cls];
        while (stack.count > 0) {
            const uint32_t count = std::min(stack.count, static_cast<uint32_t>(BatchOf(cls)));
            stack.count -= count;
            m_Pool.GiveBack(cls, stack.cells + stack.count, count);
        }
    }
}

void CSmallObjectPool::CThreadCache::Refill(size_t cls)
{
    m_Stacks[cls].count = static_cast<uint32_t>(m_Pool.TakeBatch(cls, m_Stacks[cls].cells));
}

void CSmallObjectPool::CThreadCache::Trim(size_t cls) noexcept
{
    // The cells freed last go back in whole batches (they are the ones this
    // thread touched last); one batch stays for the next takes.
    CStack& stack = m_Stacks[cls];
    const auto batch = static_cast<uint32_t>(BatchOf(cls));
    while (stack.count > batch) {
        stack.count -= batch;
        m_Pool.GiveBack(cls, stack.cells + stack.count, batch);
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

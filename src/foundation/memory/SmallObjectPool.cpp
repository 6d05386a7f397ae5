#include "foundation/memory/SmallObjectPool.h"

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
    for (void* slab : m_Slabs)
        ::operator delete(slab);
}

size_t CSmallObjectPool::GetCarvedCount(size_t size) const
{
    std::lock_guard lock(m_Mutex);
    return m_Classes[ClassOf(size)].carved;
}

size_t CSmallObjectPool::TakeBatch(size_t cls, void*& head)
{
    const size_t cellBytes = (cls + 1) * kCellStep;
    std::lock_guard lock(m_Mutex);
    CClass& entry = m_Classes[cls];
    if (!entry.chains.empty()) {
        const CChain chain = entry.chains.back();
        entry.chains.pop_back();
        head = chain.head;
        return chain.count;
    }
    if (entry.carve == entry.carveEnd) {
        m_Slabs.reserve(m_Slabs.size() + 1);
        char* slab = static_cast<char*>(::operator new(kSlabBytes));
        m_Slabs.push_back(slab);
        entry.carve = slab;
        entry.carveEnd = slab + kSlabBytes / cellBytes * cellBytes;
    }
    size_t count = 0;
    head = nullptr;
    while (count < kBatch && entry.carve != entry.carveEnd) {
        void* cell = entry.carve;
        entry.carve += cellBytes;
        NextOf(cell) = head;
        head = cell;
        ++count;
    }
    entry.carved += count;
    return count;
}

void CSmallObjectPool::GiveBack(size_t cls, void* head, size_t count) noexcept
{
    if (count == 0)
        return;
    std::lock_guard lock(m_Mutex);
    try {
        m_Classes[cls].chains.push_back({head, count});
    } catch (...) {
        // Out of memory for the list itself: the cells stay unused in their slab.
    }
}

void* CSmallObjectPool::AllocateOne(size_t size)
{
    void* head = nullptr;
    const size_t count = TakeBatch(ClassOf(size), head);
    GiveBack(ClassOf(size), NextOf(head), count - 1);
    return head;
}

CSmallObjectPool::CThreadCache::~CThreadCache()
{
    for (size_t cls = 0; cls < kClassCount; ++cls) {
        CList& list = m_Lists[cls];
        while (list.head) {
            void* head = list.head;
            void* tail = head;
            size_t count = 1;
            while (count < kBatch && NextOf(tail)) {
                tail = NextOf(tail);
                ++count;
            }
            list.head = NextOf(tail);
            NextOf(tail) = nullptr;
            m_Pool.GiveBack(cls, head, count);
        }
        list = CList{};
    }
}

void CSmallObjectPool::CThreadCache::Refill(size_t cls)
{
    m_Lists[cls].count = m_Pool.TakeBatch(cls, m_Lists[cls].head);
}

void CSmallObjectPool::CThreadCache::Trim(size_t cls) noexcept
{
    // The cells freed last go back in whole batches (they are the ones this
    // thread touched last); one batch stays for the next takes.
    CList& list = m_Lists[cls];
    while (list.count > kBatch) {
        void* head = list.head;
        void* tail = head;
        for (size_t i = 1; i < kBatch; ++i)
            tail = NextOf(tail);
        list.head = NextOf(tail);
        NextOf(tail) = nullptr;
        m_Pool.GiveBack(cls, head, kBatch);
        list.count -= kBatch;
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
    NextOf(cell) = nullptr;
    SharedPool().GiveBack(ClassOf(size), cell, 1);
}

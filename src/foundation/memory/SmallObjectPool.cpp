#include "foundation/memory/SmallObjectPool.h"

namespace {

// A free cell's first word links it to the next.
void*& NextOf(void* cell)
{
    return *static_cast<void**>(cell);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPassThrough = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPassThrough = true;
#else
constexpr bool kPassThrough = false;
#endif
#else
constexpr bool kPassThrough = false;
#endif

// Never destroyed: thread caches give their cells back while the process
// ends, after any static pool would be gone.
CSmallObjectPool& SharedPool()
{
    static CSmallObjectPool* pool = new CSmallObjectPool();
    return *pool;
}

// The thread's cache lives until the thread ends; values freed by later
// thread-exit or static destructors go to the shared lists one at a time.
// The two plain thread-locals stay readable all along.
thread_local CSmallObjectPool::CThreadCache* t_Cache = nullptr;
thread_local bool t_CacheGone = false;

struct CCacheOwner {
    ~CCacheOwner()
    {
        delete t_Cache;
        t_Cache = nullptr;
        t_CacheGone = true;
    }
};

CSmallObjectPool::CThreadCache* SharedCache()
{
    if (t_Cache || t_CacheGone)
        return t_Cache;
    thread_local CCacheOwner owner;
    t_Cache = new CSmallObjectPool::CThreadCache(SharedPool());
    return t_Cache;
}

}  // namespace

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

void* CSmallObjectPool::CThreadCache::Allocate(size_t size)
{
    CList& list = m_Lists[ClassOf(size)];
    if (!list.head)
        list.count = m_Pool.TakeBatch(ClassOf(size), list.head);
    void* cell = list.head;
    list.head = NextOf(cell);
    --list.count;
    // Freed cells come back in any order: fetch the next one's line while
    // the caller fills this one.
    if (list.head)
        __builtin_prefetch(list.head, 1);
    return cell;
}

void CSmallObjectPool::CThreadCache::Free(void* cell, size_t size) noexcept
{
    CList& list = m_Lists[ClassOf(size)];
    NextOf(cell) = list.head;
    list.head = cell;
    if (++list.count < kCacheLimit)
        return;
    // The cells freed last go back in whole batches (they are the ones this
    // thread touched last); one batch stays for the next takes.
    while (list.count > kBatch) {
        void* head = list.head;
        void* tail = head;
        for (size_t i = 1; i < kBatch; ++i)
            tail = NextOf(tail);
        list.head = NextOf(tail);
        NextOf(tail) = nullptr;
        m_Pool.GiveBack(ClassOf(size), head, kBatch);
        list.count -= kBatch;
    }
}

void* CSmallObjectPool::AllocateShared(size_t size)
{
    if (kPassThrough || size == 0 || size > kLargestCell)
        return ::operator new(size);
    if (CThreadCache* cache = SharedCache())
        return cache->Allocate(size);
    return SharedPool().AllocateOne(size);
}

void CSmallObjectPool::FreeShared(void* cell, size_t size) noexcept
{
    if (!cell)
        return;
    if (kPassThrough || size == 0 || size > kLargestCell) {
        ::operator delete(cell);
        return;
    }
    if (CThreadCache* cache = SharedCache()) {
        cache->Free(cell, size);
        return;
    }
    NextOf(cell) = nullptr;
    SharedPool().GiveBack(ClassOf(size), cell, 1);
}

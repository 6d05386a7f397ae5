// Fixed-size cells for the small values properties make and drop by the
// hundred thousand when a presentation opens or closes: GUIDs, vectors,
// colours, rotations, value handles and their count blocks. The system
// allocator gives each its own chunk with a header, merges freed chunks in
// bulk when a large block is asked for next, and grows the heap a few pages
// at a time; cells here are carved from large slabs, reused in place and
// handed between threads in batches.
//
// A pool keeps what it carved for its whole life: memory a closed
// presentation gave back serves the next one. Each thread takes and returns
// cells through its own cache, so the shared lists are locked once per batch;
// a cell may be freed on another thread than the one that took it.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

class CSmallObjectPool {
public:
    static constexpr size_t kCellStep = 16;
    static constexpr size_t kLargestCell = 64;
    static constexpr size_t kClassCount = kLargestCell / kCellStep;

    // One thread's cells, taken from and given back to one pool. Whatever it
    // holds goes back to the pool when it is destroyed.
    class CThreadCache {
    public:
        explicit CThreadCache(CSmallObjectPool& pool) : m_Pool(pool) {}
        ~CThreadCache();
        CThreadCache(const CThreadCache&) = delete;
        CThreadCache& operator=(const CThreadCache&) = delete;

        // A cell of at least `size` bytes (1 to kLargestCell), 16-byte aligned.
        void* Allocate(size_t size);
        // Takes back a cell this pool gave for the same size, from any thread.
        void Free(void* cell, size_t size) noexcept;

    private:
        struct CList {
            void* head = nullptr;
            size_t count = 0;
        };
        CSmallObjectPool& m_Pool;
        CList m_Lists[kClassCount];
    };

    CSmallObjectPool() = default;
    ~CSmallObjectPool();
    CSmallObjectPool(const CSmallObjectPool&) = delete;
    CSmallObjectPool& operator=(const CSmallObjectPool&) = delete;

    // Cells of this class carved from slabs so far, whether in use or free.
    size_t GetCarvedCount(size_t size) const;

    // The process's pool, through the calling thread's cache. Sizes above
    // kLargestCell, and every size in sanitizer builds (so that they see each
    // object's life), go to the global allocator.
    static void* AllocateShared(size_t size);
    static void FreeShared(void* cell, size_t size) noexcept;

private:
    static constexpr size_t kBatch = 64;
    static constexpr size_t kCacheLimit = 4 * kBatch;
    static constexpr size_t kSlabBytes = 64 * 1024;

    static size_t ClassOf(size_t size) { return (size - 1) / kCellStep; }
    // A linked chain of up to kBatch free cells; returns how many.
    size_t TakeBatch(size_t cls, void*& head);
    // Takes a linked chain of `count` cells, at most kBatch.
    void GiveBack(size_t cls, void* head, size_t count) noexcept;
    // One cell without a cache: for threads whose cache has already gone.
    void* AllocateOne(size_t size);

    // Free cells wait as whole chains, so moving a batch between a thread
    // and the pool never walks cells another thread touched last.
    struct CChain {
        void* head;
        size_t count;
    };
    struct CClass {
        std::vector<CChain> chains;
        char* carve = nullptr;
        char* carveEnd = nullptr;
        size_t carved = 0;
    };
    mutable std::mutex m_Mutex;
    CClass m_Classes[kClassCount];
    std::vector<void*> m_Slabs;
};

// Class-level allocation through the process's pool, for value types made
// one at a time on the heap in large numbers.
template <class Self>
struct CPooledAllocation {
    static void* operator new(size_t size) { return CSmallObjectPool::AllocateShared(size); }
    static void operator delete(void* cell, size_t size) noexcept { CSmallObjectPool::FreeShared(cell, size); }
    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        try {
            return CSmallObjectPool::AllocateShared(size);
        } catch (...) {
            return nullptr;
        }
    }
    // Only when a constructor throws after the form above, which these value
    // types' constructors never do; a derived type no larger than Self shares
    // its cell class.
    static void operator delete(void* cell, const std::nothrow_t&) noexcept
    {
        CSmallObjectPool::FreeShared(cell, sizeof(Self));
    }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};

// One object in a cell of the process's pool.
template <class T, class... Args>
T* PoolNew(Args&&... args)
{
    void* cell = CSmallObjectPool::AllocateShared(sizeof(T));
    try {
        return ::new (cell) T(std::forward<Args>(args)...);
    } catch (...) {
        CSmallObjectPool::FreeShared(cell, sizeof(T));
        throw;
    }
}

template <class T>
void PoolDelete(T* object) noexcept
{
    if (!object)
        return;
    object->~T();
    CSmallObjectPool::FreeShared(object, sizeof(T));
}

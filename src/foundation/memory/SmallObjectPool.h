// Fixed-size cells (16 to 640 bytes, in steps of 8) for the objects made and
// dropped by the hundred thousand when a presentation opens or closes: GUIDs,
// vectors, colours, rotations, value handles and their count blocks,
// mementos, entry arrays, the nodes of per-component maps, and the assets,
// tree nodes, slide states and instance records themselves. The system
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
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace SmallObjectPoolDetail {
// Sanitizer builds hand every cell to the global allocator, so that they
// still see each object's life.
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

// Cells grow in steps of 8 from the smallest, which holds the two links of a
// free batch. A cell of 16n + 8 bytes is only 8-byte aligned: no type aligned
// to 16 has such a size (a size is a multiple of its alignment), so only
// types that need 8 or less ever land there, and the others keep 16.
constexpr size_t kCellStep = 8;
constexpr size_t kSmallestCell = 16;
constexpr size_t kLargestCell = 640;
constexpr size_t kClassCount = (kLargestCell - kSmallestCell) / kCellStep + 1;
// Cells move between a thread and the pool in batches of at most kBatch, and
// of about kBatchBytes for the larger classes, so that what waits in a
// thread's cache stays small; a thread keeps at most four batches of a class.
constexpr size_t kBatch = 64;
constexpr size_t kBatchBytes = 4096;
constexpr size_t kSmallestBatch = 8;
constexpr size_t CellBytes(size_t cls)
{
    return kSmallestCell + cls * kCellStep;
}
constexpr size_t ClassOf(size_t size)
{
    return size <= kSmallestCell ? 0 : (size - kSmallestCell + kCellStep - 1) / kCellStep;
}
constexpr size_t BatchOf(size_t cls)
{
    const size_t fits = kBatchBytes / CellBytes(cls);
    return fits > kBatch ? kBatch : fits < kSmallestBatch ? kSmallestBatch : fits;
}
constexpr size_t CacheStorage()
{
    size_t total = 0;
    for (size_t cls = 0; cls < kClassCount; ++cls)
        total += 4 * BatchOf(cls);
    return total;
}
}  // namespace SmallObjectPoolDetail

class CSmallObjectPool {
public:
    static constexpr size_t kCellStep = SmallObjectPoolDetail::kCellStep;
    static constexpr size_t kSmallestCell = SmallObjectPoolDetail::kSmallestCell;
    static constexpr size_t kLargestCell = SmallObjectPoolDetail::kLargestCell;
    static constexpr size_t kClassCount = SmallObjectPoolDetail::kClassCount;
    static constexpr size_t kBatch = SmallObjectPoolDetail::kBatch;
    static constexpr size_t CellBytes(size_t cls) { return SmallObjectPoolDetail::CellBytes(cls); }
    static constexpr size_t BatchOf(size_t cls) { return SmallObjectPoolDetail::BatchOf(cls); }
    static constexpr size_t CacheLimitOf(size_t cls) { return 4 * BatchOf(cls); }

    // One thread's cells, taken from and given back to one pool. Whatever it
    // holds goes back to the pool when it is destroyed.
    class CThreadCache {
    public:
        explicit CThreadCache(CSmallObjectPool& pool);
        ~CThreadCache();
        CThreadCache(const CThreadCache&) = delete;
        CThreadCache& operator=(const CThreadCache&) = delete;

        // A cell of at least `size` bytes (1 to kLargestCell), aligned to 16,
        // or to 8 when the size is 8 more than a multiple of 16 (or less).
        void* Allocate(size_t size)
        {
            CStack& stack = m_Stacks[ClassOf(size)];
            if (stack.count == 0)
                Refill(ClassOf(size));
            void* cell = stack.cells[--stack.count];
            // Freed cells come back in any order: fetch the line of the cell
            // two takes ahead while the callers fill this one and the next
            // (one take ahead is too soon for the fetch to have arrived).
            if (stack.count > 1)
                __builtin_prefetch(stack.cells[stack.count - 2], 1);
            return cell;
        }
        // Takes back a cell this pool gave for the same size, from any thread.
        void Free(void* cell, size_t size) noexcept
        {
            CStack& stack = m_Stacks[ClassOf(size)];
            if (stack.count == stack.limit)
                Trim(ClassOf(size));
            stack.cells[stack.count++] = cell;
        }

    private:
        // Free cells by address, newest on top: taking one reads only this
        // array, never the cell itself, which may have gone cold since it
        // was freed (a linked list in the cells would wait for each in turn).
        struct CStack {
            void** cells;
            uint32_t count;
            uint32_t limit;
        };
        void Refill(size_t cls);
        // Gives the cells freed last back to the pool in whole batches.
        void Trim(size_t cls) noexcept;
        CSmallObjectPool& m_Pool;
        CStack m_Stacks[kClassCount];
        // Every class's stack, one after the other.
        void* m_Storage[SmallObjectPoolDetail::CacheStorage()];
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
    static void* AllocateShared(size_t size)
    {
        if (!SmallObjectPoolDetail::kPassThrough && size - 1 < kLargestCell)
            if (CThreadCache* cache = s_Cache)
                return cache->Allocate(size);
        return AllocateSharedSlow(size);
    }
    static void FreeShared(void* cell, size_t size) noexcept
    {
        if (!SmallObjectPoolDetail::kPassThrough && cell && size - 1 < kLargestCell)
            if (CThreadCache* cache = s_Cache) {
                cache->Free(cell, size);
                return;
            }
        FreeSharedSlow(cell, size);
    }

private:
    static constexpr size_t kSlabBytes = 16 * 1024;
    // Slabs are cut from regions of this size, aligned to it. The regions
    // are not advised for huge pages: a huge page is resident whole, so the
    // last region's unused part would count against the process, and the
    // open and close of large presentations measured no faster with them.
    static constexpr size_t kRegionBytes = 2 * 1024 * 1024;
    static_assert(kRegionBytes % kSlabBytes == 0, "a region holds whole slabs");

    static constexpr size_t ClassOf(size_t size) { return SmallObjectPoolDetail::ClassOf(size); }
    // The calling thread's cache, once made; the paths below make it.
    static inline constinit thread_local CThreadCache* s_Cache = nullptr;
    struct CCacheOwner;
    static CThreadCache* MakeThreadCache();
    static void* AllocateSharedSlow(size_t size);
    static void FreeSharedSlow(void* cell, size_t size) noexcept;
    // Up to BatchOf(cls) free cells into `cells`; returns how many.
    size_t TakeBatch(size_t cls, void** cells);
    // Takes back `count` cells, at most BatchOf(cls).
    void GiveBack(size_t cls, void* const* cells, size_t count) noexcept;
    // One cell without a cache: for threads whose cache has already gone.
    void* AllocateOne(size_t size);
    // A new slab from the current region, or from a new region when that one
    // is used up. Called under the mutex.
    char* NewSlab();

    // Free cells wait in batches that keep their own addresses (see
    // SmallObjectPool.cpp): the pool needs no memory of its own per free cell.
    struct CClass {
        void* batches = nullptr;
        char* carve = nullptr;
        char* carveEnd = nullptr;
        size_t carved = 0;
    };
    mutable std::mutex m_Mutex;
    CClass m_Classes[kClassCount];
    std::vector<void*> m_Regions;
    char* m_RegionCarve = nullptr;
    char* m_RegionEnd = nullptr;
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

// A standard allocator over the process's pool, for the node-based maps,
// sets and lists that gain one node per component: a single node fits a
// cell; larger requests (bucket arrays) go to the global allocator.
template <class T>
struct CPoolAllocator {
    static_assert(alignof(T) <= 16, "pool cells are at most 16-byte aligned");
    using value_type = T;
    CPoolAllocator() noexcept = default;
    template <class U>
    CPoolAllocator(const CPoolAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(CSmallObjectPool::AllocateShared(count * sizeof(T))); }
    void deallocate(T* cell, size_t count) noexcept { CSmallObjectPool::FreeShared(cell, count * sizeof(T)); }
    template <class U>
    bool operator==(const CPoolAllocator<U>&) const noexcept
    {
        return true;
    }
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

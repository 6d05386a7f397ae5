// The reference-counted handle through which shared values, mementos and
// media buffers are held. Handles share one block {object, count}; the last
// handle to let go deletes the object and the block. Counts are atomic because
// shared values built on load threads are handed to the control thread; the
// object itself is not guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/memory/SmallObjectPool.h"
#include "foundation/values/AutoPtr.h"

// Ends the process: a count went below zero, so some handle was released
// twice and the object may already be gone.
[[noreturn]] void ReportSharedCountBreach(int32_t count);

template <class T>
class ZVSharedPtr {
public:
    ZVSharedPtr() = default;
    // Takes ownership; a null object gives an empty handle.
    explicit ZVSharedPtr(T* object) : m_Block(object ? new Block(object) : nullptr) {}
    ZVSharedPtr(const ZVSharedPtr& other) : m_Block(other.m_Block) { AddRef(); }
    ZVSharedPtr(ZVSharedPtr&& other) noexcept : m_Block(std::exchange(other.m_Block, nullptr)) {}
    ZVSharedPtr& operator=(const ZVSharedPtr& other)
    {
        if (m_Block != other.m_Block) {
            Block* previous = m_Block;
            m_Block = other.m_Block;
            AddRef();
            Release(previous);
        }
        return *this;
    }
    ZVSharedPtr& operator=(ZVSharedPtr&& other) noexcept
    {
        if (this != &other)
            Release(std::exchange(m_Block, std::exchange(other.m_Block, nullptr)));
        return *this;
    }
    // Not virtual: a handle is the one pointer, so values can hold it in place.
    ~ZVSharedPtr() { Release(m_Block); }

    template <class... Args>
    static ZVSharedPtr Make(Args&&... args)
    {
        return ZVSharedPtr(new T(std::forward<Args>(args)...));
    }

    // Lets go of the held block and holds a new one for the object (empty for null).
    void Reset(T* object = nullptr)
    {
        Block* previous = std::exchange(m_Block, object ? new Block(object) : nullptr);
        Release(previous);
    }

    // Plain read: null when empty.
    T* Get() const { return m_Block ? m_Block->object.Get() : nullptr; }
    // Guarded access: raises the generic failure when there is no object.
    T& operator*() const { return *GetChecked(); }
    T* operator->() const { return GetChecked(); }
    T* GetChecked() const
    {
        T* object = Get();
        if (!object)
            ZV_THROW(kErrorGeneric);
        return object;
    }

    bool IsEmpty() const { return Get() == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }
    // The number of handles sharing the block (0 when empty).
    int32_t GetShareCount() const { return m_Block ? m_Block->count.load(std::memory_order_acquire) : 0; }
    // True when both handles hold the same block (the same shared object).
    bool SharesWith(const ZVSharedPtr& other) const { return m_Block && m_Block == other.m_Block; }

    // Exchanges the objects of the two blocks, so every handle sharing either
    // block sees the other object. Both handles must hold an object.
    void SwapContents(ZVSharedPtr& other)
    {
        if (IsEmpty())
            ZV_THROW(kErrorGeneric);
        if (other.IsEmpty())
            ZV_THROW(kErrorGeneric);
        m_Block->object.Swap(other.m_Block->object);
    }

private:
    // Blocks come and go with every shared value: they live in pool cells.
    struct Block : CPooledAllocation<Block> {
        explicit Block(T* o) : object(o) {}
        AutoPtr<T> object;
        std::atomic<int32_t> count{1};
    };

    void AddRef()
    {
        if (m_Block)
            m_Block->count.fetch_add(1, std::memory_order_relaxed);
    }
    static void Release(Block* block)
    {
        if (!block)
            return;
        // The only handle: no other can take or drop a reference meanwhile,
        // so the block goes without a read-modify-write on its count.
        if (block->count.load(std::memory_order_acquire) == 1) {
            delete block;
            return;
        }
        int32_t previous = block->count.fetch_sub(1, std::memory_order_acq_rel);
        if (previous == 1)
            delete block;
        else if (previous < 1)
            ReportSharedCountBreach(previous - 1);
    }

    Block* m_Block = nullptr;
};

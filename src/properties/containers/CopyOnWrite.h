// A value that copies of its owners share until one of them changes it.
//
// Each owner holds a counted reference to a block; while more than one holds
// it, nobody changes the value. An owner about to change it, or to hand out a
// part a caller could change later, first takes a deep copy of its own. A
// block whose parts went out is marked so, and copies of it are deep at once:
// whatever holds those parts may write into them at any time.
//
// A value can also lend its counted parts to another block's value (and
// borrow from one): both blocks are marked, and the sole holder of a marked
// block makes those parts its own (settles them) before it changes the value
// or hands parts out. Parts nobody else holds any more stay where they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/memory/SmallObjectPool.h"

template <class T>
class CCopyOnWrite {
public:
    CCopyOnWrite() = default;
    CCopyOnWrite(const CCopyOnWrite&) = delete;
    CCopyOnWrite& operator=(const CCopyOnWrite&) = delete;
    ~CCopyOnWrite() { Reset(); }

    // The value to read; null when none is held.
    const T* Get() const { return m_Block ? &m_Block->value : nullptr; }
    // Both hold one block.
    bool SameAs(const CCopyOnWrite& other) const { return m_Block && m_Block == other.m_Block; }

    // Lets go of the held block (the last holder frees it).
    void Reset() noexcept { Release(std::exchange(m_Block, nullptr)); }
    // Holds a new block of its own for the value.
    T& Make(T&& value = T())
    {
        Block* made = new Block(std::move(value));
        Release(std::exchange(m_Block, made));
        return made->value;
    }
    // Holds the other's block too, or, when its parts went out, a value made
    // by copy(source, target) from it into a new default value. Nothing when
    // both hold one block already; none held when the other holds none.
    template <class Copy>
    void ShareOrCopy(const CCopyOnWrite& other, Copy copy)
    {
        Block* theirs = other.m_Block;
        if (theirs == m_Block)
            return;
        if (!theirs) {
            Reset();
        } else if (theirs->escaped.load(std::memory_order_relaxed)) {
            Release(std::exchange(m_Block, CopyOf(theirs->value, copy)));
        } else {
            theirs->holders.fetch_add(1, std::memory_order_relaxed);
            Release(std::exchange(m_Block, theirs));
        }
    }
    // The held value to change: a copy of its own first when the block is
    // shared (the copy borrows nothing), and with lent parts settled by
    // settle(value) when the block is marked. Null when none is held.
    template <class Copy, class Settle>
    T* Own(Copy copy, Settle settle)
    {
        if (!m_Block)
            return nullptr;
        if (m_Block->holders.load(std::memory_order_acquire) > 1)
            Release(std::exchange(m_Block, CopyOf(m_Block->value, copy)));
        if (m_Block->lent.load(std::memory_order_relaxed)) {
            // Cleared once settled: a failed settle is tried again next time.
            settle(m_Block->value);
            m_Block->lent.store(false, std::memory_order_relaxed);
        }
        return &m_Block->value;
    }
    template <class Copy>
    T* Own(Copy copy)
    {
        return Own(copy, [](T&) {});
    }
    // As Own, for a value whose parts are about to go out: never shared again.
    template <class Copy, class Settle>
    T* HandOut(Copy copy, Settle settle)
    {
        T* own = Own(copy, settle);
        if (own)
            MarkEscaped();
        return own;
    }
    template <class Copy>
    T* HandOut(Copy copy)
    {
        return HandOut(copy, [](T&) {});
    }
    // Parts of the held value went out: whatever holds them may write into
    // them, so they must not be lent.
    bool Escaped() const { return m_Block && m_Block->escaped.load(std::memory_order_relaxed); }
    // Parts of the held value are shared with another block's value, which
    // is marked too. Only for a value whose parts did not go out.
    void MarkLent()
    {
        if (m_Block && !m_Block->lent.load(std::memory_order_relaxed))
            m_Block->lent.store(true, std::memory_order_relaxed);
    }
    // Parts of the held value went out (or a caller's own object was kept).
    void MarkEscaped()
    {
        if (m_Block && !m_Block->escaped.load(std::memory_order_relaxed))
            m_Block->escaped.store(true, std::memory_order_relaxed);
    }

private:
    struct Block : CPooledAllocation<Block> {
        explicit Block(T&& v) : value(std::move(v)) {}
        T value;
        // Owners holding the block. Atomic: a copy made on one thread may
        // be changed or let go on another.
        std::atomic<int32_t> holders{1};
        std::atomic<bool> escaped{false};
        std::atomic<bool> lent{false};
    };

    // Made aside, so that a failed copy changes nothing.
    template <class Copy>
    static Block* CopyOf(const T& source, Copy copy)
    {
        std::unique_ptr<Block> made(new Block(T()));
        copy(source, made->value);
        return made.release();
    }

    static void Release(Block* block) noexcept
    {
        if (!block)
            return;
        // The only holder: nobody can take or drop a reference meanwhile.
        if (block->holders.load(std::memory_order_acquire) == 1 ||
            block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete block;
    }

    Block* m_Block = nullptr;
};

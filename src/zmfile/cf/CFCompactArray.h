// The arrays of a tree node (its properties, parameter records and
// children), each held by one pointer (8 bytes) to a block that keeps its
// counts ahead of the items. A tree holds hundreds of thousands of nodes,
// most of them without children or records, which then cost no more than the
// pointer. The operations are the vector's that nodes use, with the vector's
// meaning; items must be default-constructible.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

template <class Item>
class CCFCompactArray {
public:
    CCFCompactArray() = default;
    CCFCompactArray(const CCFCompactArray&) = delete;
    CCFCompactArray& operator=(const CCFCompactArray&) = delete;
    CCFCompactArray(CCFCompactArray&& other) noexcept : m_Block(std::exchange(other.m_Block, nullptr)) {}
    CCFCompactArray& operator=(CCFCompactArray&& other) noexcept
    {
        CCFCompactArray(std::move(other)).swap(*this);
        return *this;
    }
    ~CCFCompactArray() { Free(); }

    size_t size() const { return m_Block ? m_Block->size : 0; }
    size_t capacity() const { return m_Block ? m_Block->capacity : 0; }
    bool empty() const { return size() == 0; }
    Item* begin() { return Items(); }
    Item* end() { return Items() + size(); }
    const Item* begin() const { return Items(); }
    const Item* end() const { return Items() + size(); }
    Item& operator[](size_t index) { return Items()[index]; }
    const Item& operator[](size_t index) const { return Items()[index]; }
    Item& front() { return Items()[0]; }
    Item& back() { return Items()[size() - 1]; }

    void push_back(Item item)
    {
        if (m_Block && m_Block->size < m_Block->capacity) {
            new (Items() + m_Block->size) Item(std::move(item));
            ++m_Block->size;
            return;
        }
        insert(end(), std::move(item));
    }
    Item* insert(Item* at, Item item)
    {
        const auto index = static_cast<size_t>(at - Items());
        if (size() == capacity())
            Regrow(std::max<size_t>(1, 2 * capacity()));
        Item* items = Items();
        const size_t count = m_Block->size;
        // The new last slot is raw memory: its item is made, then the rest shift up.
        new (items + count) Item();
        std::move_backward(items + index, items + count, items + count + 1);
        items[index] = std::move(item);
        ++m_Block->size;
        return items + index;
    }
    Item* erase(Item* at)
    {
        std::move(at + 1, end(), at);
        Items()[--m_Block->size].~Item();
        return at;
    }
    void clear()
    {
        if (!m_Block)
            return;
        std::destroy(begin(), end());
        m_Block->size = 0;
    }
    void reserve(size_t count)
    {
        if (count > capacity())
            Regrow(count);
    }
    void shrink_to_fit()
    {
        if (capacity() > size())
            Regrow(size());
    }
    void swap(CCFCompactArray& other) noexcept { std::swap(m_Block, other.m_Block); }
    // Hands every item over at once, in order; the array becomes empty.
    std::vector<Item> TakeAll()
    {
        std::vector<Item> all(std::make_move_iterator(begin()), std::make_move_iterator(end()));
        Free();
        return all;
    }

private:
    struct CBlock {
        uint32_t size;
        uint32_t capacity;
    };
    static_assert(sizeof(CBlock) % alignof(Item) == 0, "items must start aligned after the counts");

    Item* Items() const { return m_Block ? reinterpret_cast<Item*>(m_Block + 1) : nullptr; }

    void Regrow(size_t capacity)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("a node array too long");
        const size_t count = size();
        CBlock* block = nullptr;
        if (capacity > 0) {
            block = static_cast<CBlock*>(::operator new(sizeof(CBlock) + capacity * sizeof(Item)));
            block->size = static_cast<uint32_t>(count);
            block->capacity = static_cast<uint32_t>(capacity);
            std::uninitialized_move(begin(), end(), reinterpret_cast<Item*>(block + 1));
        }
        Free();
        m_Block = block;
    }
    void Free() noexcept
    {
        if (!m_Block)
            return;
        std::destroy(begin(), end());
        ::operator delete(m_Block);
        m_Block = nullptr;
    }

    CBlock* m_Block = nullptr;
};

// Owned objects in order: a node's children or parameter records.
template <class T>
using CCFOwnedList = CCFCompactArray<std::unique_ptr<T>>;

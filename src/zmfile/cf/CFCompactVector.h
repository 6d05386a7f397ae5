// A tree node's properties, kept in 16 bytes (a pointer and two 32-bit
// counts) rather than a vector's 24: a tree holds hundreds of thousands of
// nodes. The operations are the vector's that nodes use, with the vector's
// meaning; items must be default-constructible.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

// Holds one new[] block of m_Capacity constructed items, the first m_Size of them in use, so spare
// slots are live objects that get assigned to, not built. push_back goes through insert, and
// insert, reserve and shrink_to_fit resize the block through Regrow, which invalidates pointers
// into it. Moves and TakeAll hand over or drop the block by swapping.
template <class Item>
class CCFCompactVector {
public:
    CCFCompactVector() = default;
    CCFCompactVector(const CCFCompactVector&) = delete;
    CCFCompactVector& operator=(const CCFCompactVector&) = delete;
    CCFCompactVector(CCFCompactVector&& other) noexcept { swap(other); }
    CCFCompactVector& operator=(CCFCompactVector&& other) noexcept
    {
        CCFCompactVector(std::move(other)).swap(*this);
        return *this;
    }
    ~CCFCompactVector() { delete[] m_Items; }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    Item* begin() { return m_Items; }
    Item* end() { return m_Items + m_Size; }
    const Item* begin() const { return m_Items; }
    const Item* end() const { return m_Items + m_Size; }
    Item& operator[](size_t index) { return m_Items[index]; }
    const Item& operator[](size_t index) const { return m_Items[index]; }
    Item& front() { return m_Items[0]; }
    Item& back() { return m_Items[m_Size - 1]; }
    size_t capacity() const { return m_Capacity; }

    void push_back(Item item) { insert(end(), std::move(item)); }
    Item* insert(Item* at, Item item)
    {
        // Taken as an index first, since Regrow frees the block that at points into.
        const auto index = static_cast<size_t>(at - m_Items);
        if (m_Size == m_Capacity)
            Regrow(std::max<size_t>(1, 2 * size_t{m_Capacity}));
        // Shifts from the back so that no item is overwritten before it has moved.
        std::move_backward(m_Items + index, m_Items + m_Size, m_Items + m_Size + 1);
        m_Items[index] = std::move(item);
        ++m_Size;
        return m_Items + index;
    }
    Item* erase(Item* at)
    {
        std::move(at + 1, end(), at);
        // The vacated last slot stays constructed, so a fresh item is assigned to release what the
        // old one held.
        m_Items[--m_Size] = Item();
        return at;
    }
    void clear()
    {
        // The block is kept for reuse, but the items' own resources are released now.
        for (Item& item : *this)
            item = Item();
        m_Size = 0;
    }
    void reserve(size_t count)
    {
        if (count > m_Capacity)
            Regrow(count);
    }
    void shrink_to_fit()
    {
        if (m_Capacity > m_Size)
            Regrow(m_Size);
    }
    void swap(CCFCompactVector& other) noexcept
    {
        std::swap(m_Items, other.m_Items);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }
    // Hands every item over at once, in order; this becomes empty.
    std::vector<Item> TakeAll()
    {
        std::vector<Item> all(std::make_move_iterator(begin()), std::make_move_iterator(end()));
        // The temporary takes the old block and frees it, so the capacity drops to 0 as well.
        CCFCompactVector().swap(*this);
        return all;
    }

private:
    // Callers pass a capacity of at least m_Size, and m_Size stays as it was. Zero gives a null
    // block, as when an empty array is shrunk.
    void Regrow(size_t capacity)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("a node array too long");
        Item* items = capacity > 0 ? new Item[capacity] : nullptr;
        std::move(begin(), end(), items);
        delete[] m_Items;
        m_Items = items;
        m_Capacity = static_cast<uint32_t>(capacity);
    }

    Item* m_Items = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};

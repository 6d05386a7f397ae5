// One side of a graph node's links, in order. Nearly every node has one
// parent at most and few children, and a presentation holds thousands of
// nodes: one link is kept in place, and only more than one go to the heap.
// The list owns none of the nodes it names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class FastTreeNode;

class CGraphLinks {
public:
    using iterator = FastTreeNode**;
    using const_iterator = FastTreeNode* const*;

    CGraphLinks() = default;
    CGraphLinks(const CGraphLinks&) = delete;
    CGraphLinks& operator=(const CGraphLinks&) = delete;
    ~CGraphLinks()
    {
        if (IsOnHeap())
            delete[] m_Many;
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    iterator begin() { return IsOnHeap() ? m_Many : &m_One; }
    iterator end() { return begin() + m_Size; }
    const_iterator begin() const { return IsOnHeap() ? m_Many : &m_One; }
    const_iterator end() const { return begin() + m_Size; }
    FastTreeNode* operator[](size_t index) const { return begin()[index]; }

    void push_back(FastTreeNode* node)
    {
        if (m_Size == m_Capacity)
            Grow();
        begin()[m_Size++] = node;
    }
    // The links after it move up, keeping their order.
    void erase(iterator at)
    {
        std::copy(at + 1, end(), at);
        --m_Size;
    }
    // The room stays for the next links.
    void clear() { m_Size = 0; }

private:
    bool IsOnHeap() const { return m_Capacity > 1; }
    void Grow()
    {
        const uint32_t capacity = m_Capacity * 2;
        auto** many = new FastTreeNode*[capacity];
        std::copy(begin(), end(), many);
        if (IsOnHeap())
            delete[] m_Many;
        m_Many = many;
        m_Capacity = capacity;
    }

    union {
        FastTreeNode* m_One = nullptr;
        FastTreeNode** m_Many;
    };
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 1;
};

// One stack of the scene walk. It starts with one entry, so a top always
// exists; the walk pushes on the way down and pops on the way up, and taking
// away that first entry is an unbalanced walk.
#pragma once

#include <cstdint>
#include <deque>

#include "components/asset/ComponentErrors.h"

template <class T>
class CTraversalStack {
public:
    explicit CTraversalStack(const T& first) : m_Entries{first} {}

    void Push(const T& value) { m_Entries.push_back(value); }
    // The top entry, removed; the first entry cannot be popped.
    T Pop()
    {
        ZV_CHECK(m_Entries.size() > 1, kErrorUnbalancedTraversal, "popping the first entry of a walk stack");
        T top = m_Entries.back();
        m_Entries.pop_back();
        return top;
    }
    // Pop without handing the entry back.
    void Drop()
    {
        ZV_CHECK(m_Entries.size() > 1, kErrorUnbalancedTraversal, "popping the first entry of a walk stack");
        m_Entries.pop_back();
    }
    T& Top() { return m_Entries.back(); }
    const T& Top() const { return m_Entries.back(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    // Back to one entry holding the value.
    void Reset(const T& first) { m_Entries.assign(1, first); }

private:
    std::deque<T> m_Entries;
};

// An ordered, growable sequence of attributes held by value: the payload of
// list attributes and the argument list of property commands. Copying copies
// each element by attribute assignment, so shared elements stay shared.
#pragma once

#include <cstdint>
#include <vector>

#include "properties/attributes/Attribute.h"

class CAttributeList {
public:
    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    // An index outside 0..count-1 raises the generic failure.
    CAttribute& GetAt(int32_t index);
    const CAttribute& GetAt(int32_t index) const { return const_cast<CAttributeList*>(this)->GetAt(index); }
    CAttribute& operator[](int32_t index) { return GetAt(index); }
    const CAttribute& operator[](int32_t index) const { return GetAt(index); }

    void Add(const CAttribute& value) { m_Items.push_back(value); }
    void RemoveAt(int32_t index);
    void Clear() { m_Items.clear(); }

    auto begin() { return m_Items.begin(); }
    auto end() { return m_Items.end(); }
    auto begin() const { return m_Items.begin(); }
    auto end() const { return m_Items.end(); }

    // Same count and every pair equal by attribute equality, in order.
    bool operator==(const CAttributeList& other) const { return m_Items == other.m_Items; }
    bool operator!=(const CAttributeList& other) const { return !(*this == other); }

private:
    std::vector<CAttribute> m_Items;
};

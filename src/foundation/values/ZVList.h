// A list of strings with a selected index (-1 when none): the data-list value.
// The list only keeps, copies and compares the selected index; its users give
// it meaning. An index outside 0..count-1 raises the generic failure.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/CString.h"

class ZVList {
public:
    ZVList() = default;
    ZVList(const ZVList&) = default;
    ZVList& operator=(const ZVList&) = default;
    ZVList(ZVList&&) noexcept = default;
    ZVList& operator=(ZVList&&) noexcept = default;

    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    // Appends; returns the new element's index.
    int32_t Add(const CString& item);
    const CString& At(int32_t index) const;
    void SetAt(int32_t index, const CString& item);
    void RemoveAt(int32_t index);
    // Removes every element; the selected index stays as it is.
    void Clear() { m_Items.clear(); }

    int32_t GetSelectedIndex() const { return m_SelectedIndex; }
    void SetSelectedIndex(int32_t index) { m_SelectedIndex = index; }

    // Same strings (case counts) in the same order and the same selected index.
    bool operator==(const ZVList& other) const;
    bool operator!=(const ZVList& other) const { return !(*this == other); }

private:
    size_t CheckedIndex(int32_t index) const;

    std::vector<CString> m_Items;
    int32_t m_SelectedIndex = -1;
};

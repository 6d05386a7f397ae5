/*
 * Implements the string list's element access and comparison. Reading, replacing and removing all
 * pass through one index check, which throws before the vector is touched.
 */
#include "foundation/values/ZVList.h"

#include "foundation/errors/ZVException.h"

size_t ZVList::CheckedIndex(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        ZV_THROW(kErrorGeneric);
    return static_cast<size_t>(index);
}

int32_t ZVList::Add(const CString& item)
{
    m_Items.push_back(item);
    return GetCount() - 1;
}

const CString& ZVList::At(int32_t index) const
{
    return m_Items[CheckedIndex(index)];
}

void ZVList::SetAt(int32_t index, const CString& item)
{
    m_Items[CheckedIndex(index)] = item;
}

void ZVList::RemoveAt(int32_t index)
{
    // Later elements move down by one, while the selected index keeps its number.
    m_Items.erase(m_Items.begin() + static_cast<ptrdiff_t>(CheckedIndex(index)));
}

bool ZVList::operator==(const ZVList& other) const
{
    // Equal sizes are established first, so the loop can index both lists with one counter.
    if (m_SelectedIndex != other.m_SelectedIndex || m_Items.size() != other.m_Items.size())
        return false;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (!m_Items[i].EqualsCase(other.m_Items[i]))
            return false;
    }
    return true;
}

/*
 * Keeps a fixed source list and a working copy that exists while at least one instance is
 * registered. The count and the copy change under the same lock, so readers see them in step.
 */
#include "loading/interpreters/SharedExtensionList.h"

#include <algorithm>

CSharedExtensionList::CSharedExtensionList(std::initializer_list<const char16_t*> extensions)
    : m_Source(extensions.begin(), extensions.end())
{
}

void CSharedExtensionList::AddInstance()
{
    std::lock_guard lock(m_Lock);
    if (m_Live == 0)
        m_Entries = m_Source;
    ++m_Live;
}

void CSharedExtensionList::RemoveInstance()
{
    std::lock_guard lock(m_Lock);
    // The first test keeps an unmatched removal from taking the count below 0.
    if (m_Live > 0 && --m_Live == 0)
        m_Entries.clear();
}

int32_t CSharedExtensionList::GetLiveCount() const
{
    std::lock_guard lock(m_Lock);
    return m_Live;
}

int32_t CSharedExtensionList::GetCount() const
{
    std::lock_guard lock(m_Lock);
    return static_cast<int32_t>(m_Entries.size());
}

void CSharedExtensionList::CopyEntry(int32_t index, char16_t* buffer, int32_t capacity) const
{
    if (!buffer || capacity < 1)
        return;
    std::lock_guard lock(m_Lock);
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    const CString& entry = m_Entries[static_cast<size_t>(index)];
    const int32_t count = std::min(entry.GetLength(), capacity);
    std::copy_n(entry.GetText(), count, buffer);
    // "MPEG" with capacity 5 is terminated; with capacity 4 it fills the buffer and has no
    // terminator.
    if (count < capacity)
        buffer[count] = u'\0';
}

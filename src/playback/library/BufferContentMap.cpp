/*
 * Remembers the first buffer id entered for each content id; finding an entry by its buffer takes
 * a linear search, as the map is ordered by content.
 */
#include "playback/library/BufferContentMap.h"

CGUID CBufferContentMap::Lookup(const CGUID& contentId) const
{
    auto found = m_Entries.find(contentId);
    return found != m_Entries.end() ? found->second : CGUID();
}

void CBufferContentMap::EraseFirstWithBuffer(const CGUID& bufferId)
{
    for (auto entry = m_Entries.begin(); entry != m_Entries.end(); ++entry) {
        if (entry->second == bufferId) {
            // The erased iterator is invalid, so the loop must end here.
            m_Entries.erase(entry);
            return;
        }
    }
}

bool CBufferContentMap::InsertIfAbsent(const CGUID& contentId, const CGUID& bufferId, CGUID& existing)
{
    auto [entry, inserted] = m_Entries.try_emplace(contentId, bufferId);
    if (!inserted)
        existing = entry->second;
    return inserted;
}

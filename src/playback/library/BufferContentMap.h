// The library's record of which content was cached first: content id (the
// digest of a buffer's bytes) to the buffer id under which that content is
// cached, so identical media are kept once.
#pragma once

#include <map>

#include "foundation/values/GUID.h"

class CBufferContentMap {
public:
    CBufferContentMap() = default;
    CBufferContentMap(const CBufferContentMap&) = delete;
    CBufferContentMap& operator=(const CBufferContentMap&) = delete;
    virtual ~CBufferContentMap() = default;

    // The buffer id of the content, or the null id.
    CGUID Lookup(const CGUID& contentId) const;
    bool Contains(const CGUID& contentId) const { return m_Entries.count(contentId) != 0; }
    void Clear() { m_Entries.clear(); }
    void Erase(const CGUID& contentId) { m_Entries.erase(contentId); }
    // Erases the first entry (in content-id order) that names the buffer.
    void EraseFirstWithBuffer(const CGUID& bufferId);
    // Enters content -> buffer and answers true; when the content is there
    // already, existing takes its buffer id and nothing is entered.
    bool InsertIfAbsent(const CGUID& contentId, const CGUID& bufferId, CGUID& existing);
    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }

private:
    std::map<CGUID, CGUID> m_Entries;
};

// The frame's list of recently opened presentations, most recent first, kept
// in the settings store under the player's key + "MRU", sub-key "Recent
// Document List": "DocumentCount" (the maximum, 2 to 16) and "Document1"
// (the most recent) onwards.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/CString.h"

class CRecentDocumentList {
public:
    static constexpr int32_t kDefaultMaximum = 12;
    static constexpr int32_t kLeastMaximum = 2;
    static constexpr int32_t kMostMaximum = 16;
    // A stored name takes at most this many bytes with its terminator.
    static constexpr size_t kNameBytes = 260;

    // key: the player's key; the list lives below key + "MRU".
    explicit CRecentDocumentList(const CString& key);

    void SetMaximum(int32_t maximum);
    int32_t GetMaximum() const { return m_Maximum; }
    // Replaces the list with the stored one (its maximum too, clamped).
    void Read();
    // Stores the list and drops the values past its end; false when the store refused.
    bool Write() const;

    // Moves the name to the top (an entry equal to it ignoring case goes),
    // dropping the oldest when full. A name too long to store is not added.
    void Add(const CString& name);
    // Removes the first entry equal to the name ignoring case; false when none.
    bool Remove(const CString& name);

    const std::vector<CString>& GetEntries() const { return m_Entries; }
    // The menu text of an entry: "&1 name" with the name's start cut so that
    // the whole stays within width characters, its "&" doubled.
    static CString MenuText(int32_t number, const CString& name, int32_t width = 48);

private:
    CString m_Key;
    int32_t m_Maximum = kDefaultMaximum;
    std::vector<CString> m_Entries;
};

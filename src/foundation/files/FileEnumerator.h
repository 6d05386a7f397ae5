// CFileEnumerator: a snapshot of a directory's entries (files and
// subdirectories, never "." or "..") as full paths, folder + "/" + name, in
// the order the file system lists them, with a cursor.
#pragma once

#include <vector>

#include "foundation/text/CString.h"

class CEnumerator {
public:
    virtual ~CEnumerator() = default;
};

class CFileEnumerator : public CEnumerator {
public:
    // An unreadable or missing directory gives no entries.
    explicit CFileEnumerator(const CString& directory);

    virtual bool IsDone() const { return m_Index >= GetCount(); }
    virtual void Next() { ++m_Index; }
    // Moves on n entries, stopping at the end.
    virtual void Skip(int32_t n);
    // Valid only while IsDone is false; raises the generic failure otherwise.
    virtual CString GetCurrent() const;
    virtual int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }

private:
    int32_t m_Index = 0;
    std::vector<CString> m_Entries;
};

/*
 * Reads the whole directory once in the constructor and closes it, so the cursor then moves over a
 * stored list that later changes on disk do not touch.
 */
#include "foundation/files/FileEnumerator.h"

#include <dirent.h>

#include <cstring>

#include "foundation/errors/ZVException.h"

CFileEnumerator::CFileEnumerator(const CString& directory)
{
    CString prefix = directory;
    int32_t length = prefix.GetLength();
    // "/a" and "/a/" both give "/a/x"; for the root the prefix becomes empty and entries read
    // "/x".
    if (length > 0 && prefix.GetAt(length - 1) == u'/')
        prefix.SetLength(length - 1);
    DIR* folder = ::opendir(directory.GetAnsiText());
    if (!folder)
        return;
    while (dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        m_Entries.push_back(prefix + CString(u"/") + CString::FromAnsi(entry->d_name));
    }
    ::closedir(folder);
}

void CFileEnumerator::Skip(int32_t n)
{
    // Added in 64 bits so that a large n cannot overflow.
    int64_t index = int64_t{m_Index} + n;
    m_Index = static_cast<int32_t>(index > GetCount() ? GetCount() : index < 0 ? 0 : index);
}

CString CFileEnumerator::GetCurrent() const
{
    ZV_CHECK(m_Index >= 0 && m_Index < GetCount(), kErrorGeneric);
    return m_Entries[static_cast<size_t>(m_Index)];
}

/*
 * Hands out temporary paths in one folder and remembers them until they are deleted or forgotten.
 * The two naming functions get the folder from the shared record, which makes it on first use, and
 * add the path they return. Folder, Add, Forget, TakeAll and List each take the same non-recursive
 * mutex, so none may call another while holding it.
 */
#include "foundation/files/TempFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "foundation/files/FilePath.h"

namespace {

class CTempFileRecord {
public:
    ~CTempFileRecord()
    {
        // Leaves recorded files alone; the folder goes only when empty.
        if (!m_Folder.empty())
            ::rmdir(m_Folder.c_str());
    }

    // Made on first use: mkdtemp gives a fresh folder only we may enter, so
    // nobody can plant a file or a link under the names we hand out.
    std::string Folder()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Folder.empty()) {
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/zmplayer-XXXXXX";
            // mkdtemp fills in the X characters in place. On failure m_Folder stays empty, so the
            // next call tries again.
            if (::mkdtemp(pattern.data()))
                m_Folder = pattern;
        }
        return m_Folder;
    }

    void Add(const CString& path)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Paths.insert(path);
    }

    void Forget(const CString& path)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The added slash limits the match to paths inside: forgetting "/t/a" drops "/t/a/x" but
        // keeps "/t/ab".
        std::u16string prefix = path.ToU16String() + u"/";
        for (auto it = m_Paths.begin(); it != m_Paths.end();) {
            if (*it == path || it->ToU16String().starts_with(prefix))
                it = m_Paths.erase(it);
            else
                ++it;
        }
    }

    std::vector<CString> TakeAll()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Copied and cleared under one lock, so two callers cannot both receive the same entry.
        std::vector<CString> all(m_Paths.begin(), m_Paths.end());
        m_Paths.clear();
        return all;
    }

    std::vector<CString> List()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return std::vector<CString>(m_Paths.begin(), m_Paths.end());
    }

private:
    std::mutex m_Lock;
    std::string m_Folder;
    std::set<CString> m_Paths;
};

CTempFileRecord& Record()
{
    // Built on the first call and destroyed at normal exit, when the folder is removed if empty.
    static CTempFileRecord record;
    return record;
}

}  // namespace

CString GetTempFilesFolder()
{
    return CString::FromAnsi(Record().Folder().c_str());
}

CString MakeTempFileName()
{
    std::string folder = Record().Folder();
    if (folder.empty())
        return CString();
    std::string pattern = folder + "/~zvXXXXXX.tmp";
    // The 4 is the length of ".tmp", which must stay as it is after the X characters. The file
    // remains after closing and so keeps the name taken.
    int file = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (file < 0)
        return CString();
    ::close(file);
    CString path = CString::FromAnsi(pattern.c_str());
    Record().Add(path);
    return path;
}

CString MakeNamedTempFile(const CString& name)
{
    // The name must stay inside the folder: it is about to be deleted there.
    if (name.Find(CString(u"/")) != kNotFound)
        return CString();
    std::string folder = Record().Folder();
    if (folder.empty())
        return CString();
    CString path = CString::FromAnsi((folder + "/Zevro.").c_str()) + name;
    ::unlink(path.GetAnsiText());
    // Recorded before the caller creates the file; unlinking a path that was never created merely
    // fails.
    Record().Add(path);
    return path;
}

void DeleteTemporaryFiles()
{
    for (const CString& path : Record().TakeAll())
        ::unlink(path.GetAnsiText());
}

std::vector<CString> GetRecordedTempFiles()
{
    return Record().List();
}

void ForgetTempFile(const CString& path)
{
    Record().Forget(path);
}

// A fresh directory under the system's temporary folder for one test,
// removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/text/CString.h"

// Gives a test a directory of its own: the constructor creates it, the helpers name, write and
// read files beneath it, and the destructor removes the whole tree.
class CScratchDirectory {
public:
    CScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zm-test-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the writable string; when it fails
        // the path stays empty.
        if (::mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CScratchDirectory()
    {
        std::error_code ignored;
        // An empty path means nothing was created. The error code overload keeps a failed removal
        // from throwing out of the destructor.
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    CScratchDirectory(const CScratchDirectory&) = delete;
    CScratchDirectory& operator=(const CScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::string Of(const std::string& name) const { return (m_Path / name).string(); }
    CString TextOf(const std::string& name) const { return CString::FromAnsi(Of(name).c_str()); }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(m_Path / name, std::ios::binary);
        out << bytes;
    }
    std::string Read(const std::string& name) const
    {
        // A file that can't be opened reads as an empty string.
        std::ifstream in(m_Path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_Path;
};

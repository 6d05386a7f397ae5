// A file in memory with a path, for fuzz targets whose reader takes a path:
// each input replaces the contents, and nothing touches the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

class CMemoryFile {
public:
    CMemoryFile() : m_Fd(memfd_create("zm-fuzz-input", 0)) {}
    ~CMemoryFile()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    // The path the contents are read through; empty when there is no file.
    std::string Write(const uint8_t* data, size_t size)
    {
        if (m_Fd < 0 || ftruncate(m_Fd, 0) != 0)
            return std::string();
        size_t written = 0;
        while (written < size) {
            const ssize_t n = pwrite(m_Fd, data + written, size - written, static_cast<off_t>(written));
            if (n <= 0)
                return std::string();
            written += static_cast<size_t>(n);
        }
        return "/proc/self/fd/" + std::to_string(m_Fd);
    }

private:
    int m_Fd;
};

// The input as a file for this process's one memory file; empty when there
// is none.
inline std::string WriteInputFile(const uint8_t* data, size_t size)
{
    static CMemoryFile file;
    return file.Write(data, size);
}

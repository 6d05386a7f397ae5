#include "foundation/bytes/FileToBuffer.h"

#include <sys/stat.h>

#include <limits>
#include <new>

#include "foundation/bytes/FileStream.h"
#include "foundation/errors/IOException.h"

bool ReadFileToBuffer(const CString& path, std::unique_ptr<uint8_t[]>& buffer, int32_t& size)
{
    buffer.reset();
    size = 0;
    // The whole size, not its low 32 bits: a file of 4 GB and a few bytes must
    // not pass for a small one.
    struct stat info {};
    if (::stat(path.GetAnsiText(), &info) != 0 || info.st_size <= 0 ||
        info.st_size >= std::numeric_limits<int32_t>::max())
        return false;
    const auto length = static_cast<int32_t>(info.st_size);
    try {
        CFileInputStream in(path);
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1]);
        if (!block || in.Read(block.get(), length) != length)
            return false;
        block[static_cast<size_t>(length)] = 0;
        buffer = std::move(block);
        size = length;
        return true;
    } catch (const CIOException&) {
        return false;
    }
}

/*
 * Opens files for reading without waiting and keeps only regular ones. OpenRegularFile passes what
 * it opened to KeepRegularFile, which checks it and turns blocking reads back on. ReadFileChunk
 * returns at most 16 KiB a call, so a longer read takes several.
 */
#include "foundation/files/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include "foundation/threads/ThreadWatch.h"

namespace {

const char* ErrorText(int error)
{
    // The description is static text, so callers may keep the pointer; an unknown error number
    // gives null.
    const char* text = ::strerrordesc_np(error);
    return text ? text : "Cannot be opened";
}

}  // namespace

const char* KeepRegularFile(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return ErrorText(errno);
    // A directory can be opened for reading, so it is refused here with its own text.
    if (S_ISDIR(info.st_mode))
        return ErrorText(EISDIR);
    if (!S_ISREG(info.st_mode))
        return "Not a regular file";
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return ErrorText(errno);
    return nullptr;
}

CRegularFileOpen OpenRegularFile(const char* path, int folder, int flags)
{
    CRegularFileOpen result;
    {
        const COutsideWait wait;
        result.file = CFileDescriptor(::openat(folder, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
    }
    if (!result.file.IsOpen()) {
        result.error = errno;
        result.why = ErrorText(result.error);
        return result;
    }
    result.why = KeepRegularFile(result.file.Get());
    if (result.why)
        result.file.Close();
    return result;
}

ssize_t ReadFileChunk(int fd, void* out, size_t count)
{
    char chunk[16 * 1024];
    ssize_t n;
    {
        const COutsideWait wait;
        n = ::read(fd, chunk, std::min(count, sizeof chunk));
    }
    if (n > 0)
        std::memcpy(out, chunk, static_cast<size_t>(n));
    return n;
}

#include "foundation/files/RegularFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

const char* ErrorText(int error)
{
    const char* text = ::strerrordesc_np(error);
    return text ? text : "Cannot be opened";
}

}  // namespace

const char* KeepRegularFile(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return ErrorText(errno);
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
    result.file = CFileDescriptor(::openat(folder, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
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

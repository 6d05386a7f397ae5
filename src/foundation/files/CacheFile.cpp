/*
 * Makes a scratch file that only its descriptor keeps alive, and moves whole blocks to and from a
 * descriptor at given offsets. Opening prefers a file that never has a name and falls back to one
 * whose name is removed at once.
 */
#include "foundation/files/CacheFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "foundation/files/PrivateFolder.h"
#include "foundation/files/UserCacheFolder.h"

CFileDescriptor OpenUnnamedCacheFile()
{
    const std::string root = GetUserCacheFolder();
    if (root.empty())
        return CFileDescriptor();
    const std::string folder = root + "/media";
    if (!MakePrivateFolder(folder))
        return CFileDescriptor();
    // Creating and unlinking both go through this descriptor, so they act on the same folder even
    // if its path changes meanwhile.
    CFileDescriptor directory(OpenPrivateFolder(folder));
    if (!directory.IsOpen())
        return CFileDescriptor();
    CFileDescriptor file(::openat(directory.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.IsOpen())
        return file;
    // A file system without unnamed files: a fresh name, made exclusively and
    // taken away again at once.
    std::random_device seed;
    std::mt19937_64 random(static_cast<uint64_t>(seed()) << 32 ^ seed());
    // Only a name already taken is worth another try; any other error ends the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = "spill-" + std::to_string(random());
        file = CFileDescriptor(
            ::openat(directory.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.IsOpen()) {
            // A file whose name cannot be removed is not handed out, since it would outlive its
            // descriptor.
            if (::unlinkat(directory.Get(), name.c_str(), 0) != 0)
                return CFileDescriptor();
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    return CFileDescriptor();
}

bool WriteAllAt(int fd, const void* bytes, int64_t count, int64_t offset)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t wrote = ::pwrite(fd, at, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (wrote <= 0)
            return false;
        at += wrote;
        count -= wrote;
        offset += wrote;
    }
    return true;
}

bool ReadAllAt(int fd, void* bytes, int64_t count, int64_t offset)
{
    auto* at = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t got = ::pread(fd, at, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before count bytes were read; the buffer may then be partly
        // filled.
        if (got <= 0)
            return false;
        at += got;
        count -= got;
        offset += got;
    }
    return true;
}

/*
 * Moves whole files between disk and memory through a CFileDescriptor; the text reader is a copy
 * of what the byte reader returned.
 */
#include "foundation/files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/files/DescriptorWrite.h"
#include "foundation/files/FileDescriptor.h"

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit)
{
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0)
        return std::nullopt;
    // The size it tells, when it tells one, is read in place; reading goes on
    // to the end all the same.
    std::vector<uint8_t> bytes(std::min(static_cast<size_t>(std::max<off_t>(info.st_size, 0)), limit));
    size_t done = 0;
    uint8_t spare[16384];
    // The size the file tells only sets the first room: reads fill bytes in place, then go through
    // spare until read gives 0.
    for (;;) {
        const bool inPlace = done < bytes.size();
        uint8_t* into = inPlace ? bytes.data() + done : spare;
        const ssize_t count = ::read(file.Get(), into, inPlace ? bytes.size() - done : sizeof spare);
        if (count < 0 && errno == EINTR)
            continue;
        // done never passes limit, so limit - done cannot wrap. With limit 10 and a file telling
        // 12 bytes, 10 are read in place and the next read, into spare, finds more than the 0
        // still allowed.
        if (count < 0 || static_cast<size_t>(count) > limit - done)
            return std::nullopt;
        if (count == 0)
            break;
        if (!inPlace)
            bytes.insert(bytes.end(), spare, spare + count);
        done += static_cast<size_t>(count);
    }
    // Drops the room left over when the file ended before its told size.
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> ReadWholeTextFile(const std::string& path, size_t limit)
{
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, limit);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool WriteWholeFile(const std::string& path, std::string_view bytes)
{
    CFileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    // A failed Close() counts as a failed write. After a failure the file may be left empty or
    // partly written.
    return file.IsOpen() && WriteWholeBuffer(file.Get(), bytes) && file.Close();
}

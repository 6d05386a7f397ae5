/*
 * Loops over write, dropping what each call took: if 4 of 10 bytes go, 6 remain.
 */
#include "foundation/files/DescriptorWrite.h"

#include <unistd.h>

#include <cerrno>

bool WriteWholeBuffer(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

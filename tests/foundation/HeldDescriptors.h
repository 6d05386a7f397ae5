// The descriptors this process holds, as /proc lists them, for tests that
// check what a started program could inherit.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

struct CHeldDescriptor {
    int fd = -1;
    std::string target;  // a path, or "socket:[...]", "pipe:[...]" ...
    bool closeOnExec = false;
};

inline std::vector<CHeldDescriptor> HeldDescriptors()
{
    std::vector<CHeldDescriptor> held;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr)
        return held;
    while (const dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == ::dirfd(listing))
            continue;
        char target[4096];
        const ssize_t length = ::readlinkat(::dirfd(listing), entry->d_name, target, sizeof target - 1);
        const int flags = ::fcntl(fd, F_GETFD);
        if (length < 0 || flags < 0)
            continue;  // closed meanwhile
        held.push_back({fd, std::string(target, static_cast<size_t>(length)), (flags & FD_CLOEXEC) != 0});
    }
    ::closedir(listing);
    return held;
}

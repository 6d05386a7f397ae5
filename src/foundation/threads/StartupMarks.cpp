/*
 * Appends one line per distinct phase to a file opened at the first mark, with the descriptor and
 * the list of written phases shared by all threads.
 */
#include "foundation/threads/StartupMarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

struct CMarkFile {
    std::mutex mutex;
    int fd = -1;
    std::vector<const char*> marked;

    CMarkFile()
    {
        const char* path = std::getenv("ZM_STARTUP_MARKS");
        if (path != nullptr && path[0] != '\0')
            fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
};

CMarkFile& Marks()
{
    // Never destroyed: marks may come from threads that outlive main.
    static CMarkFile* marks = new CMarkFile();
    return *marks;
}

}  // namespace

void MarkStartup(const char* phase)
{
    CMarkFile& marks = Marks();
    if (marks.fd < 0)
        return;
    timespec now{};
    // Read before the lock, so that waiting for another thread does not delay the stamp.
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::lock_guard lock(marks.mutex);
    for (const char* seen : marks.marked)
        if (std::strcmp(seen, phase) == 0)
            return;
    // Only the pointer is kept, and later calls compare through it.
    marks.marked.push_back(phase);
    char line[96];
    const int length =
        std::snprintf(line, sizeof(line), "%s %lld.%09ld\n", phase, static_cast<long long>(now.tv_sec), now.tv_nsec);
    // snprintf returns the untruncated length, so the write is capped at the 95 characters the
    // buffer can hold.
    if (length > 0)
        static_cast<void>(
            write(marks.fd, line, static_cast<size_t>(std::min(length, static_cast<int>(sizeof(line)) - 1))));
}

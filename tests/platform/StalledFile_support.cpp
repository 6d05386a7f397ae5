// Reads that stall on regular files, as on a share that went away: preloaded
// into a program, every read of a file whose name ends in ".stall" waits
// ZM_STALLED_FILE_SECONDS (600 unless set) before it reads; with
// ZM_STALLED_FILE_LOG each stall that begins adds a line "stall NAME" to that
// file. Every other file reads as usual. Opens and closes are watched to know
// which descriptors name such files.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Descriptors from 4096 up are not tracked, so reads on them never stall.
constexpr int kTracked = 4096;
constexpr size_t kNameBytes = 64;
// Indexed by descriptor. Static storage starts out false, so a descriptor that did not come
// through one of the opens below reads as usual.
std::atomic<bool> g_Stalled[kTracked];
char g_Names[kTracked][kNameBytes];

bool IsStalledName(const char* path)
{
    if (!path)
        return false;
    const size_t length = std::strlen(path);
    return length >= 6 && std::strcmp(path + length - 6, ".stall") == 0;
}

// Runs after every open with its result; the -1 of a failed open is ignored. The flag is stored
// for ordinary names too, which clears anything left from an earlier file with the same descriptor
// number.
void Note(int fd, const char* path)
{
    if (fd < 0 || fd >= kTracked)
        return;
    const bool stalled = IsStalledName(path);
    if (stalled) {
        const char* slash = std::strrchr(path, '/');
        // "/mnt/share/clip.stall" is kept as "clip.stall", cut to 63 characters if longer. The
        // name is written before the flag is set, so a read that sees the flag finds the name
        // complete.
        std::snprintf(g_Names[fd], kNameBytes, "%s", slash ? slash + 1 : path);
    }
    g_Stalled[fd].store(stalled);
}

void NoteStall(int fd)
{
    const char* log = std::getenv("ZM_STALLED_FILE_LOG");
    if (!log)
        return;
    if (FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "stall %s\n", g_Names[fd]);
        std::fclose(file);
    }
}

template <class Function>
Function Next(const char* name)
{
    // RTLD_NEXT finds the definition after this library's own; calling the function by its plain
    // name from its replacement would recurse without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

unsigned StallSeconds()
{
    const char* text = std::getenv("ZM_STALLED_FILE_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? static_cast<unsigned>(seconds) : 600u;
}

mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    // The mode is handed on with every call; open takes no notice of it unless a file is created.
    const int fd = next(path, flags, mode);
    Note(fd, path);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    const int fd = next(path, flags, mode);
    Note(fd, path);
    return fd;
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    const int fd = next(folder, path, flags, mode);
    // The name is judged by path alone, so the folder descriptor plays no part in whether reads
    // stall.
    Note(fd, path);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    const int fd = next(folder, path, flags, mode);
    Note(fd, path);
    return fd;
}

extern "C" int close(int fd)
{
    // Cleared before the real close. Once that returns, another thread's open may get the same
    // number, and clearing the flag then would undo what that open had just noted.
    if (fd >= 0 && fd < kTracked)
        g_Stalled[fd].store(false);
    static const auto next = Next<int (*)(int)>("close");
    return next(fd);
}

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    // The flag stays set after a stall, so each read of the file waits anew: three reads at 600
    // seconds take 1800, the one that finds the end of the file included.
    if (fd >= 0 && fd < kTracked && g_Stalled[fd].load()) {
        NoteStall(fd);
        // sleep returns the seconds left when a signal handler interrupts it. Of 600 seconds
        // broken off after 200, the loop sleeps the other 400.
        unsigned left = StallSeconds();
        while (left > 0)
            left = ::sleep(left);
    }
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return next(fd, buffer, count);
}

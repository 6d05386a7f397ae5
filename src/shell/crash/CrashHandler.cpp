#include "shell/crash/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "foundation/files/PrivateFolder.h"
#include "foundation/threads/SignalStack.h"
#include "shell/crash/CrashDumpFormat.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

int g_DumpFile = -1;
char g_DumpPath[4096];
struct sigaction g_Previous[kSignalCount];
// The thread writing the dump (0: none yet); lock-free, so usable in the handler.
std::atomic<pid_t> g_Writer{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Everything below runs inside the handler: only async-signal-safe calls.
void WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

void WriteHex(int fd, uintptr_t value)
{
    char digits[2 + 2 * sizeof value + 1];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    *--p = 'x';
    *--p = '0';
    WriteAll(fd, p, static_cast<size_t>(end - p));
}

void WriteDecimal(int fd, long value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    const bool negative = value < 0;
    unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    WriteAll(fd, p, static_cast<size_t>(end - p));
}

void WriteField(int fd, const char* name, uintptr_t value)
{
    WriteText(fd, name);
    WriteText(fd, " ");
    WriteHex(fd, value);
    WriteText(fd, "\n");
}

uintptr_t ProgramCounter(void* context)
{
#if defined(__x86_64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

void WriteDump(int fd, int signal, const siginfo_t* info, void* context)
{
    const uintptr_t pc = context ? ProgramCounter(context) : 0;
    void* frames[kCrashDumpMaxFrames];
    int count = backtrace(frames, kCrashDumpMaxFrames);
    // The handler's own frames and the signal trampoline come first; the
    // text starts at the interrupted instruction when the walk found it.
    int first = 0;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) {
            first = i;
            break;
        }

    WriteText(fd, kCrashDumpMagic);
    WriteText(fd, "\nsignal ");
    WriteDecimal(fd, signal);
    WriteText(fd, "\ncode ");
    WriteDecimal(fd, info ? info->si_code : 0);
    WriteText(fd, "\n");
    WriteField(fd, "address", info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    WriteField(fd, "pc", pc);
    char exe[4096];
    const ssize_t exeLength = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    WriteText(fd, "exe ");
    if (exeLength > 0)
        WriteAll(fd, exe, static_cast<size_t>(exeLength));
    WriteText(fd, "\nframes ");
    WriteDecimal(fd, count - first);
    WriteText(fd, "\n");
    for (int i = first; i < count; ++i) {
        WriteHex(fd, reinterpret_cast<uintptr_t>(frames[i]));
        WriteText(fd, "\n");
    }
    WriteText(fd, kCrashDumpMapsLine);
    WriteText(fd, "\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(maps, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            WriteAll(fd, chunk, static_cast<size_t>(n));
        }
        ::close(maps);
    }
    WriteText(fd, kCrashDumpEndLine);
    WriteText(fd, "\n");
    ::fsync(fd);
}

// Threads that fault while another writes the dump wait here for it to end
// the process; one that never does still lets them go after a while.
void WaitForTheWriter()
{
    for (int i = 0; i < 1000; ++i) {
        timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    // The first thread to fault writes the one dump of this crash.
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t writer = 0;
    if (g_Writer.compare_exchange_strong(writer, self)) {
        if (g_DumpFile >= 0)
            WriteDump(g_DumpFile, signal, info, context);
    } else if (writer != self) {
        WaitForTheWriter();
    }
    // (A fault inside the writer's own handler goes straight on.)
    // Re-raise with the default action: the process ends as it would have
    // without us (core file, exit status).
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
}

// A new file in the private folder, never through a link nor over a file
// already there (an unoffered dump of an earlier process of the same number).
int CreateDumpFile(const std::string& folder, std::string& path)
{
    const int directory = OpenPrivateFolder(folder);
    if (directory < 0)
        return -1;
    const std::string stem = "crash-" + std::to_string(::getpid());
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::string name = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".dump";
        fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            path = folder + "/" + name;
        else if (errno != EEXIST)
            break;
    }
    ::close(directory);
    return fd;
}

}  // namespace

bool InstallCrashHandler(const std::string& folder)
{
    UninstallCrashHandler();
    // No private folder, no dump: a shared one would let others read it,
    // plant one or redirect it.
    if (folder.empty() || !MakePrivateFolder(folder))
        return false;
    std::string path;
    const int fd = CreateDumpFile(folder, path);
    if (fd < 0)
        return false;
    if (path.size() >= sizeof g_DumpPath) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    std::memcpy(g_DumpPath, path.c_str(), path.size() + 1);
    g_DumpFile = fd;
    g_Writer = 0;

    // The first backtrace loads the unwinder, which allocates: never in the handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    // This thread's handler stack, and one for every thread started from now on.
    EnableThreadSignalStacks();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_Previous[i]);
    return true;
}

void UninstallCrashHandler()
{
    if (g_DumpFile < 0)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_Previous[i], nullptr);
    ::close(g_DumpFile);
    g_DumpFile = -1;
    ::unlink(g_DumpPath);
    g_DumpPath[0] = 0;
}

std::string GetCrashDumpPath()
{
    return g_DumpFile >= 0 ? std::string(g_DumpPath) : std::string();
}

// A program that installs the crash handler and then crashes the way its
// second argument names, in a function of a known name that is never
// inlined, so a test can look for it in the report:
//   null-write               on the main thread
//   thread-null-write        on a std::thread
//   stack-overflow           on the main thread
//   thread-stack-overflow    on one of the system's own threads (CThread)
//   two-threads-null-write   two threads at the same instant
//   abort
//   linked-null-write        null-write, with the dump's first name already
//                            a link to the file the third argument names
// The first argument is the crash folder.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/threads/Thread.h"
#include "shell/crash/CrashHandler.h"

// Seen by the sanitizers as an ordinary pointer; the crash is the point.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void ZmCrashTestNullWrite(volatile int* target)
{
    *target = 42;
}

extern "C" __attribute__((noinline)) void ZmCrashTestAbort()
{
    std::abort();
}

volatile bool g_KeepRecursing = true;

// Runs out of stack: the handler must still have its own.
extern "C" __attribute__((noinline)) int ZmCrashTestRecurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return g_KeepRecursing ? ZmCrashTestRecurse(depth + 1) + frame[0] : 0;
}

namespace {

void NullWrite()
{
    volatile int* volatile target = nullptr;
    ZmCrashTestNullWrite(target);
}

class CRecursion : public IRunnable {
public:
    int32_t Run(intptr_t) override { return ZmCrashTestRecurse(0); }
};

// Both threads wait at the line, then fault together.
void TwoThreadsFault()
{
    std::atomic<int> ready{0};
    auto body = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        NullWrite();
    };
    std::thread first(body);
    std::thread second(body);
    first.join();
    second.join();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string how = argv[2];
    if (how == "linked-null-write") {
        if (argc != 4)
            return 2;
        std::filesystem::create_directories(argv[1]);
        const std::string name = std::string(argv[1]) + "/crash-" + std::to_string(getpid()) + ".dump";
        if (symlink(argv[3], name.c_str()) != 0)
            return 2;
    }
    if (!InstallCrashHandler(argv[1]))
        return 2;
    if (how == "null-write" || how == "linked-null-write") {
        NullWrite();
    } else if (how == "thread-null-write") {
        std::thread other(NullWrite);
        other.join();
    } else if (how == "stack-overflow") {
        return ZmCrashTestRecurse(0);
    } else if (how == "thread-stack-overflow") {
        CRecursion recursion;
        CThread thread(&recursion, CString(u"CController"));
        thread.Start();
        thread.Join();
    } else if (how == "two-threads-null-write") {
        TwoThreadsFault();
    } else if (how == "abort") {
        ZmCrashTestAbort();
    }
    return 3;
}

// A program that installs the crash handler and then crashes the way its
// first argument names ("null-write", "thread-null-write",
// "stack-overflow" or "abort"), in a function of a known
// name that is never inlined, so a test can look for it in the report.
#include <cstdlib>
#include <cstring>
#include <thread>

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

int main(int argc, char** argv)
{
    if (argc != 3 || !InstallCrashHandler(argv[1]))
        return 2;
    if (std::strcmp(argv[2], "null-write") == 0) {
        volatile int* volatile target = nullptr;
        ZmCrashTestNullWrite(target);
    } else if (std::strcmp(argv[2], "thread-null-write") == 0) {
        std::thread other([] {
            volatile int* volatile target = nullptr;
            ZmCrashTestNullWrite(target);
        });
        other.join();
    } else if (std::strcmp(argv[2], "stack-overflow") == 0) {
        return ZmCrashTestRecurse(0);
    } else if (std::strcmp(argv[2], "abort") == 0) {
        ZmCrashTestAbort();
    }
    return 3;
}

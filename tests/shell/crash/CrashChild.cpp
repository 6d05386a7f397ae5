// A program that installs the crash handler and then crashes the way its
// first argument names ("null-write" or "abort"), in a function of a known
// name that is never inlined, so a test can look for it in the report.
#include <cstdlib>
#include <cstring>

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

int main(int argc, char** argv)
{
    if (argc != 3 || !InstallCrashHandler(argv[1]))
        return 2;
    if (std::strcmp(argv[2], "null-write") == 0) {
        volatile int* volatile target = nullptr;
        ZmCrashTestNullWrite(target);
    } else if (std::strcmp(argv[2], "abort") == 0) {
        ZmCrashTestAbort();
    }
    return 3;
}

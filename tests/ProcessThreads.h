// How many threads this process runs now, as the system counts them: for
// tests that check what a burst of work costs in threads.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

inline int ThreadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return -1;
}

// The count to compare later counts with: taken once the process has run a
// thread, since a sanitizer starts a helper thread of its own with the first.
inline int BaselineThreadsOfThisProcess()
{
    std::thread([] {}).join();
    return ThreadsOfThisProcess();
}

/*
 * Reads the monotonic clock as nanoseconds and sleeps or waits in real time, through one shared
 * instance.
 */
#include "foundation/threads/TimeSource.h"

#include <ctime>
#include <thread>

int64_t CSystemTimeSource::GetTicks() const
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void CSystemTimeSource::Sleep(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CSystemTimeSource::SleepUnlessWoken(int32_t milliseconds, const std::function<bool(int32_t)>& wait)
{
    // A negative limit becomes 0, so wait is given no time to block.
    return wait(milliseconds > 0 ? milliseconds : 0);
}

ITimeSource& GetSystemTimeSource()
{
    static CSystemTimeSource source;
    return source;
}

// A stopwatch over a time source's high-resolution counter.
#pragma once

#include <cstdint>

#include "foundation/threads/TimeSource.h"

class CTimer {
public:
    explicit CTimer(ITimeSource& source = GetSystemTimeSource());
    virtual ~CTimer() = default;

    // Starting a running timer does nothing; a stopped timer starts again from zero.
    void Start();
    // Keeps the elapsed time of the run; stopping a stopped timer does nothing.
    void Stop();
    // Starts counting from now, whether running or not.
    void Restart();

    int64_t GetElapsedMicroseconds() const;
    int64_t GetElapsedMilliseconds() const { return GetElapsedMicroseconds() / 1000; }
    bool IsRunning() const { return m_Running; }

private:
    ITimeSource* m_Source;
    int64_t m_Counter = 0;  // running: the start reading; stopped: the ticks of the last run
    int64_t m_Frequency;
    bool m_Running = false;
};

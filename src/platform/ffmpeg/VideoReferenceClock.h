// The clock a video graph paces its frames by: a stream position in 100-ns
// units that advances with a time source while running, at a rate, and
// stands still while paused. Not locked: its graph guards it.
#pragma once

#include <cstdint>

#include "foundation/threads/TimeSource.h"

class CVideoReferenceClock {
public:
    explicit CVideoReferenceClock(ITimeSource& source) : m_Source(source) {}

    // Runs on from the current position.
    void Start();
    // Stands still at the current position.
    void Pause();
    void SetPosition(int64_t units);
    // Keeps the current position; rates at or below zero are refused (false).
    bool SetRate(double rate);
    double GetRate() const { return m_Rate; }
    bool IsRunning() const { return m_Running; }

    int64_t Now() const;
    // Milliseconds of the time source until the position comes, rounded up;
    // 0 when it has come, -1 while the clock stands still.
    int32_t MillisecondsUntil(int64_t units) const;

private:
    ITimeSource& m_Source;
    int64_t m_BaseUnits = 0;
    int64_t m_BaseTicks = 0;
    double m_Rate = 1.0;
    bool m_Running = false;
};

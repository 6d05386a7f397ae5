// A millisecond clock that can be paused, resumed and held at a fixed value.
//
// Pausing freezes the clock time; resuming picks an offset so that the clock
// continues from the frozen value while the timer underneath never stops.
// Times are int32 milliseconds (they wrap after 2^31 ms); the microsecond
// readings are 64-bit.
#pragma once

#include <cstdint>

#include "foundation/threads/Timer.h"

class CPausableClock {
public:
    explicit CPausableClock(bool startPaused = false, ITimeSource& source = GetSystemTimeSource());
    virtual ~CPausableClock() = default;

    // Unpauses, drops the fixed time and starts the timer when it stands.
    void Start();
    // Back to zero; the paused flag stays.
    void Reset();
    void Pause();
    void Resume();
    // Holds every reading but the raw ones at this value until Start or Reset.
    void SetFixedTime(int32_t milliseconds);
    // The timer readings stand still until Start restarts the timer from zero.
    void StopTimer() { m_Timer.Stop(); }

    int32_t GetTimeMs() const;
    int64_t GetTimeUs() const;
    // Timer time plus offset, ignoring pause and fixed time.
    int32_t GetRawTimeMs() const;
    int64_t GetRawTimeUs() const;

    bool IsPaused() const { return m_Paused; }
    bool IsFixed() const { return m_Fixed; }

private:
    int32_t TimerMs() const { return static_cast<int32_t>(m_Timer.GetElapsedMilliseconds()); }

    int32_t m_PausedTime = 0;
    int32_t m_FixedTime = 0;
    bool m_Fixed = false;
    int32_t m_Offset = 0;
    bool m_Paused;
    CTimer m_Timer;
};

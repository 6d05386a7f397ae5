#include "foundation/threads/PausableClock.h"

namespace {

// Clock times wrap like the 32-bit counters they are.
int32_t WrappingAdd(int32_t a, int32_t b)
{
    // Unsigned addition wraps by definition; signed overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrappingSubtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

CPausableClock::CPausableClock(bool startPaused, ITimeSource& source) : m_Paused(startPaused), m_Timer(source)
{
    if (!startPaused)
        m_Timer.Start();
}

void CPausableClock::Start()
{
    m_Paused = false;
    m_Fixed = false;
    m_FixedTime = 0;
    m_Timer.Start();
}

void CPausableClock::Reset()
{
    m_PausedTime = 0;
    m_FixedTime = 0;
    m_Offset = 0;
    m_Fixed = false;
    m_Timer.Restart();
    m_Timer.Start();
}

void CPausableClock::Pause()
{
    if (m_Paused)
        return;
    m_PausedTime = m_Fixed ? m_FixedTime : GetRawTimeMs();
    m_Paused = true;
}

void CPausableClock::Resume()
{
    if (!m_Paused)
        return;
    // Frozen at 5000 with the timer now at 8000, the offset becomes -3000 and raw time continues
    // from 5000.
    m_Offset = WrappingSubtract(m_PausedTime, TimerMs());
    m_Paused = false;
}

void CPausableClock::SetFixedTime(int32_t milliseconds)
{
    m_Fixed = true;
    m_FixedTime = milliseconds;
}

int32_t CPausableClock::GetTimeMs() const
{
    if (m_Fixed)
        return m_FixedTime;
    if (m_Paused)
        return m_PausedTime;
    return GetRawTimeMs();
}

int64_t CPausableClock::GetTimeUs() const
{
    // Widened first: 3000000 ms times 1000 would overflow 32 bits.
    if (m_Fixed)
        return int64_t{m_FixedTime} * 1000;
    if (m_Paused)
        return int64_t{m_PausedTime} * 1000;
    return GetRawTimeUs();
}

int32_t CPausableClock::GetRawTimeMs() const
{
    return WrappingAdd(TimerMs(), m_Offset);
}

int64_t CPausableClock::GetRawTimeUs() const
{
    return m_Timer.GetElapsedMicroseconds() + int64_t{m_Offset} * 1000;
}

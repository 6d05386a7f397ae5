#include "foundation/threads/Timer.h"

CTimer::CTimer(ITimeSource& source) : m_Source(&source), m_Frequency(source.GetFrequency()) {}

void CTimer::Start()
{
    if (m_Running)
        return;
    m_Counter = m_Source->GetTicks();
    m_Running = true;
}

void CTimer::Stop()
{
    if (!m_Running)
        return;
    m_Counter = m_Source->GetTicks() - m_Counter;
    m_Running = false;
}

void CTimer::Restart()
{
    m_Counter = m_Source->GetTicks();
}

int64_t CTimer::GetElapsedMicroseconds() const
{
    const int64_t ticks = m_Running ? m_Source->GetTicks() - m_Counter : m_Counter;
    // Whole seconds and the rest separately: ticks x 1000000 would overflow
    // after a few hours of a nanosecond counter. Same truncated result.
    return ticks / m_Frequency * 1000000 + ticks % m_Frequency * 1000000 / m_Frequency;
}

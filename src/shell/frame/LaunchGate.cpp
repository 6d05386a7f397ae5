#include "shell/frame/LaunchGate.h"

void CLaunchGate::SetTimeSource(ITimeSource& time)
{
    std::lock_guard hold(m_Lock);
    m_Time = &time;
}

int64_t CLaunchGate::NowMilliseconds() const
{
    return m_Time->GetTicks() / (m_Time->GetFrequency() / 1000);
}

uint64_t CLaunchGate::TryBegin()
{
    std::lock_guard hold(m_Lock);
    const int64_t now = NowMilliseconds();
    if (m_Flight != 0) {
        const int64_t since = now - m_Began;
        if (since < kShortestGapMilliseconds || (m_InFlight && since < kLongestFlightMilliseconds))
            return 0;
    }
    m_InFlight = true;
    m_Began = now;
    return ++m_Flight;
}

void CLaunchGate::Land(uint64_t flight)
{
    std::lock_guard hold(m_Lock);
    if (flight == m_Flight)
        m_InFlight = false;
}

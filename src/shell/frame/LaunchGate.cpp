/*
 * Decides under one lock whether a launch may start, and wraps the start so that the gate hears of
 * its end. TryBegin hands out a rising flight number, StartThroughGate binds it into the callback
 * that start receives, and Land frees the gate for that number alone.
 */
#include "shell/frame/LaunchGate.h"

#include "foundation/errors/Log.h"

void CLaunchGate::SetTimeSource(ITimeSource& time)
{
    std::lock_guard hold(m_Lock);
    m_Time = &time;
}

int64_t CLaunchGate::NowMilliseconds() const
{
    return m_Time->GetTicks() / (m_Time->GetFrequency() / 1000);
}

uint64_t CLaunchGate::TryBegin(uint32_t* dropped)
{
    std::lock_guard hold(m_Lock);
    const int64_t now = NowMilliseconds();
    if (m_Flight != 0) {
        const int64_t since = now - m_Began;
        // After a launch begun at 0 ms, a request at 600 is dropped even if that launch has
        // landed; at 4000 it passes only if it has landed, at 10000 in either case.
        if (since < kShortestGapMilliseconds || (m_InFlight && since < kLongestFlightMilliseconds)) {
            if (m_Dropped < INT32_MAX)
                ++m_Dropped;
            if (dropped)
                *dropped = m_Dropped;
            return 0;
        }
    }
    if (dropped)
        *dropped = m_Dropped;
    m_Dropped = 0;
    m_InFlight = true;
    m_Began = now;
    return ++m_Flight;
}

void CLaunchGate::Land(uint64_t flight)
{
    std::lock_guard hold(m_Lock);
    // A launch that outlasted its limit may land late and must not free the gate for a newer one.
    if (flight == m_Flight)
        m_InFlight = false;
}

bool StartThroughGate(const std::shared_ptr<CLaunchGate>& gate, const CString& what, const LaunchStart& start)
{
    if (!gate)
        return start(nullptr);
    uint32_t dropped = 0;
    const uint64_t flight = gate->TryBegin(&dropped);
    if (flight == 0) {
        if (dropped == 1)
            ZV_LOG(LOG_PLAYER, u"PLAYER: %s dropped: one launch at a time, one a second", what.GetText());
        return false;
    }
    // The first drop was logged when it happened, so five drops give 4 here.
    if (dropped > 1)
        ZV_LOG(LOG_PLAYER, u"PLAYER: %d more launches were dropped before this one", static_cast<int32_t>(dropped - 1));
    // What was started may end after the frame: the gate is only reached while it lives.
    const std::weak_ptr<CLaunchGate> landing = gate;
    const auto land = [landing, flight] {
        if (const std::shared_ptr<CLaunchGate> alive = landing.lock())
            alive->Land(flight);
    };
    if (start(land))
        return true;
    land();
    return false;
}

/*
 * Works the stream position out on demand from a base position, base ticks and the rate; starting,
 * pausing, seeking and rate changes only move that base.
 */
#include "platform/ffmpeg/VideoReferenceClock.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/FloatToInt.h"

namespace {

constexpr double kUnitsPerSecond = 10000000.0;

}  // namespace

void CVideoReferenceClock::Start()
{
    if (m_Running)
        return;
    m_BaseTicks = m_Source.GetTicks();
    m_Running = true;
}

void CVideoReferenceClock::Pause()
{
    if (!m_Running)
        return;
    // Read before m_Running clears; afterwards Now would return the old base and lose the time
    // run.
    m_BaseUnits = Now();
    m_Running = false;
}

void CVideoReferenceClock::SetPosition(int64_t units)
{
    m_BaseUnits = units;
    m_BaseTicks = m_Source.GetTicks();
}

bool CVideoReferenceClock::SetRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    // Rebased at the old rate first, or time already elapsed would be rescaled by the new one.
    SetPosition(Now());
    m_Rate = rate;
    return true;
}

int64_t CVideoReferenceClock::Now() const
{
    if (!m_Running)
        return m_BaseUnits;
    // In double precision: nanosecond ticks times 10^7 pass the 64-bit range within hours.
    const double elapsed = static_cast<double>(m_Source.GetTicks() - m_BaseTicks) / m_Source.GetFrequency();
    const int64_t advanced = FloatToInt64(elapsed * kUnitsPerSecond * m_Rate);
    // Ticks behind the base count as no advance.
    return advanced == INT64_MIN ? INT64_MAX : m_BaseUnits + std::max<int64_t>(advanced, 0);
}

int32_t CVideoReferenceClock::MillisecondsUntil(int64_t units) const
{
    if (!m_Running)
        return -1;
    const int64_t ahead = units - Now();
    if (ahead <= 0)
        return 0;
    // At rate 2, 15000 units ahead make 0.75 ms, returned as 1.
    const double ms = std::ceil(static_cast<double>(ahead) / 10000.0 / m_Rate);
    return ms >= 2147483647.0 ? INT32_MAX : FloatToInt(ms);
}

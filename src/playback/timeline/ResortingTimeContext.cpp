/*
 * Supplies the client-mode clock's own step and seek, and picks the clock type when one is created
 * or copied.
 */
#include "playback/timeline/ResortingTimeContext.h"

#include "properties/containers/ClientMode.h"

void ResortingTimeContext::Update(int32_t time, bool force)
{
    if (!IsActive())
        return;
    if (IsJump(time, force)) {
        Jump(time);
        return;
    }
    // Also reached when the time equals the last clock, unlike in the base class, so events moved
    // while time stands still are put in order too.
    ResortTimeEvents();
    Advance(time);
}

void ResortingTimeContext::Seek(int32_t time, int32_t delta)
{
    if (m_SyncEnabled)
        TimeContext::Seek(time, delta);
}

std::unique_ptr<TimeContext> CreateTimeContext(CVAssetTimeContext* holder, CTimeManager* timeManager,
                                               const TimeContext* source)
{
    if (IsClientModeSet())
        return std::make_unique<ResortingTimeContext>(holder, timeManager, source);
    return std::make_unique<TimeContext>(holder, timeManager, source);
}

std::unique_ptr<TimeContext> CloneTimeContext(const TimeContext& other)
{
    // The current mode decides, not the type of the clock being copied.
    if (IsClientModeSet())
        return std::make_unique<ResortingTimeContext>(other);
    return std::make_unique<TimeContext>(other);
}

// The slide clock of client mode (scripting off), where an editing host
// moves the driven states' ranges at will: each normal step first moves the
// events whose moments changed, and it synchronises the driven states only
// once told to.
#pragma once

#include <memory>

#include "playback/timeline/TimeContext.h"

class ResortingTimeContext : public TimeContext {
public:
    explicit ResortingTimeContext(CVAssetTimeContext* holder, CTimeManager* timeManager = nullptr,
                                  const TimeContext* source = nullptr)
        : TimeContext(holder, timeManager, source)
    {
    }
    ResortingTimeContext(const TimeContext& other) : TimeContext(other) {}

    void Update(int32_t time, bool force) override;
    void Seek(int32_t time, int32_t delta) override;
    void SetSyncEnabled(bool on) { m_SyncEnabled = on; }
    bool IsSyncEnabled() const { return m_SyncEnabled; }

private:
    bool m_SyncEnabled = false;
};

// A re-sorting clock when the process is in client mode, else a plain one.
std::unique_ptr<TimeContext> CreateTimeContext(CVAssetTimeContext* holder, CTimeManager* timeManager,
                                               const TimeContext* source);
// A copy of the other, chosen the same way.
std::unique_ptr<TimeContext> CloneTimeContext(const TimeContext& other);

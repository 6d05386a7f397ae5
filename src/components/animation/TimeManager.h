// The presentation's list of time listeners, advanced once per frame before
// the scene walk. Listeners may add and remove listeners while they are
// called: such changes wait until the pass ends, and listeners added then are
// brought to the current time at once. A listener removed during a pass is
// still called in that pass; one added and removed in the same pass is never
// called. Listeners are not owned and remove themselves before they go.
//
// Runs on the control thread of the presentation's player; no lock.
#pragma once

#include <cstdint>
#include <vector>

class ITimeListener;
struct CFrameStatistics;

class CTimeManager {
public:
    CTimeManager() = default;
    CTimeManager(const CTimeManager&) = delete;
    CTimeManager& operator=(const CTimeManager&) = delete;
    virtual ~CTimeManager() = default;

    // The record handed to listeners when added; its time counters are
    // zeroed at every update. May be null.
    void SetStatistics(CFrameStatistics* statistics) { m_Statistics = statistics; }
    CFrameStatistics* GetStatistics() const { return m_Statistics; }

    // Appended (again, when already there) and told OnAdded at once. A null
    // listener raises the generic failure.
    void AddListener(ITimeListener* listener);
    // Its first entry goes; an unknown listener changes nothing.
    void RemoveListener(ITimeListener* listener);

    // Every listener in order gets the time; then the changes they made apply.
    void Update(int32_t time, bool force);
    // Every listener in order is brought to the time, with the last update's
    // delta; changes they make apply as after an update.
    void Seek(int32_t time);

    // The time of the last update or seek, and the delta of the last update.
    int32_t GetTime() const { return m_CurrentTime; }
    int32_t GetDelta() const { return m_Delta; }
    // Time and delta back to 0 (a restarted presentation).
    void Reset();

    int32_t GetListenerCount() const { return static_cast<int32_t>(m_Listeners.size()); }
    // 4 bytes per listener and per pending change.
    int32_t GetMemoryUsage() const;

private:
    void ApplyPending(bool force);

    CFrameStatistics* m_Statistics = nullptr;
    std::vector<ITimeListener*> m_Listeners;
    // Passes under way; above 0 changes wait.
    int32_t m_Iterating = 0;
    std::vector<ITimeListener*> m_PendingAdds;
    std::vector<ITimeListener*> m_PendingRemoves;
    int32_t m_CurrentTime = 0;
    int32_t m_Delta = 0;
};

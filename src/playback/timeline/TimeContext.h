// The clock of one slide of an asset's clock holder (CVAssetTimeContext).
// While active it listens to the presentation's time manager, which hands it
// the presentation time once per frame. From that it derives its local time
// through a bounded time line, starts and stops the slide states placed on
// its slide (one start and one stop event each), raises the events of its
// labels on the holder's owner and raises onPlay, onPause and onLoop there.
//
// Between two frames it visits every millisecond of presentation time, so at
// rate 1 no event moment is stepped over; larger steps (a clock going back, a
// restart, a forced frame, or more than a minute forward) are jumps: the
// driven states are brought to the new time directly. A state that fails to
// start or stop holds up none of the others: the clock ends its step as
// usual, then hands the first failure on, so no start is lost for good.
//
// Slide states that are destroyed while driven take themselves out. A state
// leaving is only noted; the lists drop every noted state at their next
// read, so closing a clock of many states stays linear. Control thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "components/animation/TimeListener.h"
#include "foundation/memory/PooledContainers.h"
#include "playback/actions/ActionHolder.h"
#include "playback/timeline/ClockChildren.h"
#include "playback/timeline/TimeContextSettings.h"
#include "playback/timeline/TimeEvent.h"
#include "playback/timeline/TimeLabel.h"
#include "playback/timeline/TimeLine.h"

class CTimeManager;
class CVAssetSlideState;
class CVAssetTimeContext;

class TimeContext : public CActionHolder, public ITimeListener, public ITimeEventQueue {
public:
    // A forward step longer than this is taken as a jump.
    static constexpr int64_t kLongestStep = 60000;

    // Without a time manager the holder's owner's presentation's is taken.
    // With a source: its settings, its labels (added one by one) and copies
    // of its actions.
    explicit TimeContext(CVAssetTimeContext* holder, CTimeManager* timeManager = nullptr,
                         const TimeContext* source = nullptr);
    // The same holder and time manager; settings, labels and actions copied.
    TimeContext(const TimeContext& other);
    TimeContext& operator=(const TimeContext&) = delete;
    // Leaves the time manager and lets go of its driven states.
    ~TimeContext() override;

    CVAssetTimeContext* GetHolder() const { return m_Holder; }
    // The holder's owner.
    CVAsset* GetOwnerAsset() const override;
    CTimeManager* GetTimeManager() const { return m_TimeManager; }

    // ---- Labels (names unique within the clock, case counts)

    virtual void AddLabel(const CString& name, int32_t time);
    // After the labels of the same time; the name made unique; with an owner
    // the label's event is scheduled. The name used.
    virtual CString AddLabel(const TimeLabel& label);
    // False when there is no such label.
    virtual bool RemoveLabel(const TimeLabel& label);
    // Nothing when the new name is taken.
    virtual void RenameLabel(const CString& oldName, const CString& newName, int32_t time);
    virtual void MoveLabel(const CString& name, int32_t oldTime, int32_t newTime);
    // The name, else the name followed by " (1)", " (2)"... whichever is free first.
    CString MakeUniqueLabelName(const CString& name) const;
    TimeLabelIterator GetLabelIterator() const { return TimeLabelIterator(&m_Labels); }
    int32_t GetLabelCount() const { return static_cast<int32_t>(m_Labels.size()); }
    // The next update jumps to the first label of that name; false when none.
    bool JumpToLabel(const CString& name);

    // ---- Driven by the time manager

    void Update(int32_t time, bool force) override;
    // Synchronises the driven states' owners with the local time.
    void Seek(int32_t time, int32_t delta) override;
    void OnAdded(CFrameStatistics* statistics) override { m_Statistics = statistics; }

    // ---- Running

    // Joins the time manager, the local time starting offset ms ago.
    void Activate(int32_t offset);
    void Deactivate();
    bool IsActive() const { return m_Active; }
    void Play();
    void Pause();
    bool IsPaused() const { return m_TimeLine.IsPaused(); }
    // Raises onLoop.
    void SetRepeat(bool repeat);
    bool GetRepeat() const { return m_TimeLine.GetRange().repeat; }
    void ApplyContextType();
    void ApplySettings();
    void Restart();
    // The local time moves to time, anchored at the last update; the next
    // update is a jump.
    void SeekTo(int32_t time);
    // The local time last evaluated.
    int32_t GetTime() const { return m_TimeLine.GetTime(); }
    const BoundedTimeLine& GetTimeLine() const { return m_TimeLine; }
    BoundedTimeLine& GetTimeLine() { return m_TimeLine; }

    // ---- Settings (each setter applies the settings again)

    void SetRate(float rate);
    void SetMaxTime(int32_t time);
    void SetMinTime(int32_t time);
    void SetPingPongLoop();
    void SetEnabled(bool on) { m_Settings.SetEnabled(on); }
    bool IsEnabled() const { return m_Settings.IsEnabled(); }
    void SetInitialState(int32_t state) { m_Settings.SetInitialState(state); }
    int32_t GetInitialState() const { return m_Settings.GetInitialState(); }
    void SetName(const CString& name) { m_Settings.SetName(name); }
    const CString& GetName() const { return m_Settings.GetName(); }
    TimeContextSettings& GetSettings() { return m_Settings; }
    const TimeContextSettings& GetSettings() const { return m_Settings; }

    // ---- Driven states

    // Each once, after its parent's entry and among its siblings by priority;
    // its start and stop are scheduled, and an active clock brings it to the
    // current time.
    virtual void AddChild(CVAssetSlideState* state);
    // Unscheduled; an active clock stops it.
    virtual void RemoveChild(CVAssetSlideState* state);
    const std::vector<CVAssetSlideState*>& GetChildren() const { return LiveChildren(); }
    // After the state's range changed.
    void RefreshChildEvents(CVAssetSlideState* state);
    void RemoveChildEvents(CVAssetSlideState* state);
    // Bindings of the states of active assets on or off; with recurse the
    // clocks those assets own follow.
    void SetChildrenActive(bool active, bool recurse);

    // Running states that follow the clock frame by frame, each once.
    virtual void AddSyncChild(CVAssetSlideState* state);
    virtual void RemoveSyncChild(CVAssetSlideState* state);
    bool HasSyncChild(const CVAssetSlideState* state) const;

    // A state going away: out of every list, no call made on it.
    void ForgetState(CVAssetSlideState* state);

    // ---- Events

    // After the events of equal time; the firing starts again from the first.
    void InsertTimeEvent(std::shared_ptr<TimeEvent> event);
    // Events whose child's range changed move to their new place.
    void ResortTimeEvents();
    const std::vector<std::shared_ptr<TimeEvent>>& GetTimeEvents() const;
    void QueueEvent(const CEvent& event) override { m_PendingEvents.push_back(event); }

protected:
    // Every millisecond from the last clock up to now.
    void Advance(int32_t now);
    // The driven states brought straight to the time now gives.
    void Jump(int32_t now);
    void FireEvents(int32_t time, int32_t offset, bool enable, bool noCatchUp);
    void FireSkippedEvents(int32_t time, int32_t offset, bool enable, bool forward);
    // The queued label events go to the owner's presentation's registry.
    void FlushEvents();
    bool IsJump(int32_t now, bool force) const;
    // The events inserted since the last sort put in their places; the count.
    int32_t SortEvents() const
    {
        if (!m_Leaving.empty())
            DropLeaving();
        if (m_SortedEvents < m_Events.size())
            SortInsertedEvents();
        return static_cast<int32_t>(m_Events.size());
    }
    void SynchroniseChildren(int32_t time, int32_t delta);
    // The driven children in update order.
    const std::vector<CVAssetSlideState*>& LiveChildren() const { return m_Children.Ordered(); }

private:
    void CopyLabelsAndActions(const TimeContext& source);
    // The state's start and stop events.
    void InsertChildEvents(CVAssetSlideState* state);
    // Out of the driven children now, out of the events at their next read.
    void NoteLeaving(CVAssetSlideState* state);
    // The events of the noted states go, in one pass.
    void DropLeaving() const;
    void SortInsertedEvents() const;
    void UpdateChildren(int32_t time);
    // Runs one state's step; a failure is kept (the first only) for the end
    // of the clock's step.
    template <class Step>
    void RunChildStep(Step&& step)
    {
        try {
            step();
        } catch (...) {
            if (!m_ChildFailure)
                m_ChildFailure = std::current_exception();
        }
    }
    // Raises the kept failure, if any, and forgets it.
    void RaiseChildFailure();
    void RaiseOwnerEvent(int32_t id);
    // The presentation delivers what it queued.
    void DeliverQueuedEvents();
    bool IsAutoAdvance() const;
    void ScheduleLabel(const CString& name, int32_t time);
    void RemoveLabelEvent(const CString& name);
    void EraseLabel(TimeLabelMap::iterator label);
    // The label of that name at exactly that time.
    TimeLabelMap::iterator FindLabel(const CString& name, int32_t time);
    void NoteNameAdded(const CString& name);
    void NoteNameRemoved(const CString& name);

    CVAssetTimeContext* m_Holder;
    CTimeManager* m_TimeManager;
    CFrameStatistics* m_Statistics = nullptr;
    TimeLabelMap m_Labels;
    // Each label name with the count of labels holding it.
    std::map<CString, int32_t> m_LabelNames;
    // Per name: every suffix below it is taken, so the search for a free
    // name starts there.
    mutable std::map<CString, int32_t> m_FirstFreeSuffix;
    BoundedTimeLine m_TimeLine;
    CClockChildren m_Children;
    // States that left and may still stand in the events; only their
    // addresses are kept, never followed.
    mutable CPooledHashSet<const CVAssetSlideState*> m_Leaving;
    std::vector<CVAssetSlideState*> m_SyncChildren;
    // Shared so that an event a firing removes lives until its call returns.
    // Sorted by the times the events were inserted under, equal times in the
    // order inserted. Insertions out of order are appended and sorted in
    // bulk when the list is next read, so loading many labels at scattered
    // times stays n log n.
    mutable std::vector<std::shared_ptr<TimeEvent>> m_Events;
    // How many leading events are in order.
    mutable size_t m_SortedEvents = 0;
    bool m_RestartPending = false;
    bool m_FirstSync = false;
    int32_t m_LastSynchronisedTime = 0;
    int32_t m_LastClock = 0;
    int32_t m_LastContextTime = -1;
    int32_t m_LastFiredTime = 0;
    int32_t m_Cursor = 0;
    bool m_Active = false;
    bool m_FirstFirePending = false;
    std::exception_ptr m_ChildFailure;
    TimeContextSettings m_Settings;
    std::vector<CEvent> m_PendingEvents;
};

/*
 * Maps the time manager's time to a slide's local time and drives slide states from it. Update
 * either jumps, updating the children at the new time, or advances through the clock values one by
 * one, firing the events found at each local time. Seek is a separate pass that synchronises
 * children with time deltas. FireEvents moves a cursor through events sorted by cached time, and
 * changes to that list put the cursor back to 0. A child failure kept in m_ChildFailure is
 * rethrown only once the step has stored its new clock value.
 */
#include "playback/timeline/TimeContext.h"

#include <algorithm>
#include <utility>

#include "components/animation/TimeManager.h"
#include "components/asset/Asset.h"
#include "components/traversal/FrameStatistics.h"
#include "foundation/errors/ZVException.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"

namespace {

void AddOnce(std::vector<CVAssetSlideState*>& list, CVAssetSlideState* state)
{
    if (state && std::find(list.begin(), list.end(), state) == list.end())
        list.push_back(state);
}

void Erase(std::vector<CVAssetSlideState*>& list, CVAssetSlideState* state)
{
    list.erase(std::remove(list.begin(), list.end(), state), list.end());
}

CEventController* RegistryOf(CVAssetTimeContext* holder)
{
    CVAsset* owner = holder ? holder->GetOwner() : nullptr;
    return owner ? owner->GetEventRegistry() : nullptr;
}

// Null when there is no holder, no owner or no presentation. A clock left without a time manager
// takes the current time as 0 and registers no listener.
CTimeManager* TimeManagerOf(CVAssetTimeContext* holder)
{
    CVAsset* owner = holder ? holder->GetOwner() : nullptr;
    CPresentationData* presentation = owner ? owner->GetPresentation() : nullptr;
    return presentation ? presentation->GetTimeManager() : nullptr;
}

}  // namespace

TimeContext::TimeContext(CVAssetTimeContext* holder, CTimeManager* timeManager, const TimeContext* source)
    : CActionHolder(RegistryOf(holder)),
      m_Holder(holder),
      m_TimeManager(timeManager ? timeManager : TimeManagerOf(holder))
{
    m_LastClock = m_TimeManager ? m_TimeManager->GetTime() : 0;
    // A source passes on its settings, labels and actions, but not its driven states or its place
    // in time.
    if (source) {
        m_Settings = source->m_Settings;
        CopyLabelsAndActions(*source);
    }
}

// The copy shares the holder and time manager but takes over no driven states and none of their
// events; those have to be added to it.
TimeContext::TimeContext(const TimeContext& other)
    : CActionHolder(RegistryOf(other.m_Holder)),
      ITimeListener(),
      ITimeEventQueue(),
      m_Holder(other.m_Holder),
      m_TimeManager(other.m_TimeManager),
      m_Settings(other.m_Settings)
{
    m_LastClock = m_TimeManager ? m_TimeManager->GetTime() : 0;
    CopyLabelsAndActions(other);
}

TimeContext::~TimeContext()
{
    // States that left are out of the children already; their events go
    // with the rest.
    if (m_Active && m_TimeManager)
        m_TimeManager->RemoveListener(this);
    // States in either list were told of this clock through NoteClock, so both lists are walked; a
    // state in both is told twice.
    for (CVAssetSlideState* state : LiveChildren())
        state->ForgetClock(this);
    for (CVAssetSlideState* state : m_SyncChildren)
        state->ForgetClock(this);
}

void TimeContext::CopyLabelsAndActions(const TimeContext& source)
{
    for (const auto& [time, name] : source.m_Labels)
        AddLabel(TimeLabel{name, time});
    AddActionCopies(source);
}

CVAsset* TimeContext::GetOwnerAsset() const
{
    return m_Holder ? m_Holder->GetOwner() : nullptr;
}

// ---------------------------------------------------------------------------
// Driven by the time manager

bool TimeContext::IsJump(int32_t now, bool force) const
{
    // An equal time is not a jump. The gap is taken in 64 bits because the last clock can be
    // negative: from -2000000000 to 2000000000 would overflow 32 bits.
    return m_RestartPending || force || now < m_LastClock || int64_t{now} - m_LastClock > kLongestStep;
}

void TimeContext::Update(int32_t now, bool force)
{
    if (!m_Active)
        return;
    if (IsJump(now, force)) {
        Jump(now);
        return;
    }
    if (now > m_LastClock)
        Advance(now);
}

void TimeContext::Jump(int32_t now)
{
    // Cleared before any child runs, so a Restart or SeekTo made by a child during this jump stays
    // pending for the next update.
    m_RestartPending = false;
    const int32_t time = m_TimeLine.Evaluate(now);
    // Set first: a child that a starting child attaches (a behaviour made by
    // a script) catches up at this time, not at the one before the jump.
    m_LastContextTime = time;
    UpdateChildren(time);
    // Catch-up is left on here: the first jump after Activate is where events lying before the new
    // time get fired.
    FireEvents(time, 0, false, false);
    DeliverQueuedEvents();
    m_LastClock = now;
    // Comes last, so a failing child leaves the clock already at the new time and the next update
    // carries on from there.
    RaiseChildFailure();
}

bool TimeContext::IsAutoAdvance() const
{
    if (m_Settings.GetContextType() != kContextTypeAutoAdvance || !m_Holder)
        return false;
    // The context type is this clock's own, but the enabled test is made on the holder's active
    // slide, which need not be this one.
    const TimeContext* active = m_Holder->GetSlide(m_Holder->GetActiveIndex());
    return active && active->IsEnabled();
}

void TimeContext::Advance(int32_t now)
{
    const bool autoAdvance = IsAutoAdvance();
    bool moveOn = false;
    const TimeRange& range = m_TimeLine.GetRange();
    // In 64 bits: the clock may stand at the largest time.
    int64_t clock = m_LastClock;
    // Plays the values from the last clock to now, both included, so an event one unit away is
    // still met. From 100 to 103 it evaluates 100, 101, 102 and 103 with offsets 3, 2, 1 and 0;
    // the offset says how far the moment lies behind now. A value that gives the same local time
    // as before fires nothing.
    while (clock <= now) {
        bool wrapped = false;
        bool reflected = false;
        const int32_t time = m_TimeLine.Evaluate(static_cast<int32_t>(clock), wrapped, reflected);
        const int32_t offset = static_cast<int32_t>(now - clock);  // at most the longest step
        if (time != m_LastContextTime) {
            const bool backwards = time < m_LastContextTime;
            m_LastContextTime = time;
            const bool jumped = wrapped || reflected;
            // A wrap can land one past min. With min 0 and a wrap to 1, the firing is done for
            // time 0 and the offset grows by one to match. The sum is in 64 bits so that a min at
            // the largest value cannot overflow.
            if (wrapped && int64_t{time} == int64_t{range.min} + 1)
                FireEvents(time - 1, offset + 1, false, true);  // the events at min are passed
            else if (backwards && time == range.min)
                FireEvents(time, offset, false, true);
            else
                FireEvents(time, offset, !jumped, jumped);
        }
        // A wrap leaves the stretch it crosses unfired, so the children are brought to the new
        // time directly. A reflection does not get this update.
        if (wrapped)
            UpdateChildren(time);
        if (autoAdvance && time >= range.max) {
            moveOn = true;
            break;
        }
        ++clock;
    }
    // After a full run the clock is one past now, so 104 stores 103. When auto-advance breaks off
    // at 102 the increment was not reached and 101 is stored, so the value that met the end would
    // be evaluated again by a further update.
    m_LastClock = static_cast<int32_t>(clock - 1);
    DeliverQueuedEvents();
    // Last: the holder may deactivate this clock (the failure is taken first).
    const std::exception_ptr failure = std::exchange(m_ChildFailure, nullptr);
    if (moveOn && m_Holder)
        m_Holder->NextSlide(true);
    if (failure)
        std::rethrow_exception(failure);
}

void TimeContext::RaiseChildFailure()
{
    // The exchange empties the member first, so the next step does not raise the same failure
    // again.
    if (std::exception_ptr failure = std::exchange(m_ChildFailure, nullptr))
        std::rethrow_exception(failure);
}

void TimeContext::UpdateChildren(int32_t time)
{
    // By index, read afresh: a state's update may change the list.
    for (size_t i = 0; i < LiveChildren().size(); ++i)
        RunChildStep([&] { LiveChildren()[i]->Update(time, true); });
}

void TimeContext::Seek(int32_t time, int32_t delta)
{
    // A clock without an owner skips both the loaded check and the frozen test and goes straight
    // to synchronising.
    if (CVAsset* owner = GetOwnerAsset()) {
        CAsset* component = owner->GetRealAssetHandle().Get();
        ZV_CHECK(component != nullptr, kErrorGeneric, "slide clock synchronised before its owner's component loaded");
        // A frozen component's walk skips its children: so does the clock.
        if (component->IsFrozen() && !component->IsMelting())
            return;
    }
    SynchroniseChildren(time, delta);
}

void TimeContext::SynchroniseChildren(int32_t time, int32_t delta)
{
    const int32_t local = m_TimeLine.Evaluate(time);
    // Measures the movement of local time, not of the manager's: from 500 to 516 gives 16, and a
    // wrap from 990 to 6 gives -984. The first pass after a start or a seek gives 0, as the stored
    // value belongs to the earlier run.
    const int32_t contextDelta = m_FirstSync ? 0 : ClampTime(int64_t{local} - m_LastSynchronisedTime);
    m_LastSynchronisedTime = local;
    m_FirstSync = false;
    for (size_t i = 0; i < LiveChildren().size(); ++i)
        LiveChildren()[i]->Sync(local, contextDelta, delta, false);
    if (m_Statistics) {
        m_Statistics->TimeChildrenVisited += static_cast<int32_t>(LiveChildren().size());
        m_Statistics->TimeSyncChildren += static_cast<int32_t>(m_SyncChildren.size());
    }
}

// ---------------------------------------------------------------------------
// Firing

void TimeContext::FireEvents(int32_t time, int32_t offset, bool enable, bool noCatchUp)
{
    // Direction comes from the last fired time, not from the rate, and an equal time counts as
    // forward. A finished walk can leave the cursor one past either end, so a change of direction
    // first brings it back: with 4 events, a cursor of 4 becomes 3 before walking backwards.
    const bool forward = time >= m_LastFiredTime;
    const int32_t count = SortEvents();
    if (forward && m_Cursor < 0)
        m_Cursor = 0;
    else if (!forward && m_Cursor >= count)
        m_Cursor = count - 1;
    if (!noCatchUp)
        FireSkippedEvents(time, offset, enable, forward);
    // The list is read afresh each step: a firing may change it.
    if (forward) {
        while (m_Cursor >= 0 && m_Cursor < SortEvents()) {
            // The copied pointer keeps the event alive while it fires, since the firing may take
            // it out of the list.
            const std::shared_ptr<TimeEvent> event = m_Events[static_cast<size_t>(m_Cursor)];
            const int32_t at = event->GetTime();
            // The cursor rests on the first event still ahead, where the next forward step begins.
            // Events before this time are passed without firing; catching them up is left to
            // FireSkippedEvents.
            if (at > time)
                break;
            if (at == time)
                RunChildStep([&] { event->Fire(offset, enable, true); });
            ++m_Cursor;
        }
    } else {
        while (m_Cursor >= 0 && m_Cursor < SortEvents()) {
            const std::shared_ptr<TimeEvent> event = m_Events[static_cast<size_t>(m_Cursor)];
            const int32_t at = event->GetTime();
            if (at < time)
                break;
            if (at == time)
                RunChildStep([&] { event->Fire(offset, enable, false); });
            --m_Cursor;
        }
    }
    m_LastFiredTime = time;
    FlushEvents();
}

void TimeContext::FireSkippedEvents(int32_t time, int32_t offset, bool enable, bool forward)
{
    auto at = [this](int32_t i) { return m_Events[static_cast<size_t>(i)]; };
    auto inList = [this](int32_t i) { return i >= 0 && i < SortEvents(); };
    // A local index: m_Cursor stays where it is, and the walk in FireEvents then passes over what
    // was fired here, because those times differ from the one it fires.
    int32_t i = m_Cursor;
    // The first forward firing after Activate catches up at any rate. Starting at 120 with events
    // at 0, 50 and 120, the first two fire here and the third in the caller's walk.
    if (forward && m_FirstFirePending && i == 0) {
        for (; inList(i) && at(i)->GetTime() < time; ++i)
            RunChildStep([&] { at(i)->Fire(offset, enable, true); });
        m_FirstFirePending = false;
    }
    // At a rate of 2 local time goes 10, 12, 14, so an event at 13 matches no step and has to be
    // caught up at 14. At 1 or -1 an ordinary step moves by single units and misses none. The
    // index carries on from the loop above, so nothing fires twice.
    if (m_TimeLine.GetRate() != 1.0f && m_TimeLine.GetRate() != -1.0f) {
        if (forward) {
            for (; inList(i) && at(i)->GetTime() < time; ++i)
                RunChildStep([&] { at(i)->Fire(offset, enable, true); });
        } else {
            for (; i > 0 && inList(i) && at(i)->GetTime() > time; --i)
                RunChildStep([&] { at(i)->Fire(offset, enable, false); });
        }
    }
    FlushEvents();
}

void TimeContext::FlushEvents()
{
    if (m_PendingEvents.empty())
        return;
    // Swapped out before dispatch, so events raised by a handler collect in the emptied member for
    // a later flush instead of changing the list being walked. With no registry the pending events
    // are dropped.
    std::vector<CEvent> events;
    events.swap(m_PendingEvents);
    CVAsset* owner = GetOwnerAsset();
    CEventController* registry = owner ? owner->GetEventRegistry() : nullptr;
    if (!registry)
        return;
    for (const CEvent& event : events)
        registry->DispatchEvent(event);
}

void TimeContext::DeliverQueuedEvents()
{
    CVAsset* owner = GetOwnerAsset();
    if (CPresentationData* presentation = owner ? owner->GetPresentation() : nullptr)
        presentation->ProcessPendingChanges();
}

namespace {

// Compares the cached times, because a state's live times may change while its events are in the
// list, and the merge needs both halves to stay ordered by the same key.
bool SortedBefore(const std::shared_ptr<TimeEvent>& a, const std::shared_ptr<TimeEvent>& b)
{
    return a->GetCachedTime() < b->GetCachedTime();
}

}  // namespace

// The first m_SortedEvents entries are already in order, so only the tail added since then is
// sorted and merged in. With 0, 5, 9 in order and 7, 3 appended, the tail becomes 3, 7 and the
// merge gives 0, 3, 5, 7, 9.
void TimeContext::SortInsertedEvents() const
{
    // Both steps are stable: equal times keep the order they were inserted in.
    const auto tail = m_Events.begin() + static_cast<std::ptrdiff_t>(m_SortedEvents);
    std::stable_sort(tail, m_Events.end(), SortedBefore);
    std::inplace_merge(m_Events.begin(), tail, m_Events.end(), SortedBefore);
    m_SortedEvents = m_Events.size();
}

const std::vector<std::shared_ptr<TimeEvent>>& TimeContext::GetTimeEvents() const
{
    SortEvents();
    return m_Events;
}

void TimeContext::InsertTimeEvent(std::shared_ptr<TimeEvent> event)
{
    if (!event)
        return;
    // A new state may stand where one that left stood: that one's events go first.
    if (!m_Leaving.empty() && event->GetKind() != TimeEvent::kLabel &&
        m_Leaving.count(static_cast<ChildTimeEvent&>(*event).GetChild()))
        DropLeaving();
    const int32_t time = event->GetTime();
    event->SetCachedTime(time);
    // An event that belongs at the end extends the sorted part at once, so inserts in rising order
    // need no sort later. After 0 and 5, another 5 qualifies; a 3 is left to the next sort.
    const bool inOrder =
        m_SortedEvents == m_Events.size() && (m_Events.empty() || m_Events.back()->GetCachedTime() <= time);
    m_Events.push_back(std::move(event));
    if (inOrder)
        m_SortedEvents = m_Events.size();
    // The insert may shift what the cursor points at, so the next firing starts from the front;
    // with the last fired time at 0, any time from 0 up is then taken as forward.
    m_Cursor = 0;
    m_LastFiredTime = 0;
}

void TimeContext::ResortTimeEvents()
{
    // Sorted before anything is taken out, so that the events left behind are in order and can all
    // be counted as sorted below.
    SortEvents();
    std::vector<std::shared_ptr<TimeEvent>> moved;
    for (auto it = m_Events.begin(); it != m_Events.end();) {
        if ((*it)->GetTime() != (*it)->GetCachedTime()) {
            moved.push_back(std::move(*it));
            it = m_Events.erase(it);
        } else {
            ++it;
        }
    }
    m_SortedEvents = m_Events.size();
    // Inserting caches the event's new time. When nothing has moved, no insert runs and the cursor
    // keeps its place.
    for (std::shared_ptr<TimeEvent>& event : moved)
        InsertTimeEvent(std::move(event));
}

// ---------------------------------------------------------------------------
// Running

void TimeContext::Activate(int32_t offset)
{
    // The test on m_Active keeps a second activation from registering the listener twice.
    if (m_TimeManager && !m_Active)
        m_TimeManager->AddListener(this);
    const int32_t now = m_TimeManager ? m_TimeManager->GetTime() : 0;
    // Moves the start back by the offset: activated at 1000 with an offset of 30, the clock counts
    // from 970. Set before Seek and ApplySettings, since both work from this value.
    m_LastClock = ClampTime(int64_t{now} - offset);
    m_RestartPending = true;
    m_FirstSync = true;
    m_TimeLine.Seek(0, m_LastClock);
    ApplySettings();
    m_Cursor = 0;
    m_LastFiredTime = 0;
    ConnectActions();
    m_Active = true;
    m_FirstFirePending = true;
}

// Stops the clock only; the driven states are neither stopped nor updated here.
void TimeContext::Deactivate()
{
    if (m_TimeManager && m_Active)
        m_TimeManager->RemoveListener(this);
    DisconnectActions();
    m_Active = false;
}

void TimeContext::RaiseOwnerEvent(int32_t id)
{
    CVAsset* owner = GetOwnerAsset();
    if (CEventController* registry = owner ? owner->GetEventRegistry() : nullptr)
        registry->DispatchEvent(CEvent(owner->GetId(), id));
}

void TimeContext::Play()
{
    // Resumes from the last clock value rather than the manager's present time, which is also
    // where the next Advance begins.
    m_TimeLine.Resume(m_LastClock);
    RaiseOwnerEvent(kEventOnPlay);
}

void TimeContext::Pause()
{
    m_TimeLine.Pause();
    RaiseOwnerEvent(kEventOnPause);
}

void TimeContext::SetRepeat(bool repeat)
{
    m_TimeLine.GetRange().repeat = repeat;
    // Raised for false as well as true and even when the value stays the same, so each
    // ApplySettings raises it too.
    RaiseOwnerEvent(kEventOnLoop);
}

void TimeContext::ApplyContextType()
{
    TimeRange& range = m_TimeLine.GetRange();
    switch (m_Settings.GetContextType()) {
        case kContextTypeLoop:
            range.mode = TimeRange::kModeWrap;
            SetRepeat(true);
            break;
        case kContextTypePingPongLoop:
            range.mode = TimeRange::kModePingPong;
            SetRepeat(true);
            break;
        case kContextTypePingPongOnce:
            range.mode = TimeRange::kModePingPong;
            SetRepeat(false);
            break;
        // Other types, auto-advance among them, play through once without repeating; moving to the
        // next slide is left to Advance.
        default:
            range.mode = TimeRange::kModeWrap;
            SetRepeat(false);
            break;
    }
}

// Applies the whole set, whichever setting changed. The setters that end here therefore also apply
// the initial state again: 0 plays, 1 pauses, and another value leaves the play state alone.
void TimeContext::ApplySettings()
{
    const int32_t initial = m_Settings.GetInitialState();
    if (initial == 0)
        Play();
    else if (initial == 1)
        Pause();
    ApplyContextType();
    m_TimeLine.SetRate(m_Settings.GetRate());
    m_TimeLine.GetRange().max = m_Settings.GetMaxTime();
    m_TimeLine.GetRange().min = m_Settings.GetMinTime();
}

void TimeContext::SetRate(float rate)
{
    m_Settings.SetRate(rate);
    ApplySettings();
}

void TimeContext::SetMaxTime(int32_t time)
{
    m_Settings.SetMaxTime(time);
    ApplySettings();
}

void TimeContext::SetMinTime(int32_t time)
{
    m_Settings.SetMinTime(time);
    ApplySettings();
}

void TimeContext::SetPingPongLoop()
{
    m_Settings.SetContextType(kContextTypePingPongLoop);
    ApplySettings();
}

void TimeContext::Restart()
{
    // Unlike Activate, this keeps m_LastClock and does not touch the listener, the actions or
    // m_FirstFirePending. The visible effect waits for the next update, which this flag turns into
    // a jump.
    m_RestartPending = true;
    m_FirstSync = true;
    m_TimeLine.Seek(0, m_LastClock);
    ApplySettings();
    m_Cursor = 0;
    m_LastFiredTime = 0;
}

void TimeContext::SeekTo(int32_t time)
{
    m_RestartPending = true;
    // Makes the next synchronise pass report a context delta of 0 instead of the distance sought.
    m_FirstSync = true;
    m_TimeLine.Seek(time, m_LastClock);
}

// ---------------------------------------------------------------------------
// Driven states

void TimeContext::AddChild(CVAssetSlideState* state)
{
    // A state that left and comes back before its old events were dropped
    // must not lose its new ones with them.
    if (state && m_Leaving.count(state))
        DropLeaving();
    // Add also refuses null, so the calls below have a state to work on.
    if (!m_Children.Add(state))
        return;
    state->NoteClock(this);
    InsertChildEvents(state);
    // A running clock may already stand inside the new state's range, so the state is updated at
    // once. On an inactive clock this waits for the jump that follows Activate.
    if (m_Active)
        state->Update(m_LastContextTime, true);
}

void TimeContext::InsertChildEvents(CVAssetSlideState* state)
{
    // Two per driven state, so thousands on an open: both share one pool
    // cell, which goes with the last of them.
    struct CBoth {
        explicit CBoth(CVAssetSlideState* child) : start(child, TimeEvent::kStart), stop(child, TimeEvent::kStop) {}
        ChildTimeEvent start;
        ChildTimeEvent stop;
    };
    const std::shared_ptr<CBoth> both = std::allocate_shared<CBoth>(CPoolAllocator<CBoth>(), state);
    // Each pointer refers to one member but shares ownership of the pair. Start goes in first, so
    // when both times are equal the stable sort keeps it ahead of stop.
    InsertTimeEvent(std::shared_ptr<TimeEvent>(both, &both->start));
    InsertTimeEvent(std::shared_ptr<TimeEvent>(both, &both->stop));
}

void TimeContext::RemoveChildEvents(CVAssetSlideState* state)
{
    SortEvents();  // drops the states that left, too
    // The kind is tested before the cast because a label is not a ChildTimeEvent.
    std::erase_if(m_Events, [state](const std::shared_ptr<TimeEvent>& event) {
        return event->GetKind() != TimeEvent::kLabel && static_cast<ChildTimeEvent&>(*event).GetChild() == state;
    });
    m_SortedEvents = m_Events.size();
    m_Cursor = 0;
}

void TimeContext::RefreshChildEvents(CVAssetSlideState* state)
{
    RemoveChildEvents(state);
    // The new events read the state's present times as they are inserted, so a changed range takes
    // effect without the state leaving the clock.
    InsertChildEvents(state);
}

void TimeContext::RemoveChild(CVAssetSlideState* state)
{
    // Read before NoteLeaving, which takes the state out of the children and would make this
    // false.
    const bool driven = state && m_Children.Contains(state);
    Erase(m_SyncChildren, state);
    if (!driven)
        return;
    NoteLeaving(state);
    state->ForgetClock(this);
    // Stopped last, so whatever this sets off no longer finds the state among the children.
    if (m_Active)
        state->Stop();
}

void TimeContext::SetChildrenActive(bool active, bool recurse)
{
    for (size_t i = 0; i < LiveChildren().size(); ++i) {
        CVAssetSlideState* state = LiveChildren()[i];
        CVAsset* asset = state->GetOwnerAsset();
        // Skipping an inactive asset also keeps the recursion below from reaching its nested
        // clock.
        if (!asset || !asset->IsActive())
            continue;
        state->SetBindingsActive(active);
        if (CEventDispatch* dispatch = asset->GetEventDispatch())
            dispatch->NotifyTimeContextRunning(active ? 1 : 0, asset);
        if (recurse && asset->GetTimeContext())
            asset->GetTimeContext()->SetActive(active, true);
    }
}

// Only notes the address; the state's events stay in the list until DropLeaving filters it. When
// 100 states leave together, the events are gone through once instead of 100 times.
void TimeContext::NoteLeaving(CVAssetSlideState* state)
{
    m_Children.Remove(state);
    m_Leaving.insert(state);
    m_Cursor = 0;
}

void TimeContext::DropLeaving() const
{
    if (m_Leaving.empty())
        return;
    // Sorted first, as the events stood when each state left; the filter
    // keeps the order.
    if (m_SortedEvents < m_Events.size())
        SortInsertedEvents();
    std::erase_if(m_Events, [this](const std::shared_ptr<TimeEvent>& event) {
        return event->GetKind() != TimeEvent::kLabel &&
               m_Leaving.count(static_cast<ChildTimeEvent&>(*event).GetChild()) != 0;
    });
    m_SortedEvents = m_Events.size();
    m_Leaving.clear();
}

void TimeContext::AddSyncChild(CVAssetSlideState* state)
{
    // A state added here gets no time events; it is listed and told of the clock.
    AddOnce(m_SyncChildren, state);
    if (state)
        state->NoteClock(this);
}

void TimeContext::RemoveSyncChild(CVAssetSlideState* state)
{
    Erase(m_SyncChildren, state);
    // A state that is still driven must go on knowing this clock, so it is told to forget only
    // when it is not among the children.
    if (state && !m_Children.Contains(state))
        state->ForgetClock(this);
}

bool TimeContext::HasSyncChild(const CVAssetSlideState* state) const
{
    return std::find(m_SyncChildren.begin(), m_SyncChildren.end(), state) != m_SyncChildren.end();
}

// Works from the address alone: unlike RemoveChild it calls neither ForgetClock nor Stop on the
// state, so it suits one that is being destroyed. The address stays in m_Leaving until the next
// drop, which AddChild triggers if a state with the same address arrives first.
void TimeContext::ForgetState(CVAssetSlideState* state)
{
    NoteLeaving(state);
    Erase(m_SyncChildren, state);
}

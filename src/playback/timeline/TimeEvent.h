// What happens at a moment of a slide clock's time line: a driven slide state
// starts or stops (ChildTimeEvent), or a label's event is raised on the
// clock's owner (LabelTimeEvent). The clock keeps its events sorted by time
// and fires them as its local time reaches them, forwards or backwards.
#pragma once

#include <cstdint>

#include "properties/events/Event.h"

class CVAssetSlideState;

// Where label events hand over their records (the clock queues them and
// dispatches them after each firing pass).
class ITimeEventQueue {
public:
    virtual void QueueEvent(const CEvent& event) = 0;

protected:
    ~ITimeEventQueue() = default;
};

class TimeEvent {
public:
    enum Kind : int32_t { kStart = 1, kStop = 2, kLabel = 3 };

    TimeEvent(int32_t time, int32_t priority) : m_Time(time), m_Priority(priority) {}
    TimeEvent(const TimeEvent&) = delete;
    TimeEvent& operator=(const TimeEvent&) = delete;
    virtual ~TimeEvent() = default;

    // offset: how long before now the moment lies.
    virtual void Fire(int32_t offset, bool enable, bool forward) = 0;
    virtual int32_t GetTime() const { return m_Time; }
    virtual int32_t GetPriority() const { return m_Priority; }
    virtual int32_t GetKind() const = 0;
    // Earlier first; at equal times the larger priority value first.
    virtual bool IsBefore(const TimeEvent& other) const;

    // The time the clock last sorted the event under.
    int32_t GetCachedTime() const { return m_Time; }
    void SetCachedTime(int32_t time) { m_Time = time; }

private:
    int32_t m_Time;
    int32_t m_Priority;
};

class ChildTimeEvent : public TimeEvent {
public:
    ChildTimeEvent(CVAssetSlideState* child, Kind kind);

    // Only with enable. Forwards a start starts the child and a stop stops
    // it; backwards the other way round.
    void Fire(int32_t offset, bool enable, bool forward) override;
    // From the child each time: its start, or the moment after its range.
    int32_t GetTime() const override { return TimeOf(m_Child, m_Kind); }
    int32_t GetPriority() const override;
    int32_t GetKind() const override { return m_Kind; }
    CVAssetSlideState* GetChild() const { return m_Child; }

    // A start time, or start + duration + 1 taken modulo 2^32 (the order the
    // clock's files and peers expect: a long range ending past the largest
    // time sorts first).
    static int32_t TimeOf(const CVAssetSlideState* child, Kind kind);

private:
    CVAssetSlideState* m_Child;
    Kind m_Kind;
};

class LabelTimeEvent : public TimeEvent {
public:
    LabelTimeEvent(int32_t time, const CEvent& event, ITimeEventQueue& queue);

    // Queues the event whatever the arguments.
    void Fire(int32_t offset, bool enable, bool forward) override;
    int32_t GetKind() const override { return kLabel; }
    const CEvent& GetEvent() const { return m_Event; }

private:
    CEvent m_Event;
    ITimeEventQueue& m_Queue;
};

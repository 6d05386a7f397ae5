// Turns the presentation clock (milliseconds) into the local time of one
// slide clock: the clock scaled by |rate|, minus a base that pausing, seeking
// and rate changes move so the local time never jumps. A negative rate plays
// the range backwards (the time is mirrored at the range's end).
//
// BoundedTimeLine confines the time to a TimeRange and remembers whether a
// ping-pong range is on its way back.
#pragma once

#include <cstdint>

#include "foundation/objects/ListenerList.h"
#include "playback/timeline/TimeRange.h"

class ITimeWrapListener {
public:
    // Once per wrap, with the time after it.
    virtual void OnTimeWrapped(int32_t time) = 0;

protected:
    ~ITimeWrapListener() = default;
};

class TimeLine {
public:
    TimeLine() = default;
    TimeLine(const TimeLine&) = delete;
    TimeLine& operator=(const TimeLine&) = delete;
    virtual ~TimeLine() = default;

    virtual bool IsPaused() const { return m_Paused; }
    // The last evaluated time becomes the frozen time.
    virtual void Pause() { m_Paused = true; }
    virtual void Resume(int32_t clock);
    virtual int32_t GetTime() const { return m_Time; }
    // Stands at time (mirrored when playing backwards) at this clock.
    virtual void Seek(int32_t time, int32_t clock);
    // The time moved into the range; the base follows a wrap.
    virtual bool ApplyRange(int32_t& time, int32_t scaledClock, bool& reflected) = 0;
    // Listed once, at the end.
    virtual void AddWrapListener(ITimeWrapListener* listener) { m_WrapListeners.Replace(listener); }
    virtual void RemoveWrapListener(ITimeWrapListener* listener) { m_WrapListeners.Remove(listener); }
    virtual int32_t Mirror(int32_t time) const = 0;

    // The local time at this clock; wrapped and reflected as the range says.
    int32_t Evaluate(int32_t clock, bool& wrapped, bool& reflected);
    int32_t Evaluate(int32_t clock);

    float GetRate() const { return m_Rate; }
    // Also the absolute rate.
    void SetRate(float rate);
    int32_t GetBase() const { return m_Base; }

protected:
    // trunc(clock x |rate|); INT32_MIN when out of range.
    int32_t ScaleClock(int32_t clock) const;

    int32_t m_Time = 0;
    float m_Rate = 1.0f;
    float m_AbsoluteRate = 1.0f;
    int32_t m_Base = 0;
    bool m_Paused = false;

private:
    void NotifyWrap();

    CListenerList<ITimeWrapListener> m_WrapListeners;
};

class BoundedTimeLine : public TimeLine {
public:
    // A ping-pong range on its way back resumes on its way back.
    void Resume(int32_t clock) override;
    bool ApplyRange(int32_t& time, int32_t scaledClock, bool& reflected) override;
    // The range's end minus the time.
    int32_t Mirror(int32_t time) const override;

    TimeRange& GetRange() { return m_Range; }
    const TimeRange& GetRange() const { return m_Range; }
    bool IsForward() const { return m_Forward; }

private:
    TimeRange m_Range;
    bool m_Forward = true;
};

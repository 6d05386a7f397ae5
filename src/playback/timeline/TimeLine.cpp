/*
 * Derives local time as scaled clock minus base, then lets the range wrap or reflect it and
 * mirrors it for negative rates. Pausing leaves the time standing; Resume and Seek recompute the
 * base so that evaluation carries on from the wanted time.
 */
#include "playback/timeline/TimeLine.h"

#include <cmath>

#include "foundation/math/FloatToInt.h"

void TimeLine::SetRate(float rate)
{
    m_Rate = rate;
    m_AbsoluteRate = std::fabs(rate);
}

int32_t TimeLine::ScaleClock(int32_t clock) const
{
    // In double: a float product would round the largest clocks past 32 bits.
    return FloatToInt(static_cast<double>(clock) * static_cast<double>(m_AbsoluteRate));
}

void TimeLine::Resume(int32_t clock)
{
    if (m_Paused) {
        // The stored time is already mirrored, while the base needs the unmirrored one. With max
        // 1000, rate -1 and time 300 at clock 5000, this gives 700 and base 4300, which evaluates
        // to 300 again.
        if (m_Rate < 0.0f)
            m_Time = Mirror(m_Time);
        m_Base = ClampTime(int64_t{ScaleClock(clock)} - m_Time);
    }
    m_Paused = false;
}

void TimeLine::Seek(int32_t time, int32_t clock)
{
    m_Time = m_Rate < 0.0f ? Mirror(time) : time;
    m_Base = ClampTime(int64_t{ScaleClock(clock)} - m_Time);
}

int32_t TimeLine::Evaluate(int32_t clock, bool& wrapped, bool& reflected)
{
    wrapped = false;
    const int32_t scaled = ScaleClock(clock);
    if (m_Paused) {
        if (ApplyRange(m_Time, scaled, reflected)) {
            NotifyWrap();
            wrapped = true;
            return m_Time;
        }
        m_Base = scaled;
        return m_Time;
    }
    const int64_t raw = int64_t{scaled} - m_Base;
    // A clock behind the base restarts the time at 0 from here.
    if (raw < 0) {
        m_Time = 0;
        m_Base = scaled;
    } else {
        m_Time = ClampTime(raw);
    }
    if (ApplyRange(m_Time, scaled, reflected)) {
        NotifyWrap();
        wrapped = true;
    }
    if (m_Rate < 0.0f)
        m_Time = Mirror(m_Time);
    return m_Time;
}

int32_t TimeLine::Evaluate(int32_t clock)
{
    bool wrapped = false;
    bool reflected = false;
    return Evaluate(clock, wrapped, reflected);
}

void TimeLine::NotifyWrap()
{
    if (!m_WrapListeners.IsEmpty())
        m_WrapListeners.ForEach(&ITimeWrapListener::OnTimeWrapped, m_Time);
}

void BoundedTimeLine::Resume(int32_t clock)
{
    TimeLine::Resume(clock);
    // On the way back the unreflected time is 2 x max - time. With max 1000, time 400 and scaled
    // clock 5000, the base is 3400, leaving 1600 to reflect to 400.
    if (!m_Forward)
        m_Base = ClampTime(int64_t{ScaleClock(clock)} + m_Time - 2 * int64_t{m_Range.max});
}

bool BoundedTimeLine::ApplyRange(int32_t& time, int32_t scaledClock, bool& reflected)
{
    const bool wrapped = m_Range.Apply(time, reflected);
    if (wrapped) {
        m_Base = ClampTime(int64_t{scaledClock} - time);
        m_Forward = true;
    }
    // Tested after the wrap, which sets the direction forward, so a reflection in the same call
    // has the last word.
    if (reflected)
        m_Forward = false;
    return wrapped;
}

int32_t BoundedTimeLine::Mirror(int32_t time) const
{
    return ClampTime(int64_t{m_Range.max} - time);
}

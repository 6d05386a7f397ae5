/*
 * Computes the curve between two neighbouring keys. Each key derives a control value per side from
 * its own value, the neighbour's value and an ease, and Evaluate blends these with the two end
 * values. Control values are stored, so link and ease setters refresh their side at once, while
 * time and value edits are reported to the owner, whose relinking also updates the neighbours.
 */
#include "components/animation/BezierKey.h"

#include "components/animation/BezierAnimator.h"
#include "foundation/math/FloatToInt.h"

namespace {

// The constants are single-precision values taken into double arithmetic, as
// the stored animations were computed.
constexpr double kOneThird = static_cast<double>(0.33333334f);
// Not the same as 2.0 / 3.0 in double: changing the constant would slightly change evaluated
// values.
constexpr double kTwoThirds = static_cast<double>(0.6666667f);
constexpr double kPercent = static_cast<double>(0.01f);

}  // namespace

CBezierKey::CBezierKey(const CBezierKey& other)
    : m_Time(other.m_Time),
      m_Value(other.m_Value),
      m_FromCurrent(other.m_FromCurrent),
      m_EaseIn(other.m_EaseIn),
      m_EaseOut(other.m_EaseOut)
{
}

void CBezierKey::CopyFrom(const CBezierKey& other)
{
    m_Time = other.m_Time;
    m_Value = other.m_Value;
    m_FromCurrent = other.m_FromCurrent;
    m_EaseIn = other.m_EaseIn;
    m_EaseOut = other.m_EaseOut;
    if (m_Owner)
        m_Owner->NoteKeyEdited();
}

void CBezierKey::SetTime(int32_t time)
{
    m_Time = time;
    if (m_Owner)
        m_Owner->NoteKeyEdited();
}

void CBezierKey::SetValue(float value, bool update)
{
    m_Value = value;
    if (update) {
        UpdateInControl();
        UpdateOutControl();
    }
    if (m_Owner)
        m_Owner->NoteKeyEdited();
}

void CBezierKey::SetNext(CBezierKey* next)
{
    m_Next = next;
    UpdateOutControl();
}

void CBezierKey::SetPrevious(CBezierKey* previous)
{
    m_Previous = previous;
    UpdateInControl();
}

void CBezierKey::SetEaseIn(int32_t ease)
{
    m_EaseIn = ease;
    UpdateInControl();
}

void CBezierKey::SetEaseOut(int32_t ease)
{
    m_EaseOut = ease;
    UpdateOutControl();
}

void CBezierKey::UpdateInControl()
{
    if (!m_Previous) {
        m_InControl = m_Value;
        return;
    }
    const double previous = m_Previous->m_Value;
    const double value = m_Value;
    // From 0 to 90 the point on the line is about 60; ease 50 moves it to 75, ease 100 to 90.
    const double onLine = previous + (value - previous) * kTwoThirds;
    m_InControl = static_cast<float>(onLine + (value - onLine) * m_EaseIn * kPercent);
}

void CBezierKey::UpdateOutControl()
{
    if (!m_Next) {
        m_OutControl = m_Value;
        return;
    }
    const double next = m_Next->m_Value;
    const double value = m_Value;
    // From 0 to 90 this gives about 30; ease 50 makes it 15, ease 100 gives 0 and ease 150 gives
    // -15.
    const double onLine = value + (next - value) * kOneThird;
    m_OutControl = static_cast<float>(onLine + (value - onLine) * m_EaseOut * kPercent);
}

bool CBezierKey::Contains(int32_t time) const
{
    if (!m_Next)
        return time == m_Time;
    return m_Time <= time && time <= m_Next->m_Time;
}

float CBezierKey::Evaluate(int32_t time) const
{
    // Equal times would make the division below divide by zero.
    if (!m_Next || m_Next->m_Time == m_Time)
        return m_Value;
    // Taken as doubles, so the difference of two far apart int32 times cannot overflow.
    const double t0 = m_Time;
    const double t1 = m_Next->m_Time;
    const double u = 1.0 - (t1 - time) / (t1 - t0);
    const double d = 1.0 - u;
    // For times 0 to 100 and values 0 to 90, time 25 gives about 22.5 with both eases 0 and about
    // 14.06 with both at 100.
    const double result = d * d * d * m_Value + 3.0 * u * d * d * m_OutControl + 3.0 * u * u * d * m_Next->m_InControl +
                          u * u * u * m_Next->m_Value;
    return static_cast<float>(result);
}

void ControlValuesToEase(float value0, float outControl0, float inControl1, float value1, int32_t& easeOut0,
                         int32_t& easeIn1)
{
    const double span = static_cast<double>(value1) - value0;
    if (span == 0.0) {
        easeOut0 = 0;
        easeIn1 = 0;
        return;
    }
    const double first = span * kOneThird;
    // For values 0 and 90 with controls 15 and 75, both parts are about 30 and both eases come out
    // near 50.
    const double middle = span * kTwoThirds - span * kOneThird;
    easeOut0 = FloatToInt((1.0 - (static_cast<double>(outControl0) - value0) / first) * 100.0);
    easeIn1 = FloatToInt((1.0 - (static_cast<double>(value1) - inControl1) / middle) * 100.0);
}

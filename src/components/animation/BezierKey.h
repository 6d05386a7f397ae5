// One key of an animated float channel: a time in milliseconds, a value, two
// ease percentages and the two Bezier control values derived from them and
// from the neighbouring keys' values. The segment from a key to the next is a
// cubic Bezier in the value; time enters linearly.
//
// Keys come from files and plug-ins, so any time, value or ease is accepted:
// NaN and infinite values give NaN or infinite results, never a fault.
#pragma once

#include <cstdint>

#include "foundation/errors/ClassInfo.h"

class CBezierAnimator;

class CBezierKey {
public:
    // Time and value 0, eases 100, no links.
    CBezierKey() = default;
    // Time, value, from-current flag and eases; no links, no owner. Control
    // values are never copied: linking recomputes them.
    CBezierKey(const CBezierKey& other);
    CBezierKey& operator=(const CBezierKey&) = delete;
    ~CBezierKey() = default;

    // The same five fields as the copy; links, control values and owner stay.
    void CopyFrom(const CBezierKey& other);

    // Changing a key's time or value while an animator owns it is allowed;
    // the animator re-sorts and relinks it when it next adds a key.
    int32_t GetTime() const { return m_Time; }
    void SetTime(int32_t time);
    float GetValue() const { return m_Value; }
    // With update, this key's own control values follow; its neighbours'
    // follow at the animator's next relink.
    void SetValue(float value, bool update);

    CBezierKey* GetNext() const { return m_Next; }
    CBezierKey* GetPrevious() const { return m_Previous; }
    // Set the link, then recompute the control value on that side.
    void SetNext(CBezierKey* next);
    void SetPrevious(CBezierKey* previous);

    // Percent; not clamped (above 100 overshoots). The setters recompute the
    // control value on their side.
    int32_t GetEaseIn() const { return m_EaseIn; }
    void SetEaseIn(int32_t ease);
    int32_t GetEaseOut() const { return m_EaseOut; }
    void SetEaseOut(int32_t ease);

    bool IsFromCurrent() const { return m_FromCurrent; }
    void SetFromCurrent(bool fromCurrent) { m_FromCurrent = fromCurrent; }

    float GetInControl() const { return m_InControl; }
    float GetOutControl() const { return m_OutControl; }
    // Without a neighbour on that side the control value is the key's value;
    // otherwise it lies on the line to the neighbour's value (a third of the
    // way for ease 0), pulled toward the key's value by the ease.
    void UpdateInControl();
    void UpdateOutControl();

    // With a next key: own time <= t <= next key's time; without one: t is
    // the key's own time.
    bool Contains(int32_t time) const;
    bool HasSameTime(const CBezierKey& other) const { return m_Time == other.m_Time; }
    // The segment's value at t (not clamped to the segment); the key's value
    // when there is no next key or both keys share their time.
    float Evaluate(int32_t time) const;

    // The animator that owns the key, or null.
    CBezierAnimator* GetOwner() const { return m_Owner; }

private:
    friend class CBezierAnimator;

    float m_InControl = 0.0f;
    int32_t m_Time = 0;
    float m_Value = 0.0f;
    float m_OutControl = 0.0f;
    bool m_FromCurrent = false;
    int32_t m_EaseIn = 100;
    int32_t m_EaseOut = 100;
    CBezierKey* m_Next = nullptr;
    CBezierKey* m_Previous = nullptr;
    // Set while an animator's list holds the key, so that the key is never
    // owned twice and the animator hears of edits made through the key.
    CBezierAnimator* m_Owner = nullptr;
    CInstanceCounter<g_ClassInfo_CBezierKey, CBezierKey> m_Instance;
};

// The eases of one segment from its two values and control values (the
// inverse of the control rule), truncated toward zero. A segment whose two
// values are equal has no slope to ease: both eases are 0.
void ControlValuesToEase(float value0, float outControl0, float inControl1, float value1, int32_t& easeOut0,
                         int32_t& easeIn1);

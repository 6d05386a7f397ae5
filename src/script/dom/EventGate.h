// Which of a behaviour's event bindings stand in the event registry: all of
// them while connected (its time context runs), less one range of event ids
// held back (its mouse handlers while "mouseEvents" is off). The bindings
// themselves stay; only their place in the registry follows the gate.
#pragma once

#include <cstdint>

class CEventGate {
public:
    void SetConnected(bool connected) { m_Connected = connected; }
    // Holds event ids first..last back (false) or lets every id through (true).
    void SetRangeConnected(int32_t first, int32_t last, bool connected)
    {
        m_HeldFirst = connected ? 1 : first;
        m_HeldLast = connected ? 0 : last;
    }
    bool Passes(int32_t eventId) const { return m_Connected && (eventId < m_HeldFirst || eventId > m_HeldLast); }

private:
    bool m_Connected = true;
    // The ids held back (first > last: none).
    int32_t m_HeldFirst = 1;
    int32_t m_HeldLast = 0;
};

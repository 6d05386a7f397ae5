// The span a slide clock's local time is confined to, and what happens at its
// end: clamp, loop back to the start (wrap) or run back and forth (ping-pong).
// Times are milliseconds. Minimum and maximum come from files and scripts, so
// every sum is taken in 64 bits and stored back within 32.
#pragma once

#include <cstdint>

class TimeRange {
public:
    // Wrap or clamp at the end (with repeat: loop).
    static constexpr int32_t kModeWrap = 1;
    // Back towards the start from the end (with repeat: for ever).
    static constexpr int32_t kModePingPong = 2;

    // The time moved into the range. Wrapped when it looped back to the
    // start; reflected when it lands exactly on the end of a ping-pong range.
    // An empty range, or one ending at or below 0, pins the time at min.
    bool Apply(int32_t& time, bool& reflected) const;

    int32_t max = 0x7FFFFFFF;
    int32_t min = 0;
    bool repeat = false;
    int32_t mode = kModeWrap;

private:
    bool Wrap(int32_t& time) const;
    bool PingPong(int32_t& time, bool& reflected) const;
};

// Saturates a 64-bit time into 32 bits.
constexpr int32_t ClampTime(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

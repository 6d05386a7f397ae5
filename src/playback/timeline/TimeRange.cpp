#include "playback/timeline/TimeRange.h"

bool TimeRange::Apply(int32_t& time, bool& reflected) const
{
    reflected = false;
    const int64_t length = int64_t{max} - min;
    // The loop divides by max: a range ending at or below 0 has no loop to run.
    if (length < 1 || max <= 0) {
        time = min;
        return false;
    }
    switch (mode) {
        case kModeWrap:
            return Wrap(time);
        case kModePingPong:
            return PingPong(time, reflected);
        default:
            time = 0;
            return false;
    }
}

bool TimeRange::Wrap(int32_t& time) const
{
    if (time <= max) {
        if (time < min)
            time = min;
        return false;
    }
    if (!repeat) {
        time = max;
        return false;
    }
    // time > max > 0 here, so both remainders are of positive numbers.
    const int64_t length = int64_t{max} - min;
    time = ClampTime((int64_t{time} % max) % length + min);
    return true;
}

bool TimeRange::PingPong(int32_t& time, bool& reflected) const
{
    if (time <= max) {
        reflected = time == max;
        return false;
    }
    const int64_t back = 2 * int64_t{max} - time;
    if (back >= min) {
        time = static_cast<int32_t>(back);  // between min and max
        return false;
    }
    if (!repeat) {
        time = min;
        return false;
    }
    time = ClampTime(2 * int64_t{min} - back);
    return true;
}

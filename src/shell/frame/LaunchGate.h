// How often a presentation may start a program through one frame (its
// "navigate" calls): at most one launch in flight, from its start until the
// launcher program ends (or kLongestFlight at most, for launchers that stay
// with the browser they start), and no more than one per kShortestGap, a
// rate a person clicking links does not reach. What comes beyond is dropped.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/threads/TimeSource.h"

class CLaunchGate {
public:
    static constexpr int64_t kShortestGapMilliseconds = 1000;
    static constexpr int64_t kLongestFlightMilliseconds = 10000;

    explicit CLaunchGate(ITimeSource& time = GetSystemTimeSource()) : m_Time(&time) {}
    void SetTimeSource(ITimeSource& time);

    // Any thread. The flight's number when a launch may start now (it is in
    // flight from then on), 0 when it may not.
    uint64_t TryBegin();
    // Any thread: the launch of that flight has ended.
    void Land(uint64_t flight);

private:
    int64_t NowMilliseconds() const;

    mutable std::mutex m_Lock;
    ITimeSource* m_Time;
    uint64_t m_Flight = 0;  // the last one begun
    bool m_InFlight = false;
    int64_t m_Began = 0;
};

// How often a presentation may start a program through one frame (its
// "navigate" calls): at most one launch in flight, from its start until the
// launcher program ends (or kLongestFlight at most, for launchers that stay
// with the browser they start), and no more than one per kShortestGap, a
// rate a person clicking links does not reach. What comes beyond is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/text/CString.h"
#include "foundation/threads/TimeSource.h"

class CLaunchGate {
public:
    static constexpr int64_t kShortestGapMilliseconds = 1000;
    static constexpr int64_t kLongestFlightMilliseconds = 10000;

    explicit CLaunchGate(ITimeSource& time = GetSystemTimeSource()) : m_Time(&time) {}
    void SetTimeSource(ITimeSource& time);

    // Any thread. The flight's number when a launch may start now (it is in
    // flight from then on), 0 when it may not. dropped, when given, gets how
    // many launches were held back since the last one began (this one too
    // when it is).
    uint64_t TryBegin(uint32_t* dropped = nullptr);
    // Any thread: the launch of that flight has ended.
    void Land(uint64_t flight);

private:
    int64_t NowMilliseconds() const;

    mutable std::mutex m_Lock;
    ITimeSource* m_Time;
    uint64_t m_Flight = 0;  // the last one begun
    bool m_InFlight = false;
    int64_t m_Began = 0;
    uint32_t m_Dropped = 0;  // since the last one began
};

// Starts a launch when the gate lets one through (with no gate, at once).
// start gets what lands the launch, to run once when what it started has
// ended, and answers whether it started; one that did not start lands at
// once. The first launch the gate holds back after one began is logged by
// what it was, the count of the others when the next one begins, so that a
// presentation asking without end cannot fill the log. True when it started.
using LaunchStart = std::function<bool(std::function<void()> landed)>;
bool StartThroughGate(const std::shared_ptr<CLaunchGate>& gate, const CString& what, const LaunchStart& start);

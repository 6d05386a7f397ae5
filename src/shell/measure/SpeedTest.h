// The command line's measurements of a presentation: the frame-rate test
// ("-speedTest": the average frame rate over a number of seconds after the
// load) and the load-duration test ("-loadDuration": the time from the first
// open to the second frame after the load). Each reports once, as the query
// of an address that the sink opens.
//
// Samples come on the player's control thread; the timer is also started on
// the frame thread at an open.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/text/CString.h"
#include "foundation/threads/TimeSource.h"
#include "foundation/threads/Timer.h"

// Where the tests report (the frame).
class ISpeedTestSink {
public:
    virtual ~ISpeedTestSink() = default;
    virtual void ReportSpeedTest(const CString& query) = 0;
    virtual void ReportLoadDuration(const CString& query) = 0;
    virtual CString GetPresentationName() = 0;
    // "%ld.%ld.%ld.%ld" of the running program.
    virtual CString GetBuildVersion() = 0;
};

class CSpeedTest {
public:
    CSpeedTest(ISpeedTestSink& sink, int32_t durationMilliseconds, ITimeSource& source = GetSystemTimeSource());
    virtual ~CSpeedTest() = default;
    CSpeedTest(const CSpeedTest&) = delete;
    CSpeedTest& operator=(const CSpeedTest&) = delete;

    // The presentation's file name without folder and extension.
    virtual CString GetTestName();

    // One frame's rate; reports the average once the duration has passed.
    void AddSample(int32_t sample);
    // Starts the timer unless it runs already (an open).
    void StartTimer();
    // Reports the milliseconds since the timer started.
    void ReportLoadDuration();

    int32_t GetDuration() const { return m_Duration; }
    bool measureFrameRate = false;
    bool measureLoadDuration = false;

private:
    ISpeedTestSink& m_Sink;
    int32_t m_Duration;
    // An open on the frame thread may meet the last frames of the player it replaces.
    std::mutex m_Lock;
    CTimer m_Timer;
    int64_t m_Sum = 0;
    int32_t m_Count = 0;
    // Each report goes out once, though frames go on until the frame closes.
    bool m_RateReported = false;
    bool m_LoadReported = false;
};

// The name part of a path or address: after the last "/" or "\", before the
// last dot of that part (the whole part when it has none).
CString TestNameOf(const CString& presentationName);

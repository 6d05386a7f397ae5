// Named profile counters and the scopes that time them.
//
// A counter, usually a function-local static named "Class::Method::Label"
// ("All" for a whole method), counts the runs of a stretch of code and sums
// the time of the outermost ones; nested runs count as calls only. Every
// counter is listed in the process-wide CProfiler while it exists.
//
// A counter is measured on one thread at a time; only the list is locked.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/threads/Timer.h"

class CProfileCounter {
public:
    explicit CProfileCounter(const CString& name, ITimeSource& source = GetSystemTimeSource());
    virtual ~CProfileCounter();
    CProfileCounter(const CProfileCounter&) = delete;
    CProfileCounter& operator=(const CProfileCounter&) = delete;

    void Enter();
    void Leave();
    // Zeroes the times, the count and the depth; runs still open then end untimed.
    void Reset();

    int32_t GetCallCount() const { return m_CallCount; }
    int64_t GetTotalMicroseconds() const { return m_TotalTime; }
    int64_t GetMaximumMicroseconds() const { return m_MaximumTime; }
    CString GetName() const { return m_Name; }
    // "<name>      cc: <calls>      tt: <total ms>      mt: <max ms>      at: <average ms>"
    CString ToString() const;

private:
    int64_t m_TotalTime = 0;
    int64_t m_MaximumTime = 0;
    CTimer m_Timer;
    int32_t m_CallCount = 0;
    int32_t m_Depth = 0;
    CString m_Name;
};

class CProfileScope {
public:
    explicit CProfileScope(CProfileCounter& counter) : m_Counter(&counter) { m_Counter->Enter(); }
    virtual ~CProfileScope() { m_Counter->Leave(); }
    CProfileScope(const CProfileScope&) = delete;
    CProfileScope& operator=(const CProfileScope&) = delete;

private:
    CProfileCounter* m_Counter;
};

class CProfiler {
public:
    static CProfiler& GetInstance();
    virtual ~CProfiler() = default;

    int32_t GetCounterCount() const;
    // In creation order; raises std::out_of_range outside 0..count - 1.
    CProfileCounter& GetCounter(int32_t index) const;
    void ResetAll();

private:
    friend class CProfileCounter;
    CProfiler() = default;
    void Add(CProfileCounter* counter);
    void Remove(CProfileCounter* counter);

    // Counters are made on load threads too.
    mutable std::mutex m_Mutex;
    std::vector<CProfileCounter*> m_Counters;
};

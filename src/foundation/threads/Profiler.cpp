#include "foundation/threads/Profiler.h"

#include <algorithm>
#include <stdexcept>

CProfileCounter::CProfileCounter(const CString& name, ITimeSource& source) : m_Timer(source), m_Name(name)
{
    CProfiler::GetInstance().Add(this);
}

CProfileCounter::~CProfileCounter()
{
    // A counter that goes away leaves the list: a stale entry would be read by the next listing.
    CProfiler::GetInstance().Remove(this);
}

void CProfileCounter::Enter()
{
    if (m_Depth == 0) {
        // The timer may still run for a run that a reset cut off.
        m_Timer.Restart();
        m_Timer.Start();
    }
    ++m_Depth;
}

void CProfileCounter::Leave()
{
    ++m_CallCount;
    // A run opened before a reset ends at depth 0, not below, so that the
    // next run is timed again.
    if (m_Depth <= 0)
        return;
    if (m_Depth-- != 1)
        return;
    m_Timer.Stop();
    const int64_t elapsed = m_Timer.GetElapsedMicroseconds();
    m_MaximumTime = std::max(m_MaximumTime, elapsed);
    m_TotalTime += elapsed;
}

void CProfileCounter::Reset()
{
    m_TotalTime = 0;
    m_MaximumTime = 0;
    m_CallCount = 0;
    m_Depth = 0;
}

CString CProfileCounter::ToString() const
{
    const int64_t totalMs = m_TotalTime / 1000;
    const double average = m_CallCount == 0 ? 0.0 : static_cast<double>(totalMs) / m_CallCount;
    return CString::Formatted(u"%s      cc: %d      tt: %d      mt: %8.2f      at: %8.2f", m_Name, m_CallCount,
                              static_cast<int32_t>(totalMs), static_cast<double>(m_MaximumTime) * 0.001, average);
}

CProfiler& CProfiler::GetInstance()
{
    static CProfiler profiler;
    return profiler;
}

int32_t CProfiler::GetCounterCount() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int32_t>(m_Counters.size());
}

CProfileCounter& CProfiler::GetCounter(int32_t index) const
{
    std::lock_guard lock(m_Mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_Counters.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return *m_Counters[static_cast<size_t>(index)];
}

void CProfiler::ResetAll()
{
    std::lock_guard lock(m_Mutex);
    for (CProfileCounter* counter : m_Counters)
        counter->Reset();
}

void CProfiler::Add(CProfileCounter* counter)
{
    std::lock_guard lock(m_Mutex);
    m_Counters.push_back(counter);
}

void CProfiler::Remove(CProfileCounter* counter)
{
    std::lock_guard lock(m_Mutex);
    m_Counters.erase(std::remove(m_Counters.begin(), m_Counters.end(), counter), m_Counters.end());
}

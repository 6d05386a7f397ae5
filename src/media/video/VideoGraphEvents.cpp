/*
 * Keeps a bounded first-in, first-out queue under one mutex, with a condition variable that wakes
 * the waiters after a post. Waiting takes nothing out, so GetEvent waits first and then removes
 * the front in a second locked step.
 */
#include "media/video/VideoGraphEvents.h"

#include <algorithm>
#include <chrono>

#include "media/video/VideoGraph.h"

void CVideoGraphEvents::Post(int32_t code, intptr_t param1, intptr_t param2)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Room is made before the push: with 64 waiting, the oldest goes and the new one brings
        // the count back to 64.
        if (m_Queue.size() >= kMaxQueued)
            m_Queue.pop_front();
        m_Queue.push_back({code, param1, param2});
    }
    m_Posted.notify_all();
}

bool CVideoGraphEvents::WaitForEvent(int32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    auto waiting = [this] { return !m_Queue.empty(); };
    if (milliseconds < 0) {
        m_Posted.wait(lock, waiting);
        return true;
    }
    // The predicate is checked before any sleep and again after a wake-up, so 0 only polls and a
    // spurious wake-up does not pass for an event.
    return m_Posted.wait_for(lock, std::chrono::milliseconds(milliseconds), waiting);
}

int32_t CVideoGraphEvents::GetEvent(CVideoGraphEvent& event, int32_t milliseconds)
{
    if (!WaitForEvent(milliseconds))
        return kVideoAbort;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Another taker may have been faster.
    if (m_Queue.empty())
        return kVideoAbort;
    event = m_Queue.front();
    m_Queue.pop_front();
    return kVideoOk;
}

bool CVideoGraphEvents::Take(int32_t code)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = std::find_if(m_Queue.begin(), m_Queue.end(),
                                    [code](const CVideoGraphEvent& event) { return event.code == code; });
    if (found == m_Queue.end())
        return false;
    m_Queue.erase(found);
    return true;
}

void CVideoGraphEvents::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Queue.clear();
}

size_t CVideoGraphEvents::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Queue.size();
}

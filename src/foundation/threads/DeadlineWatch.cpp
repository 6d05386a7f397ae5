#include "foundation/threads/DeadlineWatch.h"

#include <algorithm>

CDeadlineWatch::CDeadlineWatch(const CString& threadName) : m_Pool(1, threadName, kIdleMs) {}

CDeadlineWatch::~CDeadlineWatch()
{
    {
        std::lock_guard lock(m_Lock);
        m_Ending = true;
        m_Armed.clear();
    }
    m_Changed.notify_all();
}

uint64_t CDeadlineWatch::Arm(std::chrono::milliseconds after, std::function<void()> call)
{
    bool submit = false;
    uint64_t key;
    {
        std::lock_guard lock(m_Lock);
        key = m_NextKey++;
        m_Armed.emplace(key, CArmed{Clock::now() + after, std::move(call)});
        submit = !m_Watching;
        m_Watching = true;
    }
    if (submit) {
        try {
            m_Pool.Submit([this] { Watch(); });
        } catch (...) {
            // No thread to watch with: nothing is armed, and the next Arm
            // tries to make one again.
            std::lock_guard lock(m_Lock);
            m_Armed.erase(key);
            m_Watching = false;
            throw;
        }
    }
    m_Changed.notify_all();
    return key;
}

void CDeadlineWatch::Disarm(uint64_t key)
{
    std::unique_lock lock(m_Lock);
    m_Armed.erase(key);
    // The call itself (or another on the watching thread) never waits for itself.
    if (m_Runner == std::this_thread::get_id())
        return;
    m_Changed.wait(lock, [&] { return m_Running != key || key == 0; });
}

size_t CDeadlineWatch::GetArmedCount()
{
    std::lock_guard lock(m_Lock);
    return m_Armed.size();
}

void CDeadlineWatch::Watch()
{
    std::unique_lock lock(m_Lock);
    while (!m_Ending && !m_Armed.empty()) {
        const auto next = std::min_element(m_Armed.begin(), m_Armed.end(),
                                           [](const auto& a, const auto& b) { return a.second.when < b.second.when; });
        // A copy: the entry may go while this waits.
        const Clock::time_point when = next->second.when;
        if (Clock::now() < when) {
            m_Changed.wait_until(lock, when);
            continue;
        }
        const uint64_t key = next->first;
        std::function<void()> call = std::move(next->second.call);
        m_Armed.erase(next);
        m_Running = key;
        m_Runner = std::this_thread::get_id();
        lock.unlock();
        try {
            call();
        } catch (...) {
            // A call that fails has still had its turn.
        }
        call = nullptr;
        lock.lock();
        m_Running = 0;
        m_Runner = std::thread::id();
        m_Changed.notify_all();
    }
    m_Watching = false;
}

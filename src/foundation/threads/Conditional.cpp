/*
 * A flag guarded by a mutex carries the signal from Signal to Wait, so one given before anyone
 * waits is kept.
 */
#include "foundation/threads/Conditional.h"

#include <chrono>
#include <system_error>

#include "foundation/errors/ThreadException.h"

namespace {
const char16_t* const kWaitFailed = u"Conditional.Wait: wait failed";
}

void CConditional::Signal()
{
    // Notified under the lock: a woken waiter may destroy the event at once.
    std::lock_guard lock(m_Mutex);
    // Signals merge: three before the next Wait still release only one.
    m_Signalled = true;
    m_Changed.notify_one();
}

void CConditional::Wait()
{
    Wait(kInfinite);
}

bool CConditional::Wait(int32_t milliseconds)
{
    try {
        std::unique_lock lock(m_Mutex);
        if (milliseconds < 0)
            m_Changed.wait(lock, [this] { return m_Signalled; });
        else if (!m_Changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_Signalled; }))
            return false;
        // Cleared under the same lock that saw it set, so no second waiter passes on this signal.
        m_Signalled = false;
        return true;
    } catch (const std::system_error&) {
        throw CThreadException(kWaitFailed);
    }
}

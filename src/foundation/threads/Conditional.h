// An auto-reset event: a signal releases one waiting thread (or the next one
// to wait) and the event resets itself. Safe to signal from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CConditional {
public:
    static constexpr int32_t kInfinite = -1;

    CConditional() = default;
    CConditional(const CConditional&) = delete;
    CConditional& operator=(const CConditional&) = delete;

    void Signal();
    // Waits until signalled; raises CThreadException when the wait fails.
    void Wait();
    // True when signalled, false when the time ran out; a negative time waits
    // without limit. Raises CThreadException when the wait fails.
    bool Wait(int32_t milliseconds);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Signalled = false;
};

// Calls that must happen once a time has passed unless their work ended
// first (a load that must have its header within a bound): armed when the
// work begins, disarmed when it ends. One thread watches them all while any
// is armed, taken from a pool of one that lets it go when none is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "foundation/text/CString.h"
#include "foundation/threads/WorkerPool.h"

class CDeadlineWatch {
public:
    using Clock = std::chrono::steady_clock;
    // How long the watching thread stays after the last call it watched.
    static constexpr int32_t kIdleMs = 2000;

    explicit CDeadlineWatch(const CString& threadName);
    // Drops the calls still armed; waits for one under way.
    ~CDeadlineWatch();
    CDeadlineWatch(const CDeadlineWatch&) = delete;
    CDeadlineWatch& operator=(const CDeadlineWatch&) = delete;

    // The call runs on the watching thread once the time has passed, unless
    // disarmed first. Answers its key (never 0). Raises CThreadException,
    // arming nothing, when no thread can be made to watch it.
    uint64_t Arm(std::chrono::milliseconds after, std::function<void()> call);
    // Once it returns, the call of that key never runs: one under way is
    // waited for (not from inside it). Nothing for a key that ran or is 0.
    void Disarm(uint64_t key);
    size_t GetArmedCount();

private:
    struct CArmed {
        Clock::time_point when;
        std::function<void()> call;
    };
    void Watch();

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::map<uint64_t, CArmed> m_Armed;
    uint64_t m_NextKey = 1;
    uint64_t m_Running = 0;  // the key whose call runs now
    std::thread::id m_Runner;
    bool m_Watching = false;  // a Watch job is submitted or runs
    bool m_Ending = false;
    // Last: its end waits for the Watch job, which uses the members above.
    CWorkerPool m_Pool;
};

// A worker thread that runs calls one at a time, in the order they were
// queued. The video's control thread never touches its graph: it queues the
// graph operations here and, when it needs their effect, waits for them.
//
// Every wait is bounded: it ends when the caller is being destroyed, and one
// that passes the wait limit (10 s unless a test sets another) gives up,
// logs, and counts as failed, so a hung back end cannot freeze the control
// thread for good.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/threads/Thread.h"

// One queued call, owned by the queue until it has run.
class CAsyncCall {
public:
    explicit CAsyncCall(std::function<void()> call) : m_Call(std::move(call)) {}
    // Runs the call; an empty call does nothing, and whatever it raises is
    // swallowed (the back end reports its failures through its listener).
    void Invoke() noexcept;

private:
    std::function<void()> m_Call;
};

class CAsyncCaller {
public:
    static constexpr int32_t kDefaultWaitLimitMs = 10000;

    // Starts the worker "CAsyncCaller".
    CAsyncCaller();
    // Stops the worker; calls not yet run are deleted unrun.
    virtual ~CAsyncCaller();
    CAsyncCaller(const CAsyncCaller&) = delete;
    CAsyncCaller& operator=(const CAsyncCaller&) = delete;

    // Queues the call at the back; once stopped, the call is dropped.
    void Queue(std::function<void()> call);
    // Waits until the queue is empty and no call runs (not from the worker
    // itself); false when the wait ended otherwise.
    bool DrainQueue();
    int32_t GetQueuedCount();
    bool IsStopped();

    int32_t GetWaitLimitMs() const { return m_WaitLimitMs; }
    void SetWaitLimitMs(int32_t milliseconds) { m_WaitLimitMs = milliseconds; }

    // The worker body: runs queued calls until stopped, then deletes the rest.
    int32_t Run();

protected:
    // Waits, under the caller's lock, until done answers true: true then;
    // false when the caller stops or the wait limit passes (logged with
    // what). The worker itself never waits for its own queue: false.
    bool WaitUntil(const std::function<bool()>& done, const char16_t* what);
    // Changes state under the caller's lock and wakes the waiters.
    void Publish(const std::function<void()>& change);
    // Ends the worker and every wait; queued calls are deleted unrun. Safe
    // to call twice. A derived class calls it first in its destructor, so no
    // queued call runs against its members while they are destroyed.
    void StopWorker();
    bool IsWorkerThread() const { return std::this_thread::get_id() == m_WorkerId.load(); }

private:
    // The worker's runnable is a plain member, not this object: the worker
    // may start before a derived class is built, and must not make a virtual
    // call through an object still under construction.
    class CWorkerBody : public IRunnable {
    public:
        explicit CWorkerBody(CAsyncCaller& owner) : m_Owner(owner) {}
        int32_t Run(intptr_t /*argument*/) override { return m_Owner.Run(); }

    private:
        CAsyncCaller& m_Owner;
    };

    std::mutex m_Lock;
    std::condition_variable m_Work;
    std::condition_variable m_Changed;
    std::deque<std::unique_ptr<CAsyncCall>> m_Queue;
    bool m_Running = false;  // a call taken from the queue is running
    bool m_Quit = false;
    int32_t m_WaitLimitMs = kDefaultWaitLimitMs;
    std::atomic<std::thread::id> m_WorkerId{};
    CWorkerBody m_Body{*this};
    std::unique_ptr<CThread> m_Worker;
};

// Runs calls one at a time, in the order they were queued, on the threads of
// a worker pool: a video's control thread never touches its graph, it queues
// the graph operations here and, when it needs their effect, waits for them.
// No thread is taken before the first call; the calls of one caller never
// overlap, and callers take turns on the pool (one call each, then the next).
// The pool is the presentation's video pool (SetMediaLoads) or, without one,
// a pool of the caller's own made at the first call.
//
// A call that may block on what nobody answers (a load: a server, a read
// that stalls) runs on a thread of its own, not the pool's, so a stuck one
// never keeps other callers from their turn; the calls queued after it wait
// for it. Waits end at once while such a call is queued or runs, unless they
// wait for that call itself, so no owner waits on a load.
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

#include "media/stream/MediaLoads.h"

class CThread;
class IRunnable;
class CThreadWatch;

// One queued call, owned by the queue until it has run.
class CAsyncCall {
public:
    explicit CAsyncCall(std::function<void()> call, bool mayBlock = false)
        : m_Call(std::move(call)), m_MayBlock(mayBlock)
    {
    }
    // Runs the call; an empty call does nothing, and whatever it raises is
    // swallowed (the back end reports its failures through its listener).
    void Invoke() noexcept;
    bool MayBlock() const { return m_MayBlock; }

private:
    std::function<void()> m_Call;
    const bool m_MayBlock;
};

class CAsyncCaller {
public:
    static constexpr int32_t kDefaultWaitLimitMs = 10000;
    // How long the end of a caller waits for a call stalled in a read
    // before it gives its thread up (a sound read is over long before).
    static constexpr int32_t kGiveUpGraceMs = 50;

    // No thread yet: one is taken from the pool at the first call.
    CAsyncCaller() = default;
    // Stops the worker; calls not yet run are deleted unrun.
    virtual ~CAsyncCaller();
    CAsyncCaller(const CAsyncCaller&) = delete;
    CAsyncCaller& operator=(const CAsyncCaller&) = delete;

    // Queues the call at the back; once stopped, the call is dropped.
    void Queue(std::function<void()> call);
    // Queues a call that may block for long (see above); answers its
    // number for WaitForBlocking.
    uint64_t QueueMayBlock(std::function<void()> call);
    // Whether a call that may block is queued or runs.
    bool IsBlockingCallPending();
    // Runs the call here and now when none is queued or running and idle
    // answers true (asked under the caller's lock, so the state it reads
    // holds still); else queues it. For calls that are trivial in that
    // state, so that a caller asked only for them never takes a thread.
    void RunHereIfIdleOrQueue(std::function<void()> call, const std::function<bool()>& idle);
    // Waits until the queue is empty and no call runs (not from the worker
    // itself); false when the wait ended otherwise.
    bool DrainQueue();
    int32_t GetQueuedCount();
    bool IsStopped();

    int32_t GetWaitLimitMs() const { return m_WaitLimitMs; }
    void SetWaitLimitMs(int32_t milliseconds) { m_WaitLimitMs = milliseconds; }

    // The loads whose video pool runs the calls from the next time the
    // caller has none queued or running.
    void SetMediaLoads(std::shared_ptr<CMediaLoads> loads);
    // Those in use, or to be used (null before any was set or made).
    std::shared_ptr<CMediaLoads> GetMediaLoads();

protected:
    // Waits, under the caller's lock, until done answers true: true then;
    // false when the caller stops or the wait limit passes (logged with
    // what), and at once while a call that may block is pending unless
    // behindBlocking. The worker itself never waits for its own queue: false.
    bool WaitUntil(const std::function<bool()>& done, const char16_t* what, bool behindBlocking = false);
    // Waits until the call that may block of that number has ended.
    bool WaitForBlocking(uint64_t number, const char16_t* what);
    // Changes state under the caller's lock and wakes the waiters.
    void Publish(const std::function<void()>& change);
    // Ends the worker and every wait; queued calls are deleted unrun. Waits
    // for a call under way (not on the worker itself). Safe to call twice. A
    // derived class calls it first in its destructor, so no queued call runs
    // against its members while they are destroyed.
    void StopWorker();
    // True on the thread running one of this caller's calls, while it runs.
    bool IsWorkerThread() const { return std::this_thread::get_id() == m_WorkerId.load(); }

private:
    // The pool's job: runs the front call, then hands the pool back with a
    // new job when more are queued.
    void RunOne();
    // Lock held: submits a job when none is submitted.
    void ScheduleLocked();
    // Runs a call that may block on a thread of its own (lock held).
    void StartBlockingLocked(std::unique_ptr<CAsyncCall> call);
    // The body of that thread.
    void RunBlocking();
    // Ends the thread of the last call that may block: waits for it, or
    // gives it up when it is stalled in a read.
    void EndBlockingThread();

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<std::unique_ptr<CAsyncCall>> m_Queue;
    bool m_Running = false;         // a call taken from the queue is running
    int32_t m_BlockingPending = 0;  // calls that may block, queued or running
    uint64_t m_BlockingQueued = 0;  // numbers them
    uint64_t m_BlockingEnded = 0;   // the number of the last one ended
    bool m_Scheduled = false;       // a job is submitted to the pool or running
    bool m_Quit = false;
    uint64_t m_Ticket = 0;                     // the job submitted last
    std::shared_ptr<CMediaLoads> m_Loads;      // whose pool the job is on
    std::shared_ptr<CMediaLoads> m_NextLoads;  // set while a job was on
    int32_t m_WaitLimitMs = kDefaultWaitLimitMs;
    std::atomic<std::thread::id> m_WorkerId{};
    // The thread of the call that may block (ended or running); a later one
    // or the stop joins it.
    std::shared_ptr<CThread> m_BlockingThread;
    std::shared_ptr<CThreadWatch> m_BlockingWatch;  // under the lock
    std::shared_ptr<CAsyncCall> m_BlockingCall;
    std::shared_ptr<IRunnable> m_BlockingBody;
};

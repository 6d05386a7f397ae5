// Runs calls one at a time, in the order they were queued, on the threads of
// a worker pool: a video's control thread never touches its graph, it queues
// the graph operations here and, when it needs their effect, waits for them.
// No thread is taken before the first call; the calls of one caller never
// overlap, and callers take turns on the pool (one call each, then the next).
// The pool is the presentation's video pool (SetMediaLoads) or, without one,
// a pool of the caller's own made at the first call.
//
// A call that may block on what nobody answers (a load: a server, a read
// that stalls) runs on the loads' own pool (the video load pool of the same
// media loads), not the players', so a stuck one never keeps other callers
// from their turn, and however many callers load, the loads take no more
// threads than that pool has; the calls queued after it wait for it. Waits
// end at once while such a call is queued or runs, unless they wait for that
// call itself, so no owner waits on a load. DropBlockingCalls takes back
// those not yet begun: they never run.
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
#include <set>
#include <string>
#include <thread>

#include "foundation/text/CString.h"
#include "media/stream/MediaLoads.h"

// One queued call, owned by the queue until it has run.
class CAsyncCall {
public:
    using Refusal = std::function<void(const CString& reason)>;

    explicit CAsyncCall(std::function<void()> call) : m_Call(std::move(call)) {}
    // A call that may block has a number (from 1), the server it reaches
    // (its key on the load pool) and what tells its owner when no thread
    // can be made to run it.
    CAsyncCall(std::function<void()> call, uint64_t blockingNumber, std::string server, Refusal refused)
        : m_Call(std::move(call)),
          m_BlockingNumber(blockingNumber),
          m_Server(std::move(server)),
          m_Refused(std::move(refused))
    {
    }
    // Runs the call; an empty call does nothing, and whatever it raises is
    // swallowed (the back end reports its failures through its listener).
    void Invoke() noexcept;
    bool MayBlock() const { return m_BlockingNumber != 0; }
    uint64_t GetBlockingNumber() const { return m_BlockingNumber; }
    const std::string& GetServer() const { return m_Server; }
    // The plain call that tells the refusal in this call's place.
    std::unique_ptr<CAsyncCall> MakeRefusal(const CString& reason) const;

private:
    std::function<void()> m_Call;
    const uint64_t m_BlockingNumber = 0;
    const std::string m_Server;
    const Refusal m_Refused;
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
    // Queues a call that may block for long (see above), reaching that
    // server; answers its number for WaitForBlocking. When no thread can be
    // made to run it, it never runs and refused is called in its place, in
    // its turn, with the reason.
    uint64_t QueueMayBlock(std::function<void()> call, const std::string& server = std::string(),
                           CAsyncCall::Refusal refused = nullptr);
    // Whether a call that may block is queued or runs.
    bool IsBlockingCallPending();
    // Takes back the calls that may block and have not begun (queued here
    // or on the load pool): they never run, and count as ended. One under
    // way goes on. Never waits.
    void DropBlockingCalls();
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

    // The loads whose pools run the calls from now on; a call already
    // submitted runs on as it was. The loads let go of end elsewhere.
    void SetMediaLoads(std::shared_ptr<CMediaLoads> loads);
    // Those to be used (null before any was set or made).
    std::shared_ptr<CMediaLoads> GetMediaLoads();

protected:
    // Waits, under the caller's lock, until done answers true: true then;
    // false when the caller stops or the wait limit passes (logged with
    // what), and at once while a call that may block is pending unless
    // behindBlocking. The worker itself never waits for its own queue: false.
    bool WaitUntil(const std::function<bool()>& done, const char16_t* what, bool behindBlocking = false);
    // Waits until the call that may block of that number has ended.
    bool WaitForBlocking(uint64_t number, const char16_t* what);
    // When the call that may block of that number is under way inside a
    // read nothing can end, gives its thread up (it parks when the read
    // returns and never comes back here) and counts the call as ended
    // (true). Never waits.
    bool GiveUpStalledBlockingCall(uint64_t number);
    // On a call that may block, while it runs: its number, and the loads
    // whose load pool runs it.
    uint64_t GetRunningBlockingNumber();
    std::shared_ptr<CMediaLoads> GetBlockingLoads();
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
    // Lock held: the loads to submit to (made when none was set).
    CMediaLoads& LoadsLocked();
    // Lock held: submits a call that may block to the load pool; false when
    // no thread could be made for it: its refusal is then the front call.
    bool StartBlockingLocked(std::unique_ptr<CAsyncCall> call);
    // Lock held: the player job has ended; answers the loads it ran on,
    // to be let go outside the lock.
    std::shared_ptr<CMediaLoads> EndJobLocked();
    // The load pool's job: runs that call.
    void RunBlocking();
    // Lock held: the call that may block of that number has ended (or will
    // never run); the next call may go.
    void EndBlockingLocked(uint64_t number);
    // Ends the call that may block on the load pool: takes it back when it
    // has not begun, else waits for it, or gives its thread up when it is
    // stalled in a read.
    void EndBlockingCall();

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<std::unique_ptr<CAsyncCall>> m_Queue;
    bool m_Running = false;         // a call taken from the queue is running
    std::set<uint64_t> m_Blocking;  // the numbers of calls that may block, queued or running
    uint64_t m_BlockingQueued = 0;  // numbers them
    bool m_Scheduled = false;       // a job is submitted to the pool or running
    bool m_Quit = false;
    uint64_t m_Ticket = 0;                    // the job submitted last
    std::shared_ptr<CMediaLoads> m_JobLoads;  // whose video pool that job is on
    std::shared_ptr<CMediaLoads> m_Loads;     // whose pools take the next jobs
    int32_t m_WaitLimitMs = kDefaultWaitLimitMs;
    std::atomic<std::thread::id> m_WorkerId{};
    // The call that may block, submitted to the load pool of these loads
    // (null when none is), and whether its job has begun.
    std::shared_ptr<CAsyncCall> m_BlockingCall;
    std::shared_ptr<CMediaLoads> m_BlockingLoads;
    uint64_t m_BlockingTicket = 0;
    bool m_BlockingBegun = false;
};

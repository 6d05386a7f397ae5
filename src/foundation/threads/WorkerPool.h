// A few worker threads that run queued jobs in turn, for work that many
// callers may ask for at once (background loads): the threads are made as
// jobs come, up to a fixed number; past them jobs wait in the queue, oldest
// first. A thread left without a job for the idle time ends (none given:
// the threads stay until the pool goes), so a burst of work leaves no
// threads behind. The threads belong to the cancellation of the thread that
// made the pool, whichever thread submits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/threads/ThreadWatch.h"

class CCancellation;
class CThread;

class CWorkerPool {
public:
    using Job = std::function<void()>;

    static constexpr int32_t kKeepThreads = -1;

    // All at once: the first job (or the first after the threads ended
    // idle) makes every thread before it is queued, so none is made while
    // a job already runs (a thread made while another loads libraries
    // waits for the loader's lock, and its maker with it).
    CWorkerPool(size_t maxThreads, const CString& threadName, int32_t idleMs = kKeepThreads, bool allAtOnce = false);
    // Drops the jobs still queued, waits for those running, ends the threads.
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Queues the job and answers its ticket (never 0). A job that raises
    // ends quietly.
    uint64_t Submit(Job job);
    // A job not yet begun is taken out of the queue and never runs; one
    // under way is waited for. Nothing for a job that has ended. A job
    // stalled in a read nothing can end is given up after a short grace
    // (false): its thread stays there for good and leaves the pool, which
    // may make another in its place.
    bool CancelOrWait(uint64_t ticket, int32_t graceMs = CThreadWatch::kOutsideWaitGraceMs);
    // Takes a job not yet begun out of the queue (true); it never runs.
    // False, waiting for nothing, when it has begun or ended.
    bool Cancel(uint64_t ticket);
    // When the job is under way inside a read nothing can end, gives its
    // thread up at once (true): it leaves the pool as above, and the job
    // counts as ended. False, changing nothing, otherwise. Never waits.
    bool GiveUpIfStalled(uint64_t ticket);

    // The threads the pool has now (those that ended idle not counted).
    size_t GetThreadCount() const;
    size_t GetMaxThreads() const { return m_MaxThreads; }

private:
    class CWorker;
    void WorkerLoop(CWorker& worker);
    // Under the lock: the worker whose thread has this watch leaves the pool.
    void GiveUpWorker(const CThreadWatch* watch);
    // Under the lock: a new worker when a queued job has no idle thread and
    // the pool has room (its thread not yet started), else null.
    CWorker* AddWorkerIfNeeded();
    // Not under the lock: starts the worker's thread (nothing for null).
    void StartWorker(CWorker* worker);
    // Makes and starts every thread when the pool has none.
    void StartAllIfNone();
    // Under the lock: the worker leaves the pool; its thread ends.
    void RetireWorker(CWorker& worker);
    // Joins and frees the workers whose threads have ended (not under the lock).
    void ReapRetired(bool wait);

    const size_t m_MaxThreads;
    const CString m_ThreadName;
    const int32_t m_IdleMs;
    const bool m_AllAtOnce;
    const std::shared_ptr<CCancellation> m_Cancellation;
    mutable std::mutex m_Lock;
    std::condition_variable m_Queued;  // a job came, or the pool ends
    std::condition_variable m_Ended;   // a job ended
    std::deque<std::pair<uint64_t, Job>> m_Queue;
    std::map<uint64_t, std::shared_ptr<CThreadWatch>> m_Running;  // each with its thread's watch
    uint64_t m_NextTicket = 1;
    size_t m_Idle = 0;  // threads waiting for a job
    bool m_Ending = false;
    std::vector<std::unique_ptr<CWorker>> m_Workers;
    std::vector<std::unique_ptr<CWorker>> m_Retired;  // ended idle, not yet joined
};

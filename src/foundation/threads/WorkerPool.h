// A few worker threads that run queued jobs in turn, for work that many
// callers may ask for at once (background loads): the threads are made as
// jobs come, up to a fixed number; past them jobs wait in the queue, oldest
// first. A thread left without a job for the idle time ends (none given:
// the threads stay until the pool goes), so a burst of work leaves no
// threads behind. The threads belong to the cancellation of the thread that
// made the pool, whichever thread submits.
//
// A job may carry a key (the server it reaches): with a limit per key, no
// more jobs of one key run at once than the limit, and the oldest job of
// another key goes first, so a server that never answers holds back only
// its own jobs.
//
// The pool's state outlives it while a thread of its own still runs, so
// even a job that ends the pool it runs on (which it should not) never
// waits for itself nor comes back into freed memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/text/CString.h"
#include "foundation/threads/ThreadWatch.h"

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

    // At most this many jobs of one key at once (0, as made: no limit).
    // Before the first job.
    void SetPerKeyLimit(size_t limit);

    // Queues the job and answers its ticket (never 0). A job that raises
    // ends quietly. Raises CThreadException, queuing nothing, when the pool
    // has no thread and none can be made: the job would never run.
    uint64_t Submit(Job job, const std::string& key = std::string());
    // A job not yet begun is taken out of the queue and never runs; one
    // under way is waited for. Nothing for a job that has ended. A job
    // stalled in a read nothing can end is given up after a short grace
    // (false): its thread stays there for good and leaves the pool, which
    // may make another in its place. Never from the job itself.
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
    size_t GetMaxThreads() const;

private:
    struct CState;
    class CWorker;

    std::shared_ptr<CState> m_State;
};

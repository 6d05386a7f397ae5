// A few worker threads that run queued jobs in turn, for work that many
// callers may ask for at once (background loads): the threads are made as
// jobs come, up to a fixed number, and kept until the pool goes; past them
// jobs wait in the queue, oldest first. The threads belong to the
// cancellation of the thread that made the pool, whichever thread submits.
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

class CCancellation;
class CThread;
class CThreadWatch;

class CWorkerPool {
public:
    using Job = std::function<void()>;

    CWorkerPool(size_t maxThreads, const CString& threadName);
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
    bool CancelOrWait(uint64_t ticket);

    // The threads made so far.
    size_t GetThreadCount() const;
    size_t GetMaxThreads() const { return m_MaxThreads; }

private:
    class CWorker;
    void WorkerLoop(CWorker& worker);
    // Under the lock: the worker whose thread has this watch leaves the pool.
    void GiveUpWorker(const CThreadWatch* watch);

    const size_t m_MaxThreads;
    const CString m_ThreadName;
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
};

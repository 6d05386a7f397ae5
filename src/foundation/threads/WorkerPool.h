// A few worker threads that run queued jobs in turn, for work that many
// callers may ask for at once (background loads): the threads are made as
// jobs come, up to a fixed number, and kept until the pool goes; past them
// jobs wait in the queue, oldest first. The threads belong to the
// cancellation of the thread that made the pool, whichever thread submits.
//
// The pool's end waits a bounded time for the jobs under way: a thread still
// in a job then (a read that never returns) is left to end on its own, with
// what it uses of the pool kept alive until it does. What the job itself
// uses is its submitter's to keep alive: a submitter cancels or waits for
// its jobs before it goes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/text/CString.h"

class CCancellation;
class CThread;

class CWorkerPool {
public:
    using Job = std::function<void()>;

    // How long the end waits for the jobs under way, all together.
    static constexpr int32_t kEndWaitMs = 2000;

    CWorkerPool(size_t maxThreads, const CString& threadName, int32_t endWaitMs = kEndWaitMs);
    // Drops the jobs still queued, waits for those running up to the end
    // wait, ends the threads and leaves behind those still in a job.
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Queues the job and answers its ticket (never 0). A job that raises
    // ends quietly.
    uint64_t Submit(Job job);
    // A job not yet begun is taken out of the queue and never runs; one
    // under way is waited for. Nothing for a job that has ended.
    void CancelOrWait(uint64_t ticket);

    // The threads made so far.
    size_t GetThreadCount() const;
    size_t GetMaxThreads() const { return m_MaxThreads; }

private:
    class CWorker;
    // What the threads use: it stays while any of them runs.
    struct CCore {
        std::mutex lock;
        std::condition_variable queued;  // a job came, or the pool ends
        std::condition_variable ended;   // a job ended
        std::deque<std::pair<uint64_t, Job>> queue;
        std::set<uint64_t> running;
        uint64_t nextTicket = 1;
        size_t idle = 0;  // threads waiting for a job
        bool ending = false;
        void WorkerLoop();
    };

    const size_t m_MaxThreads;
    const CString m_ThreadName;
    const int32_t m_EndWaitMs;
    const std::shared_ptr<CCancellation> m_Cancellation;
    const std::shared_ptr<CCore> m_Core;
    std::vector<std::unique_ptr<CWorker>> m_Workers;  // under the core's lock
};

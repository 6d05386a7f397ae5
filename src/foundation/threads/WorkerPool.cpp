#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <chrono>

#include "foundation/threads/Cancellation.h"
#include "foundation/threads/Thread.h"

class CWorkerPool::CWorker : public IRunnable {
public:
    CWorker(std::shared_ptr<CCore> core, const CString& name) : m_Core(std::move(core)), m_Thread(this, name) {}
    int32_t Run(intptr_t) override
    {
        m_Core->WorkerLoop();
        bool own;
        {
            std::lock_guard lock(m_Core->lock);
            m_Done = true;
            own = m_LeftBehind;
        }
        // Left behind by the pool's end: nobody else will free the worker.
        if (own)
            delete this;
        return 0;
    }
    CThread& GetThread() { return m_Thread; }
    // Core lock held: true when the thread has left its loop; else the
    // worker is the thread's own from now on.
    bool DoneOrLeaveBehind()
    {
        if (!m_Done)
            m_LeftBehind = true;
        return m_Done;
    }

private:
    const std::shared_ptr<CCore> m_Core;
    CThread m_Thread;
    bool m_Done = false;        // under the core's lock
    bool m_LeftBehind = false;  // under the core's lock
};

CWorkerPool::CWorkerPool(size_t maxThreads, const CString& threadName, int32_t endWaitMs)
    : m_MaxThreads(std::max<size_t>(maxThreads, 1)),
      m_ThreadName(threadName),
      m_EndWaitMs(endWaitMs),
      m_Cancellation(CCancellation::Current()),
      m_Core(std::make_shared<CCore>())
{
}

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard lock(m_Core->lock);
        m_Core->ending = true;
        m_Core->queue.clear();
    }
    m_Core->queued.notify_all();
    // Only this thread adds workers, so the list holds still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_EndWaitMs);
    for (auto& worker : m_Workers) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (worker->GetThread().Join(static_cast<int32_t>(std::max<int64_t>(left.count(), 0))))
            continue;
        bool done;
        {
            std::lock_guard lock(m_Core->lock);
            done = worker->DoneOrLeaveBehind();
        }
        if (done) {
            worker->GetThread().Join();
        } else {
            worker->GetThread().Detach();
            worker.release();  // the thread's own now
        }
    }
}

uint64_t CWorkerPool::Submit(Job job)
{
    uint64_t ticket;
    CWorker* made = nullptr;
    {
        std::lock_guard lock(m_Core->lock);
        ticket = m_Core->nextTicket++;
        m_Core->queue.emplace_back(ticket, std::move(job));
        // Each idle thread takes one of the jobs queued.
        if (m_Core->idle < m_Core->queue.size() && m_Workers.size() < m_MaxThreads) {
            m_Workers.push_back(std::make_unique<CWorker>(m_Core, m_ThreadName));
            made = m_Workers.back().get();
        }
    }
    if (made) {
        try {
            const CCancellationScope scope(m_Cancellation);
            made->GetThread().Start();
        } catch (...) {
            // No thread: the job waits for the ones there are.
        }
    }
    m_Core->queued.notify_one();
    return ticket;
}

void CWorkerPool::CancelOrWait(uint64_t ticket)
{
    std::unique_lock lock(m_Core->lock);
    auto& queue = m_Core->queue;
    const auto queued =
        std::find_if(queue.begin(), queue.end(), [&](const auto& entry) { return entry.first == ticket; });
    if (queued != queue.end()) {
        queue.erase(queued);
        return;
    }
    m_Core->ended.wait(lock, [&] { return m_Core->running.count(ticket) == 0; });
}

size_t CWorkerPool::GetThreadCount() const
{
    std::lock_guard lock(m_Core->lock);
    return m_Workers.size();
}

void CWorkerPool::CCore::WorkerLoop()
{
    std::unique_lock guard(lock);
    while (true) {
        ++idle;
        queued.wait(guard, [&] { return ending || !queue.empty(); });
        --idle;
        if (ending)
            return;
        auto [ticket, job] = std::move(queue.front());
        queue.pop_front();
        running.insert(ticket);
        guard.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr;  // what the job holds goes before it counts as ended
        guard.lock();
        running.erase(ticket);
        ended.notify_all();
    }
}

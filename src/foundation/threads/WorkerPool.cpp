#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <chrono>

#include "foundation/threads/Cancellation.h"
#include "foundation/threads/Thread.h"
#include "foundation/threads/ThreadWatch.h"

class CWorkerPool::CWorker : public IRunnable {
public:
    CWorker(CWorkerPool& pool, const CString& name) : m_Pool(pool), m_Thread(this, name) {}
    int32_t Run(intptr_t) override
    {
        m_Pool.WorkerLoop(*this);
        return 0;
    }
    CThread& GetThread() { return m_Thread; }

    // Under the pool's lock.
    std::shared_ptr<CThreadWatch> watch;

private:
    CWorkerPool& m_Pool;
    CThread m_Thread;
};

CWorkerPool::CWorkerPool(size_t maxThreads, const CString& threadName, int32_t idleMs, bool allAtOnce)
    : m_MaxThreads(std::max<size_t>(maxThreads, 1)),
      m_ThreadName(threadName),
      m_IdleMs(idleMs),
      m_AllAtOnce(allAtOnce),
      m_Cancellation(CCancellation::Current())
{
}

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard lock(m_Lock);
        m_Ending = true;
        m_Queue.clear();
    }
    m_Queued.notify_all();
    // Once the pool ends no worker retires or is added, so the lists hold
    // still. A worker stalled in a read nothing can end is left there.
    ReapRetired(true);
    for (auto& worker : m_Workers) {
        std::shared_ptr<CThreadWatch> watch;
        {
            std::lock_guard lock(m_Lock);
            watch = worker->watch;
        }
        CThread& thread = worker->GetThread();
        if (!watch) {
            thread.Join();
        } else if (!watch->WaitForEnd([&](int32_t milliseconds) { return thread.Join(milliseconds); }, -1)) {
            thread.Detach();
            CThreadWatch::KeepForever(std::shared_ptr<CWorker>(std::move(worker)));
        }
    }
}

uint64_t CWorkerPool::Submit(Job job)
{
    ReapRetired(false);
    if (m_AllAtOnce)
        StartAllIfNone();
    uint64_t ticket;
    CWorker* made = nullptr;
    {
        std::lock_guard lock(m_Lock);
        ticket = m_NextTicket++;
        m_Queue.emplace_back(ticket, std::move(job));
        made = AddWorkerIfNeeded();
    }
    StartWorker(made);
    m_Queued.notify_one();
    return ticket;
}

void CWorkerPool::StartAllIfNone()
{
    std::vector<CWorker*> made;
    {
        std::lock_guard lock(m_Lock);
        if (m_Ending || !m_Workers.empty())
            return;
        while (m_Workers.size() < m_MaxThreads) {
            m_Workers.push_back(std::make_unique<CWorker>(*this, m_ThreadName));
            made.push_back(m_Workers.back().get());
        }
    }
    for (CWorker* worker : made)
        StartWorker(worker);
}

CWorkerPool::CWorker* CWorkerPool::AddWorkerIfNeeded()
{
    // Each idle thread takes one of the jobs queued.
    if (m_Ending || m_Idle >= m_Queue.size() || m_Workers.size() >= m_MaxThreads)
        return nullptr;
    m_Workers.push_back(std::make_unique<CWorker>(*this, m_ThreadName));
    return m_Workers.back().get();
}

void CWorkerPool::StartWorker(CWorker* worker)
{
    if (!worker)
        return;
    try {
        const CCancellationScope scope(m_Cancellation);
        worker->GetThread().Start();
    } catch (...) {
        // No thread: the jobs wait for the ones there are.
    }
}

bool CWorkerPool::CancelOrWait(uint64_t ticket, int32_t graceMs)
{
    std::unique_lock lock(m_Lock);
    const auto queued =
        std::find_if(m_Queue.begin(), m_Queue.end(), [&](const auto& entry) { return entry.first == ticket; });
    if (queued != m_Queue.end()) {
        m_Queue.erase(queued);
        return true;
    }
    const auto running = m_Running.find(ticket);
    if (running == m_Running.end())
        return true;
    const std::shared_ptr<CThreadWatch> watch = running->second;
    const auto ended = [&](int32_t milliseconds) {
        return m_Ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [&] { return m_Running.count(ticket) == 0; });
    };
    if (watch->WaitForEnd(ended, -1, graceMs))
        return true;
    GiveUpWorker(watch.get());
    CWorker* made = AddWorkerIfNeeded();
    lock.unlock();
    StartWorker(made);
    return false;
}

bool CWorkerPool::Cancel(uint64_t ticket)
{
    std::lock_guard lock(m_Lock);
    const auto queued =
        std::find_if(m_Queue.begin(), m_Queue.end(), [&](const auto& entry) { return entry.first == ticket; });
    if (queued == m_Queue.end())
        return false;
    m_Queue.erase(queued);
    return true;
}

bool CWorkerPool::GiveUpIfStalled(uint64_t ticket)
{
    CWorker* made = nullptr;
    {
        std::lock_guard lock(m_Lock);
        const auto running = m_Running.find(ticket);
        if (running == m_Running.end() || !running->second->GiveUpInside())
            return false;
        GiveUpWorker(running->second.get());
        m_Running.erase(running);
        m_Ended.notify_all();
        // The jobs waiting for it get a thread in its place.
        made = AddWorkerIfNeeded();
    }
    StartWorker(made);
    return true;
}

void CWorkerPool::RetireWorker(CWorker& worker)
{
    const auto found = std::find_if(m_Workers.begin(), m_Workers.end(),
                                    [&](const auto& candidate) { return candidate.get() == &worker; });
    if (found == m_Workers.end())
        return;
    m_Retired.push_back(std::move(*found));
    m_Workers.erase(found);
}

void CWorkerPool::ReapRetired(bool wait)
{
    std::vector<std::unique_ptr<CWorker>> retired;
    {
        std::lock_guard lock(m_Lock);
        retired.swap(m_Retired);
    }
    if (retired.empty())
        return;
    std::vector<std::unique_ptr<CWorker>> running;
    for (auto& worker : retired) {
        // A retired thread only returns: it has ended or is about to.
        if (wait || worker->GetThread().Join(0))
            worker->GetThread().Join();
        else
            running.push_back(std::move(worker));
    }
    if (running.empty())
        return;
    std::lock_guard lock(m_Lock);
    for (auto& worker : running)
        m_Retired.push_back(std::move(worker));
}

void CWorkerPool::GiveUpWorker(const CThreadWatch* watch)
{
    const auto worker = std::find_if(m_Workers.begin(), m_Workers.end(),
                                     [&](const auto& candidate) { return candidate->watch.get() == watch; });
    if (worker == m_Workers.end())
        return;
    (*worker)->GetThread().Detach();
    // Its thread still runs inside it, for good.
    CThreadWatch::KeepForever(std::shared_ptr<CWorker>(std::move(*worker)));
    m_Workers.erase(worker);
}

size_t CWorkerPool::GetThreadCount() const
{
    std::lock_guard lock(m_Lock);
    return m_Workers.size();
}

void CWorkerPool::WorkerLoop(CWorker& worker)
{
    std::unique_lock lock(m_Lock);
    worker.watch = CThreadWatch::Current();
    const auto ready = [&] { return m_Ending || !m_Queue.empty(); };
    while (true) {
        ++m_Idle;
        bool woken = true;
        if (m_IdleMs < 0)
            m_Queued.wait(lock, ready);
        else
            woken = m_Queued.wait_for(lock, std::chrono::milliseconds(m_IdleMs), ready);
        --m_Idle;
        if (m_Ending)
            return;
        if (!woken) {
            // Idle for the whole time: the thread ends, and the pool makes
            // another when work comes again.
            RetireWorker(worker);
            return;
        }
        auto [ticket, job] = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Running.emplace(ticket, worker.watch);
        lock.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr;  // what the job holds goes before it counts as ended
        lock.lock();
        m_Running.erase(ticket);
        m_Ended.notify_all();
    }
}

#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/errors/ThreadException.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/Thread.h"

struct CWorkerPool::CState : std::enable_shared_from_this<CWorkerPool::CState> {
    struct CQueued {
        uint64_t ticket;
        std::string key;
        Job job;
    };
    struct CRunning {
        std::shared_ptr<CThreadWatch> watch;
        std::string key;
    };

    CState(size_t threads, const CString& name, int32_t idle, bool atOnce)
        : maxThreads(std::max<size_t>(threads, 1)),
          threadName(name),
          idleMs(idle),
          allAtOnce(atOnce),
          cancellation(CCancellation::Current())
    {
    }

    // Lock held: whether a job of the key may start now.
    bool HasRoomLocked(const std::string& key) const
    {
        if (perKeyLimit == 0 || key.empty())
            return true;
        const auto found = keyRunning.find(key);
        return found == keyRunning.end() || found->second < perKeyLimit;
    }
    // Lock held: the queued job of the ticket, or the end.
    std::deque<CQueued>::iterator FindQueuedLocked(uint64_t ticket)
    {
        return std::find_if(queue.begin(), queue.end(), [&](const CQueued& job) { return job.ticket == ticket; });
    }
    // Lock held: the oldest queued job that may start now, or the end.
    std::deque<CQueued>::iterator FirstStartableLocked()
    {
        return std::find_if(queue.begin(), queue.end(), [&](const CQueued& job) { return HasRoomLocked(job.key); });
    }
    // Lock held: whether more queued jobs may start now than the count.
    bool MoreStartableThanLocked(size_t count) const
    {
        if (perKeyLimit == 0)
            return queue.size() > count;
        std::map<std::string, size_t> taken;
        size_t startable = 0;
        for (const CQueued& job : queue) {
            if (!job.key.empty()) {
                const auto running = keyRunning.find(job.key);
                size_t& more = taken[job.key];
                if ((running == keyRunning.end() ? 0 : running->second) + more >= perKeyLimit)
                    continue;
                ++more;
            }
            if (++startable > count)
                return true;
        }
        return false;
    }
    // Lock held: the running job ends (or is given up): its key makes room.
    void EndRunningLocked(std::map<uint64_t, CRunning>::iterator entry)
    {
        if (!entry->second.key.empty()) {
            const auto count = keyRunning.find(entry->second.key);
            if (count != keyRunning.end() && --count->second == 0)
                keyRunning.erase(count);
        }
        running.erase(entry);
        ended.notify_all();
        // A job that waited for its key's room may go now.
        if (FirstStartableLocked() != queue.end())
            queued.notify_all();
    }

    void WorkerLoop(CWorker& worker);
    CWorker* AddWorkerIfNeededLocked();
    bool StartWorker(CWorker* worker, CString& failure);
    void GiveUpWorkerLocked(const CThreadWatch* watch);
    void RetireWorkerLocked(CWorker& worker);
    void ReapRetired(bool wait);

    const size_t maxThreads;
    const CString threadName;
    const int32_t idleMs;
    const bool allAtOnce;
    const std::shared_ptr<CCancellation> cancellation;
    size_t perKeyLimit = 0;
    mutable std::mutex lock;
    std::condition_variable queued;  // a job came or may start, or the pool ends
    std::condition_variable ended;   // a job ended
    std::deque<CQueued> queue;
    std::map<uint64_t, CRunning> running;
    std::map<std::string, size_t> keyRunning;  // the running jobs of each key
    uint64_t nextTicket = 1;
    size_t idle = 0;  // threads waiting for a job
    bool ending = false;
    std::vector<std::unique_ptr<CWorker>> workers;
    std::vector<std::unique_ptr<CWorker>> retired;  // ended idle, not yet joined
};

class CWorkerPool::CWorker : public IRunnable {
public:
    explicit CWorker(std::shared_ptr<CState> state) : m_State(std::move(state)), m_Thread(this, m_State->threadName) {}
    int32_t Run(intptr_t) override
    {
        // Its own hold: the state outlives the pool while this thread runs.
        const std::shared_ptr<CState> state = m_State;
        state->WorkerLoop(*this);
        return 0;
    }
    CThread& GetThread() { return m_Thread; }

    // Under the pool's lock.
    std::shared_ptr<CThreadWatch> watch;

private:
    std::shared_ptr<CState> m_State;
    CThread m_Thread;
};

CWorkerPool::CWorkerPool(size_t maxThreads, const CString& threadName, int32_t idleMs, bool allAtOnce)
    : m_State(std::make_shared<CState>(maxThreads, threadName, idleMs, allAtOnce))
{
}

CWorkerPool::~CWorkerPool()
{
    CState& state = *m_State;
    {
        std::lock_guard lock(state.lock);
        state.ending = true;
        state.queue.clear();
    }
    state.queued.notify_all();
    // Once the pool ends no worker retires or is added, so the lists hold
    // still. A worker stalled in a read nothing can end is left there.
    state.ReapRetired(true);
    const std::shared_ptr<CThreadWatch> self = CThreadWatch::Current();
    for (auto& worker : state.workers) {
        std::shared_ptr<CThreadWatch> watch;
        {
            std::lock_guard lock(state.lock);
            watch = worker->watch;
        }
        CThread& thread = worker->GetThread();
        if (watch == self) {
            // Ended from one of its own jobs: that thread cannot wait for
            // itself; it leaves once the job returns, with the state it holds.
            thread.Detach();
            CThreadWatch::KeepForever(std::shared_ptr<CWorker>(std::move(worker)));
        } else if (!watch) {
            thread.Join();
        } else if (!watch->WaitForEnd([&](int32_t milliseconds) { return thread.Join(milliseconds); }, -1)) {
            thread.Detach();
            CThreadWatch::KeepForever(std::shared_ptr<CWorker>(std::move(worker)));
        }
    }
    // The ended workers let go of the state they shared.
    std::vector<std::unique_ptr<CWorker>> ended;
    {
        std::lock_guard lock(state.lock);
        ended.swap(state.workers);
    }
}

void CWorkerPool::SetPerKeyLimit(size_t limit)
{
    std::lock_guard lock(m_State->lock);
    m_State->perKeyLimit = limit;
}

uint64_t CWorkerPool::Submit(Job job, const std::string& key)
{
    CState& state = *m_State;
    state.ReapRetired(false);
    uint64_t ticket;
    std::vector<CWorker*> made;
    bool wake = false;
    {
        std::lock_guard lock(state.lock);
        if (state.allAtOnce && state.workers.empty() && !state.ending) {
            while (state.workers.size() < state.maxThreads) {
                state.workers.push_back(std::make_unique<CWorker>(m_State));
                made.push_back(state.workers.back().get());
            }
        }
        ticket = state.nextTicket++;
        // Only a job that may start now is worth an idle thread's wake-up: one
        // that waits for its key's room is started when a job of that key ends.
        // A wake-up in vain costs the submitter (the control thread making
        // hundreds of loads) the pool's lock and, on a busy machine, the processor.
        wake = state.idle > 0 && state.HasRoomLocked(key);
        state.queue.push_back(CState::CQueued{ticket, key, std::move(job)});
        if (made.empty()) {
            if (CWorker* added = state.AddWorkerIfNeededLocked())
                made.push_back(added);
        }
    }
    CString failure;
    bool failed = false;
    for (CWorker* worker : made)
        failed = !state.StartWorker(worker, failure) || failed;
    if (failed) {
        std::lock_guard lock(state.lock);
        // Without a thread the job would wait for ever: it is not taken.
        if (state.workers.empty()) {
            const auto queued = state.FindQueuedLocked(ticket);
            if (queued != state.queue.end())
                state.queue.erase(queued);
            throw CThreadException(failure);
        }
    }
    if (wake)
        state.queued.notify_one();
    return ticket;
}

CWorkerPool::CWorker* CWorkerPool::CState::AddWorkerIfNeededLocked()
{
    // Each idle thread takes one of the jobs that may start.
    if (ending || workers.size() >= maxThreads || !MoreStartableThanLocked(idle))
        return nullptr;
    workers.push_back(std::make_unique<CWorker>(shared_from_this()));
    return workers.back().get();
}

bool CWorkerPool::CState::StartWorker(CWorker* worker, CString& failure)
{
    if (!worker)
        return true;
    try {
        const CCancellationScope scope(cancellation);
        worker->GetThread().Start();
        return true;
    } catch (const CThreadException& error) {
        failure = CString(error.GetText());
    } catch (...) {
        failure = CString(u"Thread.Start: start failed");
    }
    // Never started: it leaves the pool, which may make another later.
    std::lock_guard guard(lock);
    const auto found =
        std::find_if(workers.begin(), workers.end(), [&](const auto& candidate) { return candidate.get() == worker; });
    if (found != workers.end())
        workers.erase(found);
    return false;
}

bool CWorkerPool::CancelOrWait(uint64_t ticket, int32_t graceMs)
{
    CState& state = *m_State;
    std::unique_lock lock(state.lock);
    const auto queued = state.FindQueuedLocked(ticket);
    if (queued != state.queue.end()) {
        state.queue.erase(queued);
        return true;
    }
    const auto running = state.running.find(ticket);
    if (running == state.running.end())
        return true;
    const std::shared_ptr<CThreadWatch> watch = running->second.watch;
    // The job itself cannot wait for its own end.
    if (watch == CThreadWatch::Current())
        return false;
    const auto ended = [&](int32_t milliseconds) {
        return state.ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [&] { return state.running.count(ticket) == 0; });
    };
    if (watch->WaitForEnd(ended, -1, graceMs))
        return true;
    state.GiveUpWorkerLocked(watch.get());
    const auto given = state.running.find(ticket);
    if (given != state.running.end())
        state.EndRunningLocked(given);
    CWorker* made = state.AddWorkerIfNeededLocked();
    lock.unlock();
    CString failure;
    state.StartWorker(made, failure);
    return false;
}

bool CWorkerPool::Cancel(uint64_t ticket)
{
    CState& state = *m_State;
    std::lock_guard lock(state.lock);
    const auto queued = state.FindQueuedLocked(ticket);
    if (queued == state.queue.end())
        return false;
    state.queue.erase(queued);
    return true;
}

bool CWorkerPool::GiveUpIfStalled(uint64_t ticket)
{
    CState& state = *m_State;
    CWorker* made = nullptr;
    {
        std::lock_guard lock(state.lock);
        const auto running = state.running.find(ticket);
        if (running == state.running.end() || !running->second.watch->GiveUpInside())
            return false;
        state.GiveUpWorkerLocked(running->second.watch.get());
        state.EndRunningLocked(running);
        // The jobs waiting for it get a thread in its place.
        made = state.AddWorkerIfNeededLocked();
    }
    CString failure;
    state.StartWorker(made, failure);
    return true;
}

void CWorkerPool::CState::RetireWorkerLocked(CWorker& worker)
{
    const auto found =
        std::find_if(workers.begin(), workers.end(), [&](const auto& candidate) { return candidate.get() == &worker; });
    if (found == workers.end())
        return;
    retired.push_back(std::move(*found));
    workers.erase(found);
}

void CWorkerPool::CState::ReapRetired(bool wait)
{
    std::vector<std::unique_ptr<CWorker>> ended;
    {
        std::lock_guard guard(lock);
        ended.swap(retired);
    }
    if (ended.empty())
        return;
    std::vector<std::unique_ptr<CWorker>> running;
    for (auto& worker : ended) {
        // A retired thread only returns: it has ended or is about to.
        if (wait || worker->GetThread().Join(0))
            worker->GetThread().Join();
        else
            running.push_back(std::move(worker));
    }
    if (running.empty())
        return;
    std::lock_guard guard(lock);
    for (auto& worker : running)
        retired.push_back(std::move(worker));
}

void CWorkerPool::CState::GiveUpWorkerLocked(const CThreadWatch* watch)
{
    const auto worker = std::find_if(workers.begin(), workers.end(),
                                     [&](const auto& candidate) { return candidate->watch.get() == watch; });
    if (worker == workers.end())
        return;
    (*worker)->GetThread().Detach();
    // Its thread still runs inside it, for good.
    CThreadWatch::KeepForever(std::shared_ptr<CWorker>(std::move(*worker)));
    workers.erase(worker);
}

size_t CWorkerPool::GetThreadCount() const
{
    std::lock_guard lock(m_State->lock);
    return m_State->workers.size();
}

size_t CWorkerPool::GetMaxThreads() const
{
    return m_State->maxThreads;
}

void CWorkerPool::CState::WorkerLoop(CWorker& worker)
{
    std::unique_lock guard(lock);
    worker.watch = CThreadWatch::Current();
    const auto ready = [&] { return ending || FirstStartableLocked() != queue.end(); };
    while (true) {
        ++idle;
        bool woken = true;
        if (idleMs < 0)
            queued.wait(guard, ready);
        else
            woken = queued.wait_for(guard, std::chrono::milliseconds(idleMs), ready);
        --idle;
        if (ending)
            return;
        if (!woken) {
            // Idle for the whole time: the thread ends, and the pool makes
            // another when work comes again.
            RetireWorkerLocked(worker);
            return;
        }
        const auto next = FirstStartableLocked();
        CQueued taken = std::move(*next);
        queue.erase(next);
        if (!taken.key.empty())
            ++keyRunning[taken.key];
        running.emplace(taken.ticket, CRunning{worker.watch, taken.key});
        guard.unlock();
        try {
            taken.job();
        } catch (...) {
        }
        taken.job = nullptr;  // what the job holds goes before it counts as ended
        guard.lock();
        // A job given up meanwhile has ended already.
        const auto entry = running.find(taken.ticket);
        if (entry != running.end())
            EndRunningLocked(entry);
    }
}

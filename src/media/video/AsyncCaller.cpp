#include "media/video/AsyncCaller.h"

#include <chrono>
#include <utility>

#include "foundation/errors/Log.h"

void CAsyncCall::Invoke() noexcept
{
    if (!m_Call)
        return;
    try {
        m_Call();
    } catch (...) {
        // A failed operation must not end the worker.
    }
}

CAsyncCaller::~CAsyncCaller()
{
    StopWorker();
}

void CAsyncCaller::SetMediaLoads(std::shared_ptr<CMediaLoads> loads)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Scheduled)
        m_NextLoads = std::move(loads);
    else
        m_Loads = std::move(loads);
}

std::shared_ptr<CMediaLoads> CAsyncCaller::GetMediaLoads()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_NextLoads ? m_NextLoads : m_Loads;
}

void CAsyncCaller::StopWorker()
{
    std::deque<std::unique_ptr<CAsyncCall>> left;
    uint64_t ticket = 0;
    std::shared_ptr<CMediaLoads> loads;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = true;
        left.swap(m_Queue);
        // No job is submitted after the quit, so this ticket is the last.
        if (m_Scheduled) {
            ticket = m_Ticket;
            loads = m_Loads;
        }
    }
    m_Changed.notify_all();
    // A job not yet begun never runs; one under way is waited for, unless
    // this is its own thread.
    if (loads && !IsWorkerThread())
        loads->GetVideoPool().CancelOrWait(ticket);
}

void CAsyncCaller::Queue(std::function<void()> call)
{
    auto queued = std::make_unique<CAsyncCall>(std::move(call));
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Quit)
        return;
    m_Queue.push_back(std::move(queued));
    ScheduleLocked();
}

void CAsyncCaller::RunHereIfIdleOrQueue(std::function<void()> call, const std::function<bool()>& idle)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_Quit)
        return;
    if (!m_Queue.empty() || m_Running || !idle()) {
        m_Queue.push_back(std::make_unique<CAsyncCall>(std::move(call)));
        ScheduleLocked();
        return;
    }
    // In the queue's place: calls queued meanwhile wait for this one.
    m_Running = true;
    lock.unlock();
    CAsyncCall(std::move(call)).Invoke();
    lock.lock();
    m_Running = false;
    ScheduleLocked();
    m_Changed.notify_all();
}

void CAsyncCaller::ScheduleLocked()
{
    if (m_Scheduled || m_Quit || m_Queue.empty())
        return;
    if (m_NextLoads)
        m_Loads = std::move(m_NextLoads);
    if (!m_Loads)
        m_Loads = std::make_shared<CMediaLoads>();
    m_Scheduled = true;
    // Under the lock, so the job, which begins by taking it, finds its ticket stored.
    m_Ticket = m_Loads->GetVideoPool().Submit([this] { RunOne(); });
}

int32_t CAsyncCaller::GetQueuedCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int32_t>(m_Queue.size());
}

bool CAsyncCaller::IsStopped()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Quit;
}

bool CAsyncCaller::DrainQueue()
{
    return WaitUntil([this] { return m_Queue.empty() && !m_Running; }, u"DrainQueue");
}

bool CAsyncCaller::WaitUntil(const std::function<bool()>& done, const char16_t* what)
{
    if (IsWorkerThread())
        return false;
    std::unique_lock<std::mutex> lock(m_Lock);
    const auto limit = std::chrono::milliseconds(m_WaitLimitMs);
    const bool ended = m_Changed.wait_for(lock, limit, [&] { return m_Quit || done(); });
    if (!ended) {
        lock.unlock();
        ZV_LOG(LOG_SCENE, u"CAsyncCaller: %s gave up after %d ms", what, m_WaitLimitMs);
        return false;
    }
    return !m_Quit || done();
}

void CAsyncCaller::Publish(const std::function<void()>& change)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        change();
    }
    m_Changed.notify_all();
}

void CAsyncCaller::RunOne()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_Quit || m_Queue.empty()) {
        m_Scheduled = false;
        return;
    }
    std::unique_ptr<CAsyncCall> call = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_Running = true;
    m_WorkerId.store(std::this_thread::get_id());
    lock.unlock();
    call->Invoke();
    call.reset();
    lock.lock();
    m_WorkerId.store(std::thread::id());
    m_Running = false;
    // The pool's thread goes to the next caller in turn; this one queues again.
    m_Scheduled = false;
    ScheduleLocked();
    // Under the lock: once m_Scheduled is clear, StopWorker no longer waits
    // for this job, and the caller may go as soon as the lock is let go.
    m_Changed.notify_all();
}

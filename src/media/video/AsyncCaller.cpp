#include "media/video/AsyncCaller.h"

#include <chrono>
#include <utility>

#include "foundation/errors/Log.h"
#include "foundation/threads/Thread.h"
#include "foundation/threads/ThreadWatch.h"

namespace {

// The body of the thread a call that may block runs on.
class CBlockingBody : public IRunnable {
public:
    explicit CBlockingBody(std::function<void()> body) : m_Body(std::move(body)) {}
    int32_t Run(intptr_t) override
    {
        m_Body();
        return 0;
    }

private:
    std::function<void()> m_Body;
};

}  // namespace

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
    EndBlockingThread();
}

void CAsyncCaller::EndBlockingThread()
{
    std::shared_ptr<CThread> thread;
    std::shared_ptr<CAsyncCall> call;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        thread = std::move(m_BlockingThread);
        call = std::move(m_BlockingCall);
    }
    if (!thread)
        return;
    const auto keep = [&] {
        thread->Detach();
        // What it may still reach while it runs on or stays parked.
        CThreadWatch::KeepForever(thread);
        CThreadWatch::KeepForever(m_BlockingBody);
        if (call)
            CThreadWatch::KeepForever(call);
    };
    if (IsWorkerThread()) {
        keep();
        return;
    }
    std::shared_ptr<CThreadWatch> watch;
    while (!watch) {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            watch = m_BlockingWatch;
        }
        if (!watch && thread->Join(5))
            return;
    }
    // A call stalled in a read is given up: it parks when the read returns
    // and never comes back into this caller.
    if (!watch->WaitForEnd([&](int32_t milliseconds) { return thread->Join(milliseconds); }, -1, kGiveUpGraceMs))
        keep();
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

uint64_t CAsyncCaller::QueueMayBlock(std::function<void()> call)
{
    auto queued = std::make_unique<CAsyncCall>(std::move(call), true);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Quit)
        return m_BlockingQueued;
    ++m_BlockingPending;
    m_Queue.push_back(std::move(queued));
    ScheduleLocked();
    return ++m_BlockingQueued;
}

bool CAsyncCaller::WaitForBlocking(uint64_t number, const char16_t* what)
{
    return WaitUntil([&] { return m_BlockingEnded >= number; }, what, true);
}

bool CAsyncCaller::IsBlockingCallPending()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_BlockingPending > 0;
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
    // A call running (here, inline, or on its own thread) schedules the
    // next when it ends; a job also joins the thread of an ended load.
    if (m_Scheduled || m_Running || m_Quit || (m_Queue.empty() && !m_BlockingThread))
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
    return WaitUntil([this] { return m_Queue.empty() && !m_Running; }, u"DrainQueue", true);
}

bool CAsyncCaller::WaitUntil(const std::function<bool()>& done, const char16_t* what, bool behindBlocking)
{
    if (IsWorkerThread())
        return false;
    std::unique_lock<std::mutex> lock(m_Lock);
    const auto limit = std::chrono::milliseconds(m_WaitLimitMs);
    const bool ended =
        m_Changed.wait_for(lock, limit, [&] { return m_Quit || done() || (!behindBlocking && m_BlockingPending > 0); });
    if (!ended) {
        lock.unlock();
        ZV_LOG(LOG_SCENE, u"CAsyncCaller: %s gave up after %d ms", what, m_WaitLimitMs);
        return false;
    }
    return done();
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
    // The thread of the last call that may block has ended that call:
    // joined here, so it holds nothing while its caller waits for more.
    if (!m_Running) {
        if (std::shared_ptr<CThread> ended = std::move(m_BlockingThread)) {
            lock.unlock();
            ended->Join();
            ended.reset();
            lock.lock();
        }
    }
    // A call run in the queue's place ends by scheduling the next itself.
    if (m_Quit || m_Queue.empty() || m_Running) {
        m_Scheduled = false;
        m_Changed.notify_all();
        return;
    }
    if (m_Queue.front()->MayBlock()) {
        std::unique_ptr<CAsyncCall> call = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Running = true;
        m_Scheduled = false;
        StartBlockingLocked(std::move(call));
        m_Changed.notify_all();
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

void CAsyncCaller::StartBlockingLocked(std::unique_ptr<CAsyncCall> call)
{
    m_BlockingCall = std::move(call);
    m_BlockingWatch.reset();
    if (!m_BlockingBody)
        m_BlockingBody = std::make_shared<CBlockingBody>([this] { RunBlocking(); });
    auto thread = std::make_shared<CThread>(m_BlockingBody.get(), CString(u"CVideoLoad"));
    try {
        thread->Start();
        m_BlockingThread = std::move(thread);
    } catch (...) {
        // No thread to spare: the call fails as a load that ended at once.
        m_BlockingCall.reset();
        --m_BlockingPending;
        ++m_BlockingEnded;
        m_Running = false;
        ScheduleLocked();
    }
}

void CAsyncCaller::RunBlocking()
{
    std::shared_ptr<CAsyncCall> call;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_BlockingWatch = CThreadWatch::Current();
        m_WorkerId.store(std::this_thread::get_id());
        call = m_BlockingCall;
    }
    if (call)
        call->Invoke();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_BlockingCall.reset();
    m_WorkerId.store(std::thread::id());
    m_Running = false;
    if (m_BlockingPending > 0)
        --m_BlockingPending;
    ++m_BlockingEnded;
    ScheduleLocked();
    m_Changed.notify_all();
}

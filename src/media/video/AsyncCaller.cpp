#include "media/video/AsyncCaller.h"

#include <chrono>
#include <utility>

#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"

std::unique_ptr<CAsyncCall> CAsyncCall::MakeRefusal(const CString& reason) const
{
    Refusal refused = m_Refused;
    return std::make_unique<CAsyncCall>([refused, reason] {
        if (refused)
            refused(reason);
    });
}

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
    // The loads let go here end elsewhere: never under this lock, nor on a
    // thread of their own pools (which this may be).
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Loads = std::move(loads);
}

std::shared_ptr<CMediaLoads> CAsyncCaller::GetMediaLoads()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Loads;
}

CMediaLoads& CAsyncCaller::LoadsLocked()
{
    if (!m_Loads)
        m_Loads = CMediaLoads::Make();
    return *m_Loads;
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
            loads = m_JobLoads;
        }
    }
    m_Changed.notify_all();
    // A job not yet begun never runs; one under way is waited for, unless
    // this is its own thread.
    if (loads && !IsWorkerThread())
        loads->GetVideoPool().CancelOrWait(ticket);
    EndBlockingCall();
}

void CAsyncCaller::EndBlockingCall()
{
    std::shared_ptr<CMediaLoads> loads;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_BlockingCall)
            return;
        loads = m_BlockingLoads;
        ticket = m_BlockingTicket;
    }
    CWorkerPool& pool = loads->GetVideoLoadPool();
    if (pool.Cancel(ticket)) {
        std::lock_guard<std::mutex> lock(m_Lock);
        EndBlockingLocked(m_BlockingCall->GetBlockingNumber());
        return;
    }
    // Its own thread cannot wait for itself; the caller's owner keeps it
    // until the call returns.
    if (IsWorkerThread())
        return;
    // A call stalled in a read is given up: its thread parks when the read
    // returns and never comes back into this caller.
    pool.CancelOrWait(ticket, kGiveUpGraceMs);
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

uint64_t CAsyncCaller::QueueMayBlock(std::function<void()> call, const std::string& server, CAsyncCall::Refusal refused)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const uint64_t number = ++m_BlockingQueued;
    if (m_Quit)
        return number;
    m_Blocking.insert(number);
    m_Queue.push_back(std::make_unique<CAsyncCall>(std::move(call), number, server, std::move(refused)));
    ScheduleLocked();
    return number;
}

bool CAsyncCaller::WaitForBlocking(uint64_t number, const char16_t* what)
{
    return WaitUntil([&] { return m_Blocking.count(number) == 0; }, what, true);
}

bool CAsyncCaller::IsBlockingCallPending()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Blocking.empty();
}

uint64_t CAsyncCaller::GetRunningBlockingNumber()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_BlockingCall && m_BlockingBegun ? m_BlockingCall->GetBlockingNumber() : 0;
}

std::shared_ptr<CMediaLoads> CAsyncCaller::GetBlockingLoads()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_BlockingLoads;
}

bool CAsyncCaller::GiveUpStalledBlockingCall(uint64_t number)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (!m_BlockingCall || !m_BlockingBegun || m_BlockingCall->GetBlockingNumber() != number)
        return false;
    const std::shared_ptr<CAsyncCall> call = m_BlockingCall;
    const std::shared_ptr<CMediaLoads> loads = m_BlockingLoads;
    const uint64_t ticket = m_BlockingTicket;
    lock.unlock();
    if (!loads->GetVideoLoadPool().GiveUpIfStalled(ticket))
        return false;
    lock.lock();
    // Its thread never comes back to end it.
    if (m_BlockingCall == call) {
        m_WorkerId.store(std::thread::id());
        EndBlockingLocked(call->GetBlockingNumber());
    }
    return true;
}

void CAsyncCaller::DropBlockingCalls()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto call = m_Queue.begin(); call != m_Queue.end();) {
        if ((*call)->MayBlock()) {
            m_Blocking.erase((*call)->GetBlockingNumber());
            call = m_Queue.erase(call);
        } else {
            ++call;
        }
    }
    // Taken back from the load pool before its job began: the job never runs.
    if (m_BlockingCall && !m_BlockingBegun && m_BlockingLoads->GetVideoLoadPool().Cancel(m_BlockingTicket))
        EndBlockingLocked(m_BlockingCall->GetBlockingNumber());
    m_Changed.notify_all();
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
    // A call running (here, inline, or on the load pool) schedules the next
    // when it ends.
    if (m_Scheduled || m_Running || m_Quit || m_Queue.empty())
        return;
    // A load goes straight to the load pool: no player thread is woken to
    // pass it on, and none at all while the load threads are busy (many
    // videos made in one frame then cost the frame no switches).
    if (m_Queue.front()->MayBlock()) {
        std::unique_ptr<CAsyncCall> call = std::move(m_Queue.front());
        m_Queue.pop_front();
        if (StartBlockingLocked(std::move(call)))
            return;
        // Refused: its refusal, a plain call, goes next.
    }
    CMediaLoads& loads = LoadsLocked();
    try {
        // Under the lock, so the job, which begins by taking it, finds its ticket stored.
        m_Ticket = loads.GetVideoPool().Submit([this] { RunOne(); });
    } catch (...) {
        // No thread at all for the players: the calls wait for the next
        // call, which tries again.
        ZV_LOG(LOG_SCENE, u"CAsyncCaller: no thread to run the video's calls: %s",
               MediaReasonOfCurrentFailure().GetText());
        return;
    }
    m_JobLoads = m_Loads;
    m_Scheduled = true;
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
        m_Changed.wait_for(lock, limit, [&] { return m_Quit || done() || (!behindBlocking && !m_Blocking.empty()); });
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

std::shared_ptr<CMediaLoads> CAsyncCaller::EndJobLocked()
{
    m_Scheduled = false;
    return std::move(m_JobLoads);
}

void CAsyncCaller::RunOne()
{
    std::shared_ptr<CMediaLoads> ran;
    std::unique_lock<std::mutex> lock(m_Lock);
    // A call run in the queue's place ends by scheduling the next itself.
    if (m_Quit || m_Queue.empty() || m_Running) {
        ran = EndJobLocked();
        m_Changed.notify_all();
        return;
    }
    if (m_Queue.front()->MayBlock()) {
        std::unique_ptr<CAsyncCall> call = std::move(m_Queue.front());
        m_Queue.pop_front();
        if (StartBlockingLocked(std::move(call))) {
            ran = EndJobLocked();
            m_Changed.notify_all();
            return;
        }
        // Refused: its refusal, a plain call, runs here.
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
    ran = EndJobLocked();
    ScheduleLocked();
    // Under the lock: once m_Scheduled is clear, StopWorker no longer waits
    // for this job, and the caller may go as soon as the lock is let go.
    m_Changed.notify_all();
}

bool CAsyncCaller::StartBlockingLocked(std::unique_ptr<CAsyncCall> call)
{
    CMediaLoads& loads = LoadsLocked();
    try {
        // Under the lock, so the job, which begins by taking it, finds its ticket stored.
        m_BlockingTicket = loads.GetVideoLoadPool().Submit([this] { RunBlocking(); }, call->GetServer());
    } catch (...) {
        // No thread can be made for it: it never runs, and its owner hears
        // why in its turn.
        m_Blocking.erase(call->GetBlockingNumber());
        m_Queue.push_front(call->MakeRefusal(MediaReasonOfCurrentFailure()));
        m_Changed.notify_all();
        return false;
    }
    m_BlockingCall = std::move(call);
    m_BlockingBegun = false;
    m_BlockingLoads = m_Loads;
    m_Running = true;
    return true;
}

void CAsyncCaller::RunBlocking()
{
    std::shared_ptr<CAsyncCall> call;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_BlockingBegun = true;
        m_WorkerId.store(std::this_thread::get_id());
        call = m_BlockingCall;
    }
    if (call)
        call->Invoke();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_WorkerId.store(std::thread::id());
    if (call)
        EndBlockingLocked(call->GetBlockingNumber());
}

void CAsyncCaller::EndBlockingLocked(uint64_t number)
{
    m_Blocking.erase(number);
    m_BlockingCall.reset();
    m_BlockingLoads.reset();
    m_BlockingBegun = false;
    m_Running = false;
    ScheduleLocked();
    m_Changed.notify_all();
}

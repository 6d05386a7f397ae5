#include "media/video/AsyncCaller.h"

#include <chrono>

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

CAsyncCaller::CAsyncCaller() : m_Worker(std::make_unique<CThread>(&m_Body, CString(u"CAsyncCaller"), 0))
{
    m_Worker->Start();
}

CAsyncCaller::~CAsyncCaller()
{
    StopWorker();
}

void CAsyncCaller::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = true;
    }
    m_Work.notify_all();
    m_Changed.notify_all();
    if (m_Worker && !IsWorkerThread())
        m_Worker->Join();
    std::deque<std::unique_ptr<CAsyncCall>> left;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        left.swap(m_Queue);
    }
}

void CAsyncCaller::Queue(std::function<void()> call)
{
    auto queued = std::make_unique<CAsyncCall>(std::move(call));
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Quit)
            return;
        m_Queue.push_back(std::move(queued));
    }
    m_Work.notify_one();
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

int32_t CAsyncCaller::Run()
{
    m_WorkerId.store(std::this_thread::get_id());
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        m_Work.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        if (m_Quit)
            break;
        std::unique_ptr<CAsyncCall> call = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Running = true;
        lock.unlock();
        call->Invoke();
        call.reset();
        lock.lock();
        m_Running = false;
        m_Changed.notify_all();
    }
    // Calls left behind are deleted unrun.
    m_Queue.clear();
    return 0;
}

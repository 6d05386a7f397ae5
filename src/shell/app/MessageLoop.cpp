/*
 * Run takes messages one at a time on the thread that calls it: it runs idle handlers while
 * nothing waits, fetches with GetMessage and hands the result to Dispatch. GetMessage looks at
 * sent calls first, then posted messages, then due timers, and otherwise sleeps on m_Changed until
 * a notification or the nearest deadline. m_Mutex guards the queues, timers, main window and loop
 * thread id, and is released while a sent or dispatched message is handled. EndLoop refuses
 * further messages and frees the waiting senders.
 */
#include "shell/app/MessageLoop.h"

#include <algorithm>

CMessageLoop::CMessageLoop() = default;

CMessageLoop::~CMessageLoop()
{
    EndLoop();
}

void CMessageLoop::SentCall::Finish(intptr_t value)
{
    // SendMessage waits on done under this same mutex, so a Finish that comes before the wait
    // begins is not missed.
    std::lock_guard lock(mutex);
    result = value;
    done = true;
    finished.notify_all();
}

void CMessageLoop::EndLoop()
{
    std::deque<std::shared_ptr<SentCall>> released;
    {
        // Flag and swap share one lock hold: a concurrent SendMessage either has its call in
        // released or sees m_Ended and returns 0, so no sender is left waiting on an abandoned
        // queue.
        std::lock_guard lock(m_Mutex);
        m_Ended = true;
        released.swap(m_Sent);
    }
    for (auto& call : released)
        call->Finish(0);
}

bool CMessageLoop::PostMessage(IMessageTarget* target, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard lock(m_Mutex);
    if (m_Ended)
        return false;
    m_Posted.push_back({target, message, wParam, lParam});
    m_Changed.notify_all();
    return true;
}

bool CMessageLoop::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return PostMessage(nullptr, message, wParam, lParam);
}

void CMessageLoop::PostQuitMessage(int32_t exitCode)
{
    // Through uint32_t, so a negative code is not sign-extended: -1 travels as 0xFFFFFFFF, and
    // GetMessage casts it back to -1.
    PostThreadMessage(WM_QUIT, static_cast<uintptr_t>(static_cast<uint32_t>(exitCode)));
}

intptr_t CMessageLoop::SendMessage(IMessageTarget* target, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Queuing from the loop's own thread would make it wait for itself. Before Run sets the thread
    // id, every sender takes the queued path.
    if (IsOnLoopThread())
        return target == nullptr ? 0 : target->HandleMessage(message, wParam, lParam);
    auto call = std::make_shared<SentCall>();
    call->message = {target, message, wParam, lParam};
    {
        std::lock_guard lock(m_Mutex);
        if (m_Ended)
            return 0;
        m_Sent.push_back(call);
        m_Changed.notify_all();
    }
    std::unique_lock wait(call->mutex);
    call->finished.wait(wait, [&] { return call->done; });
    return call->result;
}

void CMessageLoop::AddMessageFilter(IMessageFilter* filter)
{
    m_Filters.push_back(filter);
}

void CMessageLoop::RemoveMessageFilter(IMessageFilter* filter)
{
    std::erase(m_Filters, filter);
}

void CMessageLoop::AddIdleHandler(IIdleHandler* handler)
{
    m_IdleHandlers.push_back(handler);
}

void CMessageLoop::RemoveIdleHandler(IIdleHandler* handler)
{
    std::erase(m_IdleHandlers, handler);
}

void CMessageLoop::SetTimer(IMessageTarget* target, uintptr_t id, int32_t milliseconds)
{
    std::lock_guard lock(m_Mutex);
    std::erase_if(m_Timers, [&](const Timer& timer) { return timer.target == target && timer.id == id; });
    // At least 1 ms: a zero interval would leave the timer due at each check, and
    // HasWaitingMessage would then keep idle handlers from running.
    const auto interval = std::chrono::milliseconds(std::max(milliseconds, 1));
    m_Timers.push_back({target, id, interval, Clock::now() + interval});
    m_Changed.notify_all();
}

void CMessageLoop::KillTimer(IMessageTarget* target, uintptr_t id)
{
    std::lock_guard lock(m_Mutex);
    std::erase_if(m_Timers, [&](const Timer& timer) { return timer.target == target && timer.id == id; });
}

void CMessageLoop::SetMainWindow(IMessageTarget* window, std::function<void()> closing)
{
    std::lock_guard lock(m_Mutex);
    m_MainWindow = window;
    m_MainWindowClosing = window ? std::move(closing) : nullptr;
}

bool CMessageLoop::PostCloseToMainWindow()
{
    std::function<void()> closing;
    {
        std::lock_guard lock(m_Mutex);
        if (m_Ended || m_MainWindow == nullptr)
            return false;
        // A nonzero wParam: a close that no "disable exit" option refuses.
        m_Posted.push_back({m_MainWindow, WM_CLOSE, 1, 0});
        m_Changed.notify_all();
        closing = m_MainWindowClosing;
    }
    // Outside the lock: it may reach other threads' locks.
    if (closing)
        closing();
    return true;
}

bool CMessageLoop::IsOnLoopThread() const
{
    std::lock_guard lock(m_Mutex);
    return m_LoopThread == std::this_thread::get_id();
}

int32_t CMessageLoop::GetWaitingSendCount() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int32_t>(m_Sent.size());
}

bool CMessageLoop::HasWaitingMessage()
{
    std::lock_guard lock(m_Mutex);
    if (!m_Posted.empty() || !m_Sent.empty())
        return true;
    const auto now = Clock::now();
    return std::any_of(m_Timers.begin(), m_Timers.end(), [&](const Timer& timer) { return timer.due <= now; });
}

// The caller holds m_Mutex.
bool CMessageLoop::TakeDueTimer(CWindowMessage& message)
{
    const auto now = Clock::now();
    auto due = std::min_element(m_Timers.begin(), m_Timers.end(),
                                [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (due == m_Timers.end() || due->due > now)
        return false;
    message = {due->target, WM_TIMER, due->id, 0};
    // Counted from now, not from the missed deadline: with an interval of 100 ms, a timer due at
    // 1000 but taken at 1350 gives one WM_TIMER and is next due at 1450.
    due->due = now + due->interval;
    return true;
}

void CMessageLoop::HandleSentCalls(std::unique_lock<std::mutex>& lock)
{
    while (!m_Sent.empty()) {
        auto call = m_Sent.front();
        m_Sent.pop_front();
        // Handlers may post, send or set timers, which lock m_Mutex again. The queue can change
        // meanwhile, so the loop tests it afresh; on return the lock is held and m_Sent is empty.
        lock.unlock();
        const intptr_t result = call->message.target == nullptr
                                    ? 0
                                    : call->message.target->HandleMessage(call->message.message, call->message.wParam,
                                                                          call->message.lParam);
        call->Finish(result);
        lock.lock();
    }
}

bool CMessageLoop::GetMessage(CWindowMessage& message, int32_t& exitCode)
{
    std::unique_lock lock(m_Mutex);
    for (;;) {
        // Sent messages go first, as they do on the system this stands in for.
        HandleSentCalls(lock);
        if (!m_Posted.empty()) {
            message = m_Posted.front();
            m_Posted.pop_front();
            // Only a WM_QUIT without a target ends the loop; one posted to a window is returned
            // like other messages.
            if (message.target == nullptr && message.message == WM_QUIT) {
                exitCode = static_cast<int32_t>(static_cast<uint32_t>(message.wParam));
                return false;
            }
            return true;
        }
        if (TakeDueTimer(message))
            return true;
        auto next = std::min_element(m_Timers.begin(), m_Timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        // The lock has been held since the queues were found empty, so no notification slips in
        // before the wait. A wakeup for whatever reason just starts the checks over.
        if (next == m_Timers.end())
            m_Changed.wait(lock);
        else
            m_Changed.wait_until(lock, next->due);
    }
}

void CMessageLoop::Dispatch(CWindowMessage& message)
{
    // Iterates over a copy, since a filter may add or remove filters while it runs. The first one
    // to return true keeps the message from its target.
    for (IMessageFilter* filter : std::vector<IMessageFilter*>(m_Filters))
        if (filter->PreTranslateMessage(message))
            return;
    if (message.target != nullptr)
        message.target->HandleMessage(message.message, message.wParam, message.lParam);
}

void CMessageLoop::RunIdleHandlers()
{
    // Rounds go on while some handler wants more and no message waits. If round 0 asks for more
    // and round 1 does not, idling stops until Run enables it again.
    while (m_IdleEnabled && !HasWaitingMessage()) {
        bool more = false;
        // OnIdle stands left of the ||, so each handler gets its turn even after an earlier one
        // asked for more.
        for (IIdleHandler* handler : std::vector<IIdleHandler*>(m_IdleHandlers))
            more = handler->OnIdle(m_IdleCount) || more;
        ++m_IdleCount;
        if (!more)
            m_IdleEnabled = false;
    }
}

int32_t CMessageLoop::Run()
{
    {
        std::lock_guard lock(m_Mutex);
        m_LoopThread = std::this_thread::get_id();
    }
    int32_t exitCode = 0;
    CWindowMessage message;
    for (;;) {
        RunIdleHandlers();
        if (!GetMessage(message, exitCode))
            break;
        Dispatch(message);
        // These messages do not restart idle work; otherwise each mouse move or repaint would set
        // off a new series of idle rounds from count 0.
        switch (message.message) {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
            case WM_PAINT:
            case WM_SYSTIMER:
                break;
            default:
                m_IdleEnabled = true;
                m_IdleCount = 0;
        }
    }
    EndLoop();
    return exitCode;
}

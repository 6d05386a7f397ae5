// A frame thread's message loop: posted and sent window messages, timers,
// idle handlers and message filters. Any thread may post or send; only the
// loop's own thread runs it and registers filters, idle handlers and timers.
//
// A sender waits for the loop to handle its message; it is released with 0
// when the loop ends first, so a sender never outlives the loop's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/app/WindowMessage.h"

class CMessageLoop {
public:
    CMessageLoop();
    ~CMessageLoop();
    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;

    // Any thread. False once the loop has ended.
    bool PostMessage(IMessageTarget* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    bool PostThreadMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Any thread: handled at once on the loop's own thread, else queued ahead
    // of posted messages and waited for; 0 when the loop ends first.
    intptr_t SendMessage(IMessageTarget* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Posts WM_QUIT; Run returns the code once the messages before it are done.
    void PostQuitMessage(int32_t exitCode);

    // The loop's thread only.
    void AddMessageFilter(IMessageFilter* filter);
    void RemoveMessageFilter(IMessageFilter* filter);
    void AddIdleHandler(IIdleHandler* handler);
    void RemoveIdleHandler(IIdleHandler* handler);
    // WM_TIMER with the id as wParam goes to the target every interval, when
    // nothing else waits (a late timer fires once, not once per missed turn).
    // Setting an id again restarts it.
    void SetTimer(IMessageTarget* target, uintptr_t id, int32_t milliseconds);
    void KillTimer(IMessageTarget* target, uintptr_t id);

    // Runs until WM_QUIT and returns its code. The thread that calls it
    // becomes the loop's thread.
    int32_t Run();
    // A window that the thread manager closes on shutdown (WM_CLOSE), and
    // what to do at once, on the closing thread, when it is asked to (the
    // loop's thread may be busy); none with a null window.
    void SetMainWindow(IMessageTarget* window, std::function<void()> closing = {});
    // Posts WM_CLOSE with wParam 1 (a close that is always carried out) to
    // the main window, then runs its closing; false when there is none or
    // the loop ended.
    bool PostCloseToMainWindow();
    bool IsOnLoopThread() const;
    // Sent messages not yet handled.
    int32_t GetWaitingSendCount() const;

private:
    using Clock = std::chrono::steady_clock;
    // Owned jointly by the sender and the loop, so that a sender woken as
    // the loop ends never touches the loop again.
    struct SentCall {
        CWindowMessage message;
        std::mutex mutex;
        std::condition_variable finished;
        intptr_t result = 0;
        bool done = false;
        void Finish(intptr_t value);
    };
    struct Timer {
        IMessageTarget* target;
        uintptr_t id;
        Clock::duration interval;
        Clock::time_point due;
    };

    // Waits for the next message; false for WM_QUIT (the code then set).
    bool GetMessage(CWindowMessage& message, int32_t& exitCode);
    bool HasWaitingMessage();
    bool TakeDueTimer(CWindowMessage& message);
    void HandleSentCalls(std::unique_lock<std::mutex>& lock);
    void EndLoop();
    void Dispatch(CWindowMessage& message);
    void RunIdleHandlers();

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<CWindowMessage> m_Posted;
    std::deque<std::shared_ptr<SentCall>> m_Sent;
    std::vector<Timer> m_Timers;
    bool m_Ended = false;
    IMessageTarget* m_MainWindow = nullptr;
    std::function<void()> m_MainWindowClosing;
    std::thread::id m_LoopThread;

    // The loop's thread alone.
    std::vector<IMessageFilter*> m_Filters;
    std::vector<IIdleHandler*> m_IdleHandlers;
    bool m_IdleEnabled = true;
    int32_t m_IdleCount = 0;
};

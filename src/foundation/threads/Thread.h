// The system's worker threads.
//
// A CThread runs one runnable with one pointer-sized argument on a thread of
// its own, named for debuggers and tools (the system keeps 15 characters; the
// full name stays in the object). Destroying a CThread neither joins nor stops
// its thread.
//
// A thread is never killed: its owner asks it to stop (RequestStop, which the
// runnable polls through IsStopRequested), waits a bounded time (Stop or
// Join with a limit) and, when the thread does not end, gives it up (Detach).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"

class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual int32_t Run(intptr_t argument) = 0;
};

class CThread {
public:
    static constexpr uintptr_t kNoHandle = UINTPTR_MAX;
    static constexpr uint32_t kExitFailure = 0xFFFFFFFFu;  // a standard exception left the runnable
    static constexpr uint32_t kStillActive = 259;          // the exit code of a thread not yet ended
    static constexpr int32_t kInfinite = -1;

    // The thread runs the runnable without touching this object, which its
    // owner may then destroy at any time. A subclass that is its own body
    // passes no runnable, overrides Run, starts only once it is fully built
    // (start now false) and must outlive its thread.
    CThread(IRunnable* runnable, const CString& name, intptr_t argument = 0, bool startNow = false);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Creates and names the thread and returns its id. Raises CThreadException
    // "Thread.Start: start failed" when the system cannot create it or the
    // thread was started before.
    uint32_t Start();
    // Runs the runnable with the argument; the value passed here is ignored.
    // The thread calls it only when there is no runnable.
    virtual int32_t Run(int32_t ignored);

    // Waits for the end of the thread; returns at once when it was never
    // started, has been joined or was given up. Raises CThreadException
    // "Thread.Join: join failed" when the wait fails (a thread joining itself).
    void Join();
    // As Join, but waits at most the given milliseconds (negative: no limit);
    // false when the thread is still running. From the thread itself it
    // raises as Join does.
    bool Join(int32_t milliseconds);

    // Cooperative stop: the runnable polls the flag and returns.
    void RequestStop();
    bool IsStopRequested() const;
    // RequestStop, then Join with the limit; false when the thread did not end.
    bool Stop(int32_t milliseconds);
    // Gives the thread up without waiting: it runs on to its own end and
    // nobody joins it. The handle and id are cleared.
    void Detach();

    static void Sleep(int32_t milliseconds);

    // For tests: while set, every start fails as it does when the system
    // has no thread to give.
    static void SetStartsRefused(bool refused);

    // Before Start only: the stack size in bytes (0: the system default).
    void SetStackSize(size_t bytes) { m_StackSize = bytes; }
    // Before Start only: the thread deletes this object when Run returns.
    void SetAutoDelete(bool autoDelete) { m_AutoDelete = autoDelete; }

    bool IsRunning() const;
    bool IsAutoDelete() const { return m_AutoDelete; }
    uintptr_t GetHandle() const { return m_Handle; }
    uint32_t GetThreadId() const { return m_ThreadId; }
    const CString& GetName() const { return m_Name; }
    // 0 after a normal end, kExitFailure after a standard exception, kStillActive before the end.
    uint32_t GetExitCode() const;

private:
    struct SharedState;
    static void* StartRoutine(void* state);
    static int32_t RunRunnable(SharedState& state, IRunnable* runnable, intptr_t argument);

    // What the thread itself may still touch after this object is gone.
    std::shared_ptr<SharedState> m_State;
    uintptr_t m_Handle = kNoHandle;
    IRunnable* m_Runnable;
    bool m_AutoDelete = false;
    bool m_Started = false;
    bool m_Joined = false;
    intptr_t m_Argument;
    uint32_t m_ThreadId = 0;
    size_t m_StackSize = 0;
    CString m_Name;
};

// Kernel plus user time of the calling thread, in milliseconds.
int64_t GetThreadCpuTimeMs();

#include "foundation/threads/Thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "foundation/errors/ThreadException.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/ExitGuard.h"
#include "foundation/threads/SignalStack.h"

static_assert(std::is_integral_v<pthread_t> && sizeof(pthread_t) <= sizeof(uintptr_t));

namespace {
const char16_t* const kStartFailed = u"Thread.Start: start failed";
const char16_t* const kJoinFailed = u"Thread.Join: join failed";
constexpr size_t kSystemNameChars = 15;
std::atomic<bool> g_StartsRefused{false};
}  // namespace

struct CThread::SharedState {
    std::mutex mutex;
    std::condition_variable changed;
    // Copied by Start, so that a runnable thread never reads its object.
    CThread* thread = nullptr;  // valid while objectGone is false
    IRunnable* runnable = nullptr;
    intptr_t argument = 0;
    bool autoDelete = false;
    std::string systemName;
    // The starting thread's: what the new thread starts ends with it.
    std::shared_ptr<CCancellation> cancellation;
    uint32_t threadId = 0;  // set by the new thread as it begins
    bool released = false;  // Start is done with the object: the thread may run
    bool ended = false;
    bool objectGone = false;
    uint32_t exitCode = kStillActive;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};

CThread::CThread(IRunnable* runnable, const CString& name, intptr_t argument, bool startNow)
    : m_State(std::make_shared<SharedState>()), m_Runnable(runnable), m_Argument(argument), m_Name(name)
{
    if (startNow)
        Start();
}

CThread::~CThread()
{
    {
        std::lock_guard lock(m_State->mutex);
        m_State->objectGone = true;
    }
    if (m_Handle != kNoHandle && !m_Joined)
        pthread_detach(static_cast<pthread_t>(m_Handle));
    m_Handle = kNoHandle;
    m_ThreadId = 0;
}

uint32_t CThread::Start()
{
    if (m_Started || g_StartsRefused.load(std::memory_order_acquire))
        throw CThreadException(kStartFailed);
    // With auto-delete the object may be gone as soon as the thread is
    // released, so everything after that goes through this copy.
    std::shared_ptr<SharedState> state = m_State;
    state->thread = this;
    state->systemName = std::string(m_Name.GetNarrowText()).substr(0, kSystemNameChars);
    state->cancellation = CCancellation::Current();

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        throw CThreadException(kStartFailed);
    int result = m_StackSize != 0 ? pthread_attr_setstacksize(&attributes, m_StackSize) : 0;
    auto* ticket = new std::shared_ptr<SharedState>(state);
    pthread_t handle{};
    if (result == 0)
        result = pthread_create(&handle, &attributes, &StartRoutine, ticket);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete ticket;
        throw CThreadException(kStartFailed);
    }

    uint32_t threadId;
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->threadId != 0; });
        threadId = state->threadId;
        m_Handle = static_cast<uintptr_t>(handle);
        m_ThreadId = threadId;
        m_Started = true;
        state->runnable = m_Runnable;
        state->argument = m_Argument;
        state->autoDelete = m_AutoDelete;
        state->released = true;
    }
    state->changed.notify_all();
    return threadId;
}

void* CThread::StartRoutine(void* ticket)
{
    auto* ticketPointer = static_cast<std::shared_ptr<SharedState>*>(ticket);
    std::shared_ptr<SharedState> state = std::move(*ticketPointer);
    delete ticketPointer;

    // Counted as running from before Start returns until the end.
    CRunningThreadMark mark;
    pthread_setname_np(pthread_self(), state->systemName.c_str());
    {
        std::unique_lock lock(state->mutex);
        state->threadId = static_cast<uint32_t>(gettid());
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
    }
    // Both register thread-local destructors, which wait for the dynamic
    // loader's lock while a library loads elsewhere: done once Start has
    // returned, so that the starter (the control thread) never waits for it.
    mark.ArmExitCheck();
    EnsureThreadSignalStack();
    const CCancellationScope cancellation(state->cancellation);

    uint32_t exitCode = 0;
    try {
        if (state->runnable)
            RunRunnable(*state, state->runnable, state->argument);
        else
            state->thread->Run(0);  // a subclass that is its own body
        bool deleteObject;
        {
            std::lock_guard lock(state->mutex);
            deleteObject = state->autoDelete && !state->objectGone;
        }
        if (deleteObject)
            delete state->thread;
    } catch (const std::exception&) {
        // Only the standard family: runnables handle the system's own exceptions.
        exitCode = kExitFailure;
    }

    {
        std::lock_guard lock(state->mutex);
        state->exitCode = exitCode;
        state->ended = true;
    }
    state->changed.notify_all();
    return nullptr;
}

int32_t CThread::RunRunnable(SharedState& state, IRunnable* runnable, intptr_t argument)
{
    struct RunningFlag {
        SharedState& state;
        explicit RunningFlag(SharedState& s) : state(s) { state.running = true; }
        ~RunningFlag() { state.running = false; }
    } runningFlag(state);
    return runnable->Run(argument);
}

int32_t CThread::Run(int32_t)
{
    return m_Runnable ? RunRunnable(*m_State, m_Runnable, m_Argument) : 0;
}

void CThread::Join()
{
    if (m_Handle == kNoHandle || m_Joined)
        return;
    if (pthread_join(static_cast<pthread_t>(m_Handle), nullptr) != 0)
        throw CThreadException(kJoinFailed);
    m_Joined = true;
}

bool CThread::Join(int32_t milliseconds)
{
    if (m_Handle == kNoHandle || m_Joined)
        return true;
    // A thread waiting for its own end would wait for ever.
    if (pthread_equal(static_cast<pthread_t>(m_Handle), pthread_self()))
        throw CThreadException(kJoinFailed);
    if (milliseconds >= 0) {
        std::unique_lock lock(m_State->mutex);
        if (!m_State->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                       [this] { return m_State->ended; }))
            return false;
    }
    Join();
    return true;
}

void CThread::RequestStop()
{
    m_State->stopRequested = true;
}

bool CThread::IsStopRequested() const
{
    return m_State->stopRequested;
}

bool CThread::Stop(int32_t milliseconds)
{
    RequestStop();
    return Join(milliseconds);
}

void CThread::Detach()
{
    if (m_Handle != kNoHandle && !m_Joined)
        pthread_detach(static_cast<pthread_t>(m_Handle));
    m_Handle = kNoHandle;
    m_ThreadId = 0;
}

void CThread::SetStartsRefused(bool refused)
{
    g_StartsRefused.store(refused, std::memory_order_release);
}

void CThread::Sleep(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CThread::IsRunning() const
{
    return m_State->running;
}

uint32_t CThread::GetExitCode() const
{
    std::lock_guard lock(m_State->mutex);
    return m_State->exitCode;
}

int64_t GetThreadCpuTimeMs()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return int64_t{used.tv_sec} * 1000 + used.tv_nsec / 1000000;
}

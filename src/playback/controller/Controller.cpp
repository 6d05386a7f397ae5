#include "playback/controller/Controller.h"

#include <time.h>

#include <chrono>

#include "foundation/errors/Log.h"
#include "foundation/errors/ThreadException.h"
#include "foundation/errors/ZVException.h"
#include "playback/controller/ControllerClient.h"
#include "playback/controller/FrameRecord.h"

namespace {

constexpr int32_t kCommandPriority = 1;
// Messages of this priority and above end a batch once it used its budget.
constexpr int32_t kBudgetedPriority = 2;

int32_t LowWord(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
}

// Processor time of the calling thread in microseconds.
int64_t ThreadTimeUs()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

CController::CController(ITimeSource& timeSource)
    : m_TimeSource(timeSource), m_Clock(false, timeSource), m_Thread(this, u"CController")
{
}

void CController::Dispose(CController* controller)
{
    if (!controller)
        return;
    if (controller->IsControlThread()) {
        // Nobody can wait for this thread from inside it: it ends after this
        // pass and frees the controller then.
        controller->GiveUpThread();
        controller->LetGo(kOwnerLetGo);
        return;
    }
    controller->Stop();
    if (!controller->m_GivenUp.load()) {
        if (!controller->m_Started.load()) {
            delete controller;
            return;
        }
        if (controller->WaitForEnd(controller->m_StopWaitMs.load(std::memory_order_relaxed))) {
            controller->m_Thread.Join();
            delete controller;
            return;
        }
        controller->GiveUpThread();
    }
    controller->LetGo(kOwnerLetGo);
}

uint32_t CController::Start(IControllerClient* client, CFrameRecord* frameRecord)
{
    CScopedLock lock(m_Lock);
    if (m_Started)
        return m_StartResult.load(std::memory_order_acquire);
    // Checked before anything changes: a controller that took messages with
    // no thread to handle them would leave their waiters hanging.
    ZV_CHECK(client != nullptr, kErrorNoClient, "a controller needs a client");
    m_FrameRecord = frameRecord;
    m_Client.store(client, std::memory_order_release);
    m_State.store(PLAYSTATE_PAUSE, std::memory_order_release);
    uint32_t result;
    try {
        result = m_Thread.Start();
    } catch (const CThreadException&) {
        m_State.store(PLAYSTATE_STOP, std::memory_order_release);
        ZV_THROW(kErrorGeneric, "the control thread did not start");
    }
    m_Started.store(true);
    m_StartResult.store(result, std::memory_order_release);
    return result;
}

bool CController::PostMessage(int32_t messageId, intptr_t parameter, int32_t priority, bool waitForRoom)
{
    if (messageId == kControlMessage)
        return false;
    const int32_t state = GetState();
    if (state == PLAYSTATE_STOP || state == 0)
        return false;
    return m_Queue.Post(messageId, parameter, priority, waitForRoom);
}

bool CController::Pause()
{
    return m_Queue.Post(kControlMessage, kControlPause, kCommandPriority);
}

bool CController::Play()
{
    // While playing, a PAUSE still queued would end the play: it goes (other
    // messages whose parameter happens to be 1 stay). PLAY is posted all the
    // same: a PAUSE the control thread has already taken from the queue, and
    // not yet handled, would otherwise end the play after this call returned,
    // and a window made active again would stay paused.
    if (GetState() == PLAYSTATE_PLAY)
        m_Queue.RemoveMessages(kControlMessage, kControlPause);
    return m_Queue.Post(kControlMessage, kControlPlay, kCommandPriority);
}

bool CController::Step()
{
    return m_Queue.Post(kControlMessage, kControlStep, kCommandPriority);
}

void CController::Stop()
{
    if (GetState() == PLAYSTATE_STOP)
        return;
    m_Queue.Post(kControlMessage, kControlStop, kCommandPriority);
    if (IsControlThread())
        return;
    const auto began = std::chrono::steady_clock::now();
    if (WaitForEnd(m_StopWaitMs.load(std::memory_order_relaxed)))
        return;
    // Less than the whole wait for a thread already given up inside a stalled call.
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: Controller thread did not stop within %ld ms; it is given up.",
           static_cast<int32_t>(waited));
    GiveUpThread();
}

bool CController::AddRegistration(int32_t kind, int32_t firstValue, int32_t secondValue, int32_t& sequenceNumber)
{
    if (kind != 1 && kind != 2)
        return false;
    std::lock_guard lock(m_RegistrationLock);
    ++m_RegistrationCounter;
    m_Registrations[kind].push_back({m_RegistrationCounter, firstValue, secondValue});
    sequenceNumber = m_RegistrationCounter;
    return true;
}

void CController::RemoveRegistration(int32_t sequenceNumber)
{
    std::lock_guard lock(m_RegistrationLock);
    for (auto kind = m_Registrations.begin(); kind != m_Registrations.end();) {
        bool holds = false;
        for (const Registration& record : kind->second)
            holds = holds || record.sequenceNumber == sequenceNumber;
        kind = holds ? m_Registrations.erase(kind) : std::next(kind);
    }
}

size_t CController::GetRegistrationCount(int32_t kind) const
{
    std::lock_guard lock(m_RegistrationLock);
    const auto found = m_Registrations.find(kind);
    return found == m_Registrations.end() ? 0 : found->second.size();
}

bool CController::IsControlThread() const
{
    return m_ThreadIdentity.load(std::memory_order_acquire) == std::this_thread::get_id();
}

int32_t CController::Run(intptr_t)
{
    {
        std::lock_guard lock(m_EndMutex);
        m_Watch = CThreadWatch::Current();
    }
    m_ThreadIdentity.store(std::this_thread::get_id(), std::memory_order_release);
    try {
        InitializeControlThread();
        while (GetState() != PLAYSTATE_STOP)
            RunPass();
    } catch (...) {
        ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: CController::Run: Critical Failure - Exception");
    }
    TerminateControlThread();
    LetGo(kThreadLetGo);
    return 0;
}

void CController::InitializeControlThread()
{
    ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: CController::InitializeControlThread: Starting control thread");
}

void CController::RunPass()
{
    const int64_t start = NowUs();
    CScopedLock lock(m_Lock);
    bool waited = false;
    bool framed = false;
    try {
        ProcessMessages();
        IControllerClient* client = m_Client.load(std::memory_order_acquire);
        switch (GetState()) {
            case PLAYSTATE_PAUSE:
                lock.Unlock();
                if (client)
                    client->OnControllerIdle();
                if (!m_Queue.WaitForMessage(-1))
                    ZV_THROW(kErrorWaitFailed, "the paused control thread could not wait");
                waited = true;
                break;
            case PLAYSTATE_STEP:
                m_State.store(PLAYSTATE_PAUSE, std::memory_order_release);
                [[fallthrough]];
            case PLAYSTATE_PLAY:
                if (m_FrameRecord) {
                    // The thread's own processor time beside the wall clock,
                    // so that a measurement can tell waiting from working.
                    const uint64_t thread = static_cast<uint64_t>(ThreadTimeUs());
                    m_FrameRecord->Tick(start, static_cast<int32_t>(thread & 0xFFFFFFFFu),
                                        static_cast<int32_t>(thread >> 32));
                }
                if (client)
                    client->OnControllerFrame();
                framed = client != nullptr;
                break;
            default:
                break;
        }

        // Clamped on the whole difference, so that a very long stall reads
        // as the longest frame rather than wrapping.
        const int64_t elapsed64 = NowUs() - start;
        const int32_t elapsed = elapsed64 <= 0                 ? 0
                                : elapsed64 >= kMaxFrameTimeUs ? kMaxFrameTimeUs
                                                               : static_cast<int32_t>(elapsed64);
        if (m_FrameRecord)
            m_FrameRecord->SetWord(CFrameRecord::kFrameTime, elapsed);

        // A stopped loop ends at once rather than sleeping out the period,
        // and so does a paused one that a message woke: with no frame to
        // pace, sleeping would only hold every command to a paused player
        // (a start, an open) back by a frame period.
        const int32_t rate = GetFrameRate();
        if (rate != 0 && !waited && GetState() != PLAYSTATE_STOP) {
            const int64_t dueUs = start + 1000000 / rate;
            if (framed && NowUs() < dueUs)
                client->OnControllerSpareTime();
            HandleMessagesUntil(lock, dueUs);
        }
    } catch (...) {
        lock.Unlock();
        ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: CController::Run - Exception in outer play switch");
    }
}

void CController::HandleMessagesUntil(CScopedLock& lock, int64_t dueUs)
{
    const auto wait = [this](int32_t milliseconds) { return m_Queue.WaitForMessage(milliseconds); };
    for (;;) {
        const int32_t state = GetState();
        if (state == PLAYSTATE_STOP)
            return;
        // Whole milliseconds, as the sleep takes them: the frame comes at
        // most a millisecond before it is due, never later for that.
        const int32_t sleep = static_cast<int32_t>((dueUs - NowUs()) / 1000);
        if (sleep <= 0)
            return;
        lock.Unlock();
        // A step's frame comes before anything queued after the step, as it
        // would if the step had ended a batch at the start of a pass.
        if (state == PLAYSTATE_STEP) {
            m_TimeSource.Sleep(sleep);
            return;
        }
        if (!m_TimeSource.SleepUnlessWoken(sleep, wait))
            return;
        // A command (an open, a stop) is handled as it comes; the frame
        // still waits for its time, however many messages come meanwhile.
        lock.Lock();
        ProcessMessages(true);
    }
}

void CController::ProcessMessages(bool betweenFrames)
{
    const int64_t start = NowUs();
    const int32_t queued = m_Queue.GetCount();
    int64_t budget = kMaxFrameTimeUs;
    if (m_FrameRecord) {
        if (!betweenFrames) {
            m_FrameRecord->SetWord(CFrameRecord::kQueueLength, queued);
            m_FrameRecord->GetQueueLengths().Add(queued);
        }
        if (m_FrameRecord->GetFrameTimes().GetAverage() > 0)
            budget = m_FrameRecord->GetFrameTimes().GetAverage();
    }
    const bool wasFull = queued >= kFullQueue;

    try {
        // A step taken while the last frame waited has its frame first.
        bool stepSeen = GetState() == PLAYSTATE_STEP;
        int32_t messageId;
        intptr_t parameter;
        int32_t priority;
        while (!stepSeen && !m_GivenUp.load(std::memory_order_acquire) &&
               m_Queue.Pop(messageId, parameter, &priority)) {
            if (messageId == kControlMessage)
                stepSeen = HandleControlMessage(parameter);
            if (IControllerClient* client = m_Client.load(std::memory_order_acquire))
                client->OnControllerMessage(messageId, parameter);
            if (priority < kBudgetedPriority)
                continue;
            if (NowUs() - start > budget && !wasFull)
                break;
        }
    } catch (...) {
        // A failing handler ends the batch; the loop goes on.
    }

    if (!m_FrameRecord)
        return;
    if (betweenFrames) {
        m_MessageUsBetweenFrames += NowUs() - start;
        return;
    }
    // What the wait for this frame's time handled counts with the batch, so
    // that the record still holds all of the frame's message time.
    m_FrameRecord->SetWord(CFrameRecord::kMessageTime, LowWord(NowUs() - start + m_MessageUsBetweenFrames));
    m_MessageUsBetweenFrames = 0;
}

bool CController::HandleControlMessage(intptr_t command)
{
    const int32_t state = GetState();
    switch (command) {
        case kControlPause:
            if (state == PLAYSTATE_PLAY) {
                m_State.store(PLAYSTATE_PAUSE, std::memory_order_release);
                ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: OnPauseEvent::PLAYSTATE_PAUSE");
            }
            break;
        case kControlPlay:
            if (state == PLAYSTATE_PAUSE || state == PLAYSTATE_STEP) {
                m_State.store(PLAYSTATE_PLAY, std::memory_order_release);
                ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: OnPauseEvent::PLAYSTATE_PLAY");
            }
            break;
        case kControlStep:
            if (state == PLAYSTATE_PAUSE)
                m_State.store(PLAYSTATE_STEP, std::memory_order_release);
            break;
        case kControlStop:
            m_State.store(PLAYSTATE_STOP, std::memory_order_release);
            break;
        default:
            break;
    }
    return command == kControlStep;
}

void CController::DiscardQueuedMessages()
{
    int32_t messageId;
    intptr_t parameter;
    while (m_Queue.Pop(messageId, parameter)) {
        IControllerClient* client = m_Client.load(std::memory_order_acquire);
        if (!client)
            continue;
        try {
            client->OnControllerDiscard(messageId, parameter);
        } catch (...) {
            // One failing discard must not leave the rest unreleased.
        }
    }
}

void CController::DiscardQueuedMessages(const std::function<bool(int32_t, intptr_t)>& matches)
{
    m_Queue.RemoveMatching(matches, [this](int32_t messageId, intptr_t parameter) {
        IControllerClient* client = m_Client.load(std::memory_order_acquire);
        if (!client)
            return;
        try {
            client->OnControllerDiscard(messageId, parameter);
        } catch (...) {
            // One failing discard must not leave the rest unreleased.
        }
    });
}

void CController::TerminateControlThread()
{
    // Closed first: a post from now on fails and its caller keeps the parameter.
    m_Queue.Close();
    DiscardQueuedMessages();
    ZV_LOG(LOG_CONTROLLER, u"CONTROLLER: CController::TerminateControlThread: Stopping control thread");
    SignalEnded();
}

void CController::SignalEnded()
{
    {
        std::lock_guard lock(m_EndMutex);
        m_Ended = true;
    }
    m_EndChanged.notify_all();
}

bool CController::HasEnded()
{
    std::lock_guard lock(m_EndMutex);
    return m_Ended;
}

bool CController::WaitForEnd(int32_t milliseconds)
{
    return WaitOnThread(
        [this](int32_t slice) {
            std::unique_lock lock(m_EndMutex);
            return m_EndChanged.wait_for(lock, std::chrono::milliseconds(slice), [this] { return m_Ended; });
        },
        milliseconds);
}

bool CController::WaitOnThread(const std::function<bool(int32_t)>& waitDone, int32_t limitMs, int32_t graceMs)
{
    std::shared_ptr<CThreadWatch> watch;
    {
        std::lock_guard lock(m_EndMutex);
        watch = m_Watch;
    }
    // Not running yet: nothing of it can stall, a watch of its own stands in.
    if (!watch)
        watch = std::make_shared<CThreadWatch>();
    return watch->WaitForEnd(waitDone, limitMs, graceMs);
}

void CController::GiveUpThread()
{
    if (m_GivenUp.exchange(true))
        return;
    {
        // Inside a stalled read, or once it enters one, it stays there.
        std::lock_guard lock(m_EndMutex);
        if (m_Watch)
            m_Watch->GiveUp();
    }
    // The thread ends once its current call returns; it takes nothing more
    // from the queue.
    m_State.store(PLAYSTATE_STOP, std::memory_order_release);
    m_Queue.Close();
    // What is still queued goes to the client here, while it is certainly
    // alive: waiting callers resume and copies are freed.
    IControllerClient* client = m_Client.load(std::memory_order_acquire);
    int32_t messageId;
    intptr_t parameter;
    while (m_Queue.Pop(messageId, parameter)) {
        if (!client)
            continue;
        try {
            client->OnControllerDiscard(messageId, parameter);
        } catch (...) {
            // One failing discard must not leave the rest unreleased.
        }
    }
    m_Client.store(nullptr, std::memory_order_release);
    m_Thread.Detach();
}

void CController::LetGo(int32_t side)
{
    const int32_t before = m_LetGo.fetch_or(side, std::memory_order_acq_rel);
    if (before != 0 && before != side)
        delete this;
}

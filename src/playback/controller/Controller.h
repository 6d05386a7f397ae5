// The control thread of one player.
//
// Each pass of its loop hands the queued messages to the client and, while
// playing or stepping, has the client produce one frame, measures it and
// waits out the rest of the frame period (30 frames a second unless changed;
// 0 turns pacing off), handling each message that comes meanwhile at once:
// a command is not held back by a frame period, and no message makes the
// next frame come early. Play, pause, step and stop are control messages (id -1)
// in the same queue, so they keep their order with every other message.
//
// Threads are never killed: Stop posts STOP and waits a bounded time; a thread
// that does not end in it is given up: what is still queued goes to the
// client's discard at once (so waiting callers resume), the thread hears
// nothing more of its client, and the controller stays alive until it ends
// (Dispose hands the object over to it), so the thread never runs on freed
// memory of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/threads/CriticalSection.h"
#include "foundation/threads/MessageQueue.h"
#include "foundation/threads/PausableClock.h"
#include "foundation/threads/Thread.h"
#include "foundation/threads/ThreadWatch.h"
#include "foundation/threads/TimeSource.h"

class CFrameRecord;
class IControllerClient;

class CController : public IRunnable {
public:
    // Play states.
    static constexpr int32_t PLAYSTATE_STOP = 1;
    static constexpr int32_t PLAYSTATE_PAUSE = 2;
    static constexpr int32_t PLAYSTATE_STEP = 3;
    static constexpr int32_t PLAYSTATE_PLAY = 4;

    // A control message has this id; its parameter is one of the commands below.
    static constexpr int32_t kControlMessage = -1;
    static constexpr intptr_t kControlPause = 1;
    static constexpr intptr_t kControlPlay = 2;
    static constexpr intptr_t kControlStep = 3;
    static constexpr intptr_t kControlStop = 4;

    static constexpr int32_t kDefaultFrameRate = 30;
    static constexpr int32_t kStopWaitMs = 5000;
    // Frame times are clamped to this, and it is the message budget while
    // there is no average frame time yet.
    static constexpr int32_t kMaxFrameTimeUs = 10000000;
    // Loader events are cut off on time only below this many queued messages.
    static constexpr int32_t kFullQueue = 1000;

    static constexpr uint32_t kErrorNoClient = 0x80042905u;
    // A plain number, not a failure code of the usual form.
    static constexpr uint32_t kErrorWaitFailed = 10000u;

    // The clock and the sleeps between frames use the time source.
    explicit CController(ITimeSource& timeSource = GetSystemTimeSource());
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // Stops the thread and frees the controller; a thread that does not end
    // in time is given up and frees the controller itself when it ends.
    static void Dispose(CController* controller);
    struct Disposer {
        void operator()(CController* controller) const { Dispose(controller); }
    };

    // Starts the thread, paused; a started controller only answers the id
    // its thread got. Without a client nothing starts (0x80042905).
    uint32_t Start(IControllerClient* client, CFrameRecord* frameRecord);
    // The id the thread got at start; 0 when none.
    uint32_t IsStarted() const { return m_StartResult.load(std::memory_order_acquire); }

    // False without posting for a control-message id or a stopped controller,
    // and when the queue no longer takes messages: the caller then keeps what
    // the parameter owns. Waits while 1000 messages are queued (except on the
    // control thread itself, or when the caller asks not to wait).
    bool PostMessage(int32_t messageId, intptr_t parameter, int32_t priority, bool waitForRoom = true);
    bool Pause();
    // Posts PLAY; while playing, first drops every queued PAUSE.
    bool Play();
    bool Step();
    // Posts STOP and waits for the loop to end, at most the stop wait; on the
    // control thread itself it only posts (the loop ends after this pass).
    void Stop();
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    // True once the loop has ended and the queue was drained.
    bool HasEnded();
    int32_t GetQueuedCount() const { return m_Queue.GetCount(); }

    // Kinds 1 and 2 only; the sequence number identifies the record.
    bool AddRegistration(int32_t kind, int32_t firstValue, int32_t secondValue, int32_t& sequenceNumber);
    // Drops every kind whose list holds a record of that number, with its whole list.
    void RemoveRegistration(int32_t sequenceNumber);
    size_t GetRegistrationCount(int32_t kind) const;

    // Frames per second; 0 turns pacing off.
    void SetFrameRate(int32_t framesPerSecond) { m_FrameRate.store(framesPerSecond, std::memory_order_relaxed); }
    int32_t GetFrameRate() const { return m_FrameRate.load(std::memory_order_relaxed); }
    // How long Stop waits for the thread (tests shorten it).
    void SetStopWait(int32_t milliseconds) { m_StopWaitMs.store(milliseconds, std::memory_order_relaxed); }
    // True on the controller's own thread.
    bool IsControlThread() const;
    // Waits for what waitDone waits on (at most the milliseconds it is given;
    // true once done), at most the limit; a thread that has waited outside
    // (a stalled read) for the grace meanwhile is given up at once, and the
    // wait ends false.
    bool WaitOnThread(const std::function<bool(int32_t milliseconds)>& waitDone, int32_t limitMs,
                      int32_t graceMs = CThreadWatch::kOutsideWaitGraceMs);
    // Hands every queued message to the client's discard. Control thread only.
    void DiscardQueuedMessages();
    // Hands only the queued messages the predicate picks to the client's
    // discard; the others stay queued in their order. Any thread.
    void DiscardQueuedMessages(const std::function<bool(int32_t messageId, intptr_t parameter)>& matches);

    int32_t Run(intptr_t argument) override;

protected:
    // Only Dispose frees a controller, once its thread no longer runs.
    ~CController() override = default;

private:
    struct Registration {
        int32_t sequenceNumber;
        int32_t firstValue;
        int32_t secondValue;
    };

    void InitializeControlThread();
    void RunPass();
    // One batch of messages. Between frames (while a frame waits for its
    // time) the batch's time is kept for the next frame's record.
    void ProcessMessages(bool betweenFrames = false);
    // Until the next frame is due (microseconds of NowUs), handles each
    // message as it comes; returns when it is due or the loop stops.
    void HandleMessagesUntil(CScopedLock& lock, int64_t dueUs);
    // True for STEP, which ends the batch.
    bool HandleControlMessage(intptr_t command);
    void TerminateControlThread();
    void SignalEnded();
    bool WaitForEnd(int32_t milliseconds);
    void GiveUpThread();
    // The owner and the thread each let go once; the second one frees the controller.
    void LetGo(int32_t side);
    int64_t NowUs() const { return m_Clock.GetRawTimeUs(); }

    ITimeSource& m_TimeSource;
    mutable std::mutex m_RegistrationLock;
    std::map<int32_t, std::vector<Registration>> m_Registrations;
    int32_t m_RegistrationCounter = 0;
    std::atomic<IControllerClient*> m_Client{nullptr};
    CFrameRecord* m_FrameRecord = nullptr;
    int64_t m_MessageUsBetweenFrames = 0;  // control thread only
    CPausableClock m_Clock;
    CThread m_Thread;
    CCriticalSection m_Lock;
    std::atomic<int32_t> m_State{PLAYSTATE_STOP};
    CMessageQueue m_Queue;
    std::atomic<int32_t> m_FrameRate{kDefaultFrameRate};
    std::atomic<uint32_t> m_StartResult{0};
    std::atomic<int32_t> m_StopWaitMs{kStopWaitMs};
    std::atomic<std::thread::id> m_ThreadIdentity{};
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_GivenUp{false};

    // The loop's end, for Stop to wait on, and the thread's watch.
    std::mutex m_EndMutex;
    std::shared_ptr<CThreadWatch> m_Watch;
    std::condition_variable m_EndChanged;
    bool m_Ended = false;

    static constexpr int32_t kOwnerLetGo = 1;
    static constexpr int32_t kThreadLetGo = 2;
    std::atomic<int32_t> m_LetGo{0};
};

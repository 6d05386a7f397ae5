/*
 * Runs controllers on their own control thread and checks what reaches the client, in which order
 * and at what time. Tests post messages or call Play, Pause, Step and Stop, then wait on the event
 * log rather than sleeping. Gates hold the control thread at a known point so that several
 * messages can queue up, and the manual time source turns pacing into exact numbers. Doubles are
 * declared before the controller and callbacks are set before Start, because the thread uses both
 * while it runs. Values that callbacks collect in plain vectors are read after the controller is
 * disposed of.
 */
#include "playback/controller/Controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "WaitUntil.h"
#include "foundation/ThrownCode.h"
#include "foundation/threads/Conditional.h"
#include "playback/controller/ControllerDoubles.h"
#include "playback/controller/FrameRecord.h"

namespace {

using ControllerPtr = std::unique_ptr<CController, CController::Disposer>;
using Events = std::vector<CControllerEvent>;

// Control commands are logged as messages with id -1 and the command as parameter, so these have
// the parameter's type.
constexpr intptr_t kPause = CController::kControlPause;
constexpr intptr_t kStep = CController::kControlStep;

// Answers events.size() when nothing matches, so callers test for "less than size". A result can
// be passed on as the next search's start: a missing first event then makes the second search fail
// too.
size_t IndexOf(const Events& events, const CControllerEvent& wanted, size_t from = 0)
{
    for (size_t i = from; i < events.size(); ++i)
        if (events[i] == wanted)
            return i;
    return events.size();
}

TEST(Controller, StartsOnlyWithAClientThenAnswersItsThreadId)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    ControllerPtr controller(new CController);

    EXPECT_EQ(ThrownFailure([&] { controller->Start(nullptr, nullptr); }), "0x80042905: a controller needs a client");
    EXPECT_EQ(controller->GetState(), CController::PLAYSTATE_STOP);
    EXPECT_FALSE(controller->PostMessage(5, 0, 1));  // nobody would ever handle it

    const uint32_t id = controller->Start(&client, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(controller->IsStarted(), id);
    // A second Start answers the running thread's id instead of starting another one.
    EXPECT_EQ(controller->Start(&client, nullptr), id);
    EXPECT_EQ(controller->GetState(), CController::PLAYSTATE_PAUSE);
    // The controller is paused already, so a further PAUSE is refused, while an ordinary message
    // is taken.
    EXPECT_FALSE(controller->PostMessage(CController::kControlMessage, kPause, 1));
    EXPECT_TRUE(controller->PostMessage(5, 0, 1));
    ASSERT_TRUE(log.WaitForCount("message", 1));
}

TEST(Controller, NeverSentPlayItMakesNoFramesAndIdlesOncePerBatch)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    ControllerPtr controller(new CController);
    controller->Start(&client, nullptr);
    ASSERT_TRUE(log.WaitForCount("idle", 1));
    for (int32_t burst = 0; burst < 3; ++burst) {
        for (int32_t i = 0; i < 4; ++i)
            ASSERT_TRUE(controller->PostMessage(10 + i, burst, 1));
        // The total is cumulative: 4, 8, then 12 messages. Waiting for each burst keeps the next
        // one from being posted before the current one has been handled.
        ASSERT_TRUE(log.WaitForCount("message", 4u * (burst + 1)));
    }
    // The idle that closes the last batch comes after its messages, so it has to be awaited
    // separately.
    ASSERT_TRUE(log.WaitFor([](const Events& events) { return events.back().kind == "idle"; }));
    // Disposing ends the control thread, so the copy of the log and the counts below describe the
    // same finished run.
    controller.reset();

    const Events events = log.Events();
    EXPECT_EQ(log.Count("frame"), 0u);
    EXPECT_EQ(events.front().kind, "idle");
    // A burst may be split over several batches, so the number of idles is not fixed. What must
    // hold is that a message lies between two idles.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_FALSE(events[i - 1].kind == "idle" && events[i].kind == "idle") << "two idles without a batch at " << i;
}

TEST(Controller, APausedPassThatAMessageWokeDoesNotSleepOutAFramePeriod)
{
    CControllerEventLog log;
    CLoggedTimeSource time(log);
    CScriptedClient client(log);
    ControllerPtr controller(new CController(time));
    controller->Start(&client, nullptr);
    ASSERT_TRUE(log.WaitForCount("idle", 1));
    // One command after another, as a start sends them: each is handled on
    // the next pass with no pacing sleep between. The next is posted once the
    // pass is idle again, so that no two share a batch.
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(controller->PostMessage(20 + i, 0, 1));
        ASSERT_TRUE(log.WaitForCount("message", static_cast<size_t>(i) + 1));
        // One idle came from the start and one follows each command, so the first command waits
        // for the second idle.
        ASSERT_TRUE(log.WaitForCount("idle", static_cast<size_t>(i) + 2));
    }
    EXPECT_EQ(log.Count("sleep"), 0u);

    // Playing paces its frames again.
    controller->Play();
    // The second frame is awaited because the sleep lies between two frames.
    ASSERT_TRUE(log.WaitForCount("frame", 2));
    EXPECT_GT(log.Count("sleep"), 0u);
}

TEST(Controller, EachStepMakesOneFrameAndReturnsToPause)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    ControllerPtr controller(new CController);
    controller->Start(&client, nullptr);

    // All three are posted without waiting, so steps that are queued together must still give a
    // frame each.
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(controller->Step());
    ASSERT_TRUE(log.WaitForCount("frame", 3));
    // A fourth frame would have been logged before this idle, which makes the exact count below
    // meaningful.
    ASSERT_TRUE(log.WaitFor([](const Events& events) { return events.back().kind == "idle"; }));
    EXPECT_EQ(log.Count("frame"), 3u);
    EXPECT_EQ(controller->GetState(), CController::PLAYSTATE_PAUSE);

    // A step while playing changes nothing.
    controller->Play();
    // Three frames came from the steps, so the fifth is the second one made by playing.
    ASSERT_TRUE(log.WaitForCount("frame", 5));
    controller->Step();
    ASSERT_TRUE(log.WaitFor([](const Events& events) {
        // The search for the step starts at the PLAY message. The three earlier steps logged the
        // same event, and without that start the wait would end at once.
        return IndexOf(events, {"message", -1, kStep}, IndexOf(events, {"message", -1, CController::kControlPlay})) <
               events.size();
    }));
    EXPECT_EQ(controller->GetState(), CController::PLAYSTATE_PLAY);
}

// Times are in microseconds except for the sleep, which the time source takes in whole
// milliseconds.
struct PacingCase {
    const char* name;
    int32_t frameUs;
    int32_t frameRate;
    bool spareTime;       // the client's spare time after a frame, before the sleep
    int32_t spareWorkUs;  // what the spare time's work takes
    int32_t sleepMs;      // after a frame; -1: none
    int32_t storedFrameTime;
};

class ControllerPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(ControllerPacing, SleepsTheRestOfTheFramePeriod)
{
    const PacingCase& c = GetParam();
    CControllerEventLog log;
    CLoggedTimeSource time(log);
    CScriptedClient client(log);
    CFrameRecord record;
    std::vector<int32_t> finishedFrameTimes;
    std::vector<int32_t> averages;
    // Inside a frame the previous block belongs to the frame before it, so entry 1 of each vector
    // describes the first frame. The time is advanced last, as the work of the current frame.
    client.onFrame = [&] {
        finishedFrameTimes.push_back(record.GetPreviousWord(CFrameRecord::kFrameTime));
        averages.push_back(record.GetFrameTimes().GetAverage());
        time.AdvanceMicroseconds(c.frameUs);
    };
    client.onSpareTime = [&] { time.AdvanceMicroseconds(c.spareWorkUs); };
    ControllerPtr controller(new CController(time));
    controller->SetFrameRate(c.frameRate);
    controller->Start(&client, &record);
    controller->Play();
    // The third frame guarantees that the second one and the whole wait after the first are in the
    // log.
    ASSERT_TRUE(log.WaitForCount("frame", 3));
    controller.reset();

    const Events events = log.Events();
    // From here next walks over what followed the first frame: the spare time if there was one,
    // then the sleep.
    size_t next = IndexOf(events, {"frame"}) + 1;
    // Spare time may move next on by one, so both positions have to exist.
    ASSERT_LT(next + 1, events.size());
    if (c.spareTime) {
        EXPECT_EQ(events[next++].kind, "spare");
    }
    // Fails for a second spare call, and for a first one where the frame left no time.
    EXPECT_NE(events[next].kind, "spare");
    if (c.sleepMs >= 0) {
        EXPECT_EQ(events[next], (CControllerEvent{"sleep", c.sleepMs}));
    } else {
        EXPECT_NE(events[next].kind, "sleep");
    }
    if (c.frameRate == 0) {
        EXPECT_EQ(log.Count("sleep"), 0u);
    }
    // The second frame's tick took the first frame's time into the ring.
    EXPECT_EQ(finishedFrameTimes[1], c.storedFrameTime);
    // The ring divides by its 100 slots whether filled or not: a single frame of 12000 us averages
    // 120.
    EXPECT_EQ(averages[1], c.storedFrameTime / 100);
}

// At 30 frames a second the period is about 33 ms, so a 12 ms frame leaves 21 ms and a 10 ms frame
// 23 ms. With 5 ms of spare work after a 12 ms frame 16 ms remain, yet the stored frame time stays
// 12000 because spare work is not part of it. A 40 ms frame leaves neither spare time nor sleep. A
// frame of 20 s is stored as 10000000 us, and a rate of 0 turns pacing off.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerPacing,
                         ::testing::Values(PacingCase{"Short", 12000, 30, true, 0, 21, 12000},
                                           PacingCase{"Shorter", 10000, 30, true, 0, 23, 10000},
                                           PacingCase{"SpareWorkShortensTheSleep", 12000, 30, true, 5000, 16, 12000},
                                           PacingCase{"LongerThanThePeriod", 40000, 30, false, 0, -1, 40000},
                                           PacingCase{"ClampedAtTenSeconds", 20000000, 30, false, 0, -1, 10000000},
                                           PacingCase{"NoPacing", 12000, 0, false, 0, -1, 12000}),
                         [](const auto& info) { return info.param.name; });

TEST(Controller, PlayWhilePlayingDropsOnlyAQueuedPause)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    CGate gate;
    // While the handler of message 50 sits in the gate nothing is taken from the queue, so the
    // Pause is still there when Play is called.
    client.onMessage = [&](int32_t id, intptr_t) {
        if (id == 50)
            gate.Enter();
    };
    ControllerPtr controller(new CController);
    controller->Start(&client, nullptr);
    controller->Play();
    ASSERT_TRUE(log.WaitForCount("frame", 1));

    controller->PostMessage(50, 0, 1);
    ASSERT_TRUE(gate.WaitUntilEntered());
    controller->Pause();
    controller->PostMessage(17, 1, 1);  // a command for presentation 1
    controller->Play();
    gate.Open();

    ASSERT_TRUE(log.WaitFor([](const Events& events) { return IndexOf(events, {"message", 17, 1}) < events.size(); }));
    // The count is taken after message 17 was handled, so two more frames show that playing went
    // on past the place where the Pause had been queued.
    const size_t frames = log.Count("frame");
    ASSERT_TRUE(log.WaitForCount("frame", frames + 2));
    EXPECT_EQ(controller->GetState(), CController::PLAYSTATE_PLAY);
    const Events events = log.Events();
    // The size as index means that the PAUSE never reached the client, while message 17, queued
    // behind it, did.
    EXPECT_EQ(IndexOf(events, {"message", -1, kPause}), events.size());
}

// A window made active again plays again: a Play that comes while the
// control thread has taken a PAUSE from the queue but not yet handled it
// (the program lost the input and got it back at once) still ends playing.
// The thread runs unpaced, taking each message as it comes; each round the
// Play follows the Pause after a different short while, so that some rounds
// land inside that moment. A marker queued after the Play shows when
// everything before it was handled.
TEST(Controller, APlayRightAfterAPauseAlwaysEndsPlaying)
{
    // Keeps just the latest marker instead of a log that would grow with each unpaced frame. The
    // marker is atomic because the control thread writes it while the test polls it.
    struct CMarkerClient : IControllerClient {
        std::atomic<intptr_t> marker{-1};
        void OnControllerMessage(int32_t id, intptr_t parameter) override
        {
            if (id == 60)
                marker = parameter;
        }
        void OnControllerIdle() override {}
        void OnControllerFrame() override {}
        void OnControllerDiscard(int32_t, intptr_t) override {}
    } client;
    ControllerPtr controller(new CController);
    controller->SetFrameRate(0);
    controller->Start(&client, nullptr);
    controller->Play();
    // A fixed seed gives the same sequence of delays in each run; where they land still depends on
    // the machine.
    std::minstd_rand random(7);
    for (intptr_t round = 0; round < 2000; ++round) {
        controller->Pause();
        // Spins 0 to 3999 times. The volatile counter keeps the compiler from removing the empty
        // loop, and with it the delay.
        for (volatile uint32_t spin = random() % 4000; spin > 0; spin = spin - 1) {
        }
        controller->Play();
        controller->PostMessage(60, round, 1);
        ASSERT_TRUE(WaitUntil([&] { return client.marker.load() == round; })) << round;
        // The marker was queued behind the Play, so a pause that won would be visible here by now.
        ASSERT_EQ(controller->GetState(), CController::PLAYSTATE_PLAY) << "round " << round;
    }
}

TEST(Controller, StopHandlesTheRestOfItsBatchThenDiscardsWhatIsLeft)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    ControllerPtr controller(new CController);
    // Posting from inside the handler puts all four messages in the queue before the control
    // thread can take the next one.
    client.onMessage = [&](int32_t id, intptr_t) {
        if (id != 5)
            return;
        controller->Stop();  // on the control thread: posts and returns
        controller->Step();  // handled after STOP, and ends the batch
        controller->PostMessage(9, 90, 1);
        controller->PostMessage(10, 100, 1);
    };
    // The first discard throws, so the second one arrives only if a failure does not cut the
    // discarding short.
    client.onDiscard = [](int32_t id, intptr_t) {
        if (id == 9)
            throw std::runtime_error("a failing discard");
    };
    controller->Start(&client, nullptr);
    controller->PostMessage(5, 0, 1);
    ASSERT_TRUE(log.WaitForCount("discard", 2));

    Events events = log.Events();
    const size_t stop = IndexOf(events, {"message", -1, CController::kControlStop});
    // Without this check a missing STOP would make the offsets below read past the end.
    ASSERT_LT(stop, events.size());
    EXPECT_EQ(events[stop + 1], (CControllerEvent{"message", -1, kStep}));
    // Directly after the step come the discards: no frame is made for it, and messages 9 and 10
    // are not handled.
    EXPECT_EQ(events[stop + 2], (CControllerEvent{"discard", 9, 90}));
    EXPECT_EQ(events[stop + 3], (CControllerEvent{"discard", 10, 100}));
    // The step was handled after the STOP and yet did not bring the controller out of the stopped
    // state.
    EXPECT_EQ(controller->GetState(), CController::PLAYSTATE_STOP);
    EXPECT_FALSE(controller->PostMessage(11, 0, 1));
    controller.reset();
    // Disposing of a controller that has already stopped discards nothing a second time.
    EXPECT_EQ(log.Count("discard"), 2u);
}

TEST(Controller, AFailingHandlerEndsTheBatchAndAFailingFrameKeepsTheLoop)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    CGate gate;
    bool failFrame = true;
    client.onMessage = [&](int32_t id, intptr_t) {
        if (id == 50)
            gate.Enter();
        if (id == 5)
            throw std::runtime_error("handler");
    };
    client.onFrame = [&] {
        // The flag is cleared before the throw, so the first frame alone fails.
        if (std::exchange(failFrame, false))
            throw std::runtime_error("frame");
    };
    ControllerPtr controller(new CController);
    controller->Start(&client, nullptr);
    controller->PostMessage(50, 0, 1);
    ASSERT_TRUE(gate.WaitUntilEntered());
    // Both are queued while the gate holds the thread, so 6 is already waiting when the handler of
    // 5 throws.
    controller->PostMessage(5, 0, 1);
    controller->PostMessage(6, 0, 1);
    gate.Open();
    ASSERT_TRUE(log.WaitFor([](const Events& events) { return IndexOf(events, {"message", 6}) < events.size(); }));
    const Events events = log.Events();
    // An idle right after 5 shows that the batch ended there; 6 was kept and came in a later
    // batch.
    EXPECT_EQ(events[IndexOf(events, {"message", 5}) + 1].kind, "idle");

    controller->Step();
    controller->Step();
    // A frame is logged before its callback throws, so the failed one counts. The second proves
    // that the loop survived it.
    EXPECT_TRUE(log.WaitForCount("frame", 2));
}

TEST(Controller, ACommandPostedWhileAFrameWaitsForItsTimeIsHandledAtOnce)
{
    CControllerEventLog log;
    CLoggedTimeSource time(log);
    CScriptedClient client(log);
    client.onFrame = [&] { time.AdvanceMilliseconds(12); };
    CGate gate;
    bool firstWait = true;
    // Runs on the control thread before it looks for a reason to wake, so a message posted while
    // the gate is closed is found by that same wait. Later waits pass straight through.
    time.onWakeableSleep = [&] {
        if (std::exchange(firstWait, false))
            gate.Enter();
    };
    ControllerPtr controller(new CController(time));
    controller->Start(&client, nullptr);
    controller->Play();
    // Posted from here while the control thread waits after its first frame.
    ASSERT_TRUE(gate.WaitUntilEntered());
    ASSERT_TRUE(controller->PostMessage(42, 7, 1));
    gate.Open();
    ASSERT_TRUE(log.WaitForCount("frame", 2));
    controller.reset();

    // After the frame's spare time, handled with no time passed; then only
    // the rest of the 33 ms period.
    const Events events = log.Events();
    const size_t first = IndexOf(events, {"frame"});
    // Four events after the frame are read below, so the last of them has to exist.
    ASSERT_LT(first + 4, events.size());
    EXPECT_EQ(events[first + 1], (CControllerEvent{"spare"}));
    EXPECT_EQ(events[first + 2], (CControllerEvent{"message", 42, 7}));
    // The frame took 12 ms and the message no time, so 33 - 12 = 21 ms are left. A wait begun anew
    // after the message would be longer.
    EXPECT_EQ(events[first + 3], (CControllerEvent{"sleep", 21}));
    EXPECT_EQ(events[first + 4], (CControllerEvent{"frame"}));
}

// Input at several hundred messages a second, each taking 3 ms, during a
// 30 frames-a-second play whose frames take 12 ms.
TEST(Controller, FramesStayAPeriodApartWhileMessagesStreamIn)
{
    CControllerEventLog log;
    CLoggedTimeSource time(log);
    CScriptedClient client(log);
    CFrameRecord record;
    std::vector<int64_t> frameStarts;
    std::vector<int32_t> messageTimes;  // of each finished frame
    client.onFrame = [&] {
        frameStarts.push_back(time.GetTicks());
        messageTimes.push_back(record.GetPreviousWord(CFrameRecord::kMessageTime));
        time.AdvanceMilliseconds(12);
    };
    // The id check leaves out the PLAY command, which also arrives here and must not take time.
    client.onMessage = [&](int32_t id, intptr_t) {
        if (id == 50)
            time.AdvanceMilliseconds(3);
    };
    ControllerPtr controller(new CController(time));
    // Each wait posts the message that interrupts it, so input keeps coming until the fifth frame
    // has begun. Both the hook and the frame callback run on the control thread, so frameStarts
    // needs no lock.
    time.onWakeableSleep = [&, target = controller.get()] {
        if (frameStarts.size() < 5)
            target->PostMessage(50, 0, 3);
    };
    controller->Start(&client, &record);
    controller->Play();
    ASSERT_TRUE(log.WaitForCount("frame", 6));
    controller.reset();

    ASSERT_GE(frameStarts.size(), 6u);
    // Four gaps lie between the first five frames; after the fifth no more messages are posted and
    // the wait is an ordinary sleep.
    for (size_t i = 1; i < 5; ++i) {
        const int64_t gap = frameStarts[i] - frameStarts[i - 1];
        // A frame of 12 ms and seven messages of 3 ms make 33 ms. The upper bound is the exact
        // period, a thirtieth of a second.
        EXPECT_GE(gap, 33000) << "frame " << i;
        EXPECT_LE(gap, 33333) << "frame " << i;
        // The messages handled while the frame waited count as its message time.
        EXPECT_EQ(messageTimes[i], 21000) << "frame " << i;
    }
    // Seven messages in each of four gaps make 28; the PLAY command is logged on top of them.
    EXPECT_GE(log.Count("message"), 4u * 7u);
}

// The real clock: the wait for the next frame of a one-frame-a-second play
// ends for a message, which therefore is not held back to the next frame.
TEST(Controller, TheSystemClocksWaitForTheNextFrameWakesForAMessage)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    std::chrono::steady_clock::time_point handled;
    client.onMessage = [&](int32_t id, intptr_t) {
        if (id == 42)
            handled = std::chrono::steady_clock::now();
    };
    ControllerPtr controller(new CController);
    // The next frame is about 1000 ms away, so the limit of 500 ms below separates a wait that was
    // woken from one that ran its full length.
    controller->SetFrameRate(1);
    controller->Start(&client, nullptr);
    controller->Play();
    ASSERT_TRUE(log.WaitForCount("frame", 1));
    const auto posted = std::chrono::steady_clock::now();
    ASSERT_TRUE(controller->PostMessage(42, 0, 1));
    ASSERT_TRUE(log.WaitFor([](const Events& events) { return IndexOf(events, {"message", 42, 0}) < events.size(); }));
    EXPECT_LT(handled - posted, std::chrono::milliseconds(500));
    controller.reset();
}

// The idles are counted between the first and the last message, so the one that ends the final
// batch is left out.
struct BudgetCase {
    const char* name;
    int32_t messages;
    size_t idlesBetween;
};

class ControllerBudget : public ::testing::TestWithParam<BudgetCase> {};

// Each message takes 600 us against a budget of 1000 us (the average frame).
TEST_P(ControllerBudget, LoaderEventsEndABatchOnTimeUnlessTheQueueWasFull)
{
    CControllerEventLog log;
    CLoggedTimeSource time(log);
    CScriptedClient client(log);
    CFrameRecord record;
    // Fills all 100 slots, as an empty one would count as zero and lower the average that serves
    // as the budget.
    for (int32_t i = 0; i < 100; ++i)
        record.GetFrameTimes().Add(1000);
    CGate gate;
    bool firstIdle = true;
    // Holds the control thread in its first idle until the whole set is queued; otherwise early
    // messages could form batches of their own.
    client.onIdle = [&] {
        if (std::exchange(firstIdle, false))
            gate.Enter();
    };
    client.onMessage = [&](int32_t, intptr_t) { time.AdvanceMicroseconds(600); };
    ControllerPtr controller(new CController(time));
    controller->Start(&client, &record);
    ASSERT_TRUE(gate.WaitUntilEntered());
    for (int32_t i = 0; i < GetParam().messages; ++i)
        ASSERT_TRUE(controller->PostMessage(7, i, 2));
    gate.Open();
    ASSERT_TRUE(log.WaitFor([&](const Events& events) {
        return IndexOf(events, {"message", 7, GetParam().messages - 1}) < events.size();
    }));

    const Events events = log.Events();
    const size_t first = IndexOf(events, {"message", 7, 0});
    const size_t last = IndexOf(events, {"message", 7, GetParam().messages - 1});
    size_t idles = 0;
    // An idle closes a batch, so each one found here marks a place where the messages were split.
    for (size_t i = first; i < last; ++i)
        idles += events[i].kind == "idle" ? 1 : 0;
    EXPECT_EQ(idles, GetParam().idlesBetween);
}

// After one message 600 us are used and the batch goes on; after two it is 1200 us, past the 1000,
// and it ends. Five messages therefore run as 2, 2 and 1 with two idles between. With 1000 queued
// they all run in one batch, although that takes 600 ms.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerBudget,
                         ::testing::Values(BudgetCase{"TwoAtATime", 5, 2}, BudgetCase{"FullQueueInOneBatch", 1000, 0}),
                         [](const auto& info) { return info.param.name; });

// Tells when the thread that was given up finally freed the controller.
class CWatchedController : public CController {
public:
    explicit CWatchedController(CConditional& destroyed) : m_Destroyed(destroyed) {}

protected:
    // Protected, so a test cannot delete the controller directly and has to go through Dispose.
    ~CWatchedController() override { m_Destroyed.Signal(); }

private:
    // Has to outlive the controller, which may be destroyed on the control thread long after
    // Dispose returned.
    CConditional& m_Destroyed;
};

TEST(Controller, AThreadThatDoesNotStopIsGivenUpAndFreesTheControllerItself)
{
    CControllerEventLog log;
    CScriptedClient client(log);
    CGate gate;
    client.onFrame = [&] { gate.Enter(); };
    CConditional destroyed;
    // A plain pointer, because Dispose is called by hand below and the controller may outlive that
    // call; an owning pointer would dispose of it again.
    auto* controller = new CWatchedController(destroyed);
    // Keeps the test short: the thread is stuck in its frame, so Dispose waits this time out in
    // full.
    controller->SetStopWait(50);
    controller->Start(&client, nullptr);
    controller->Play();
    ASSERT_TRUE(gate.WaitUntilEntered());
    ASSERT_TRUE(controller->PostMessage(7, 70, 1));  // a waiter's command, say

    CController::Dispose(controller);  // gives the thread up
    // A wait of 0 just looks: the stuck thread still uses the controller, so it must not have been
    // freed yet.
    EXPECT_FALSE(destroyed.Wait(0));
    // What was queued went to the discard before Dispose returned, so its
    // waiter does not hang on the stuck thread.
    const Events events = log.Events();
    EXPECT_LT(IndexOf(events, {"discard", 7, 70}), events.size());
    const size_t seen = events.size();

    gate.Open();
    // Also protects the test itself: the log, client and gate are locals, and the thread must be
    // finished with them before they go out of scope.
    ASSERT_TRUE(destroyed.Wait(10000));
    // The frame returns once the gate opens, but no further message, idle or discard may follow
    // it.
    EXPECT_EQ(log.Events().size(), seen);  // nothing more reached the client
}

TEST(Controller, RegistrationsOfKindsOneAndTwo)
{
    ControllerPtr controller(new CController);
    // The -1 shows that a refused registration leaves its output untouched.
    int32_t first = 0, second = 0, third = 0, unused = -1;
    EXPECT_FALSE(controller->AddRegistration(3, 0, 0, unused));
    EXPECT_EQ(unused, -1);
    ASSERT_TRUE(controller->AddRegistration(1, 10, 11, first));
    ASSERT_TRUE(controller->AddRegistration(1, 20, 21, second));
    ASSERT_TRUE(controller->AddRegistration(2, 30, 31, third));
    // The ids run on across the kinds: the first record of kind 2 gets 3, not 1.
    EXPECT_EQ(std::vector<int32_t>({first, second, third}), std::vector<int32_t>({1, 2, 3}));

    // Removing one record drops its kind's whole list.
    controller->RemoveRegistration(second);
    // The first record is gone as well, though just the second was named; kind 2 keeps its own.
    EXPECT_EQ(controller->GetRegistrationCount(1), 0u);
    EXPECT_EQ(controller->GetRegistrationCount(2), 1u);
    // An id that was not given out changes nothing.
    controller->RemoveRegistration(99);
    EXPECT_EQ(controller->GetRegistrationCount(2), 1u);
}

}  // namespace

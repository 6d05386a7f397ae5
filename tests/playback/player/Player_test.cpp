#include "playback/player/Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "StalledRead.h"
#include "WaitUntil.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/Profiler.h"
#include "foundation/threads/ThreadWatch.h"
#include "media/sound/PlayerInstanceTable.h"
#include "playback/PlaybackDoubles.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/player/PlayerFactory.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

using Values = std::vector<int64_t>;

std::vector<std::string> HostCalls(const CCallLog& log)
{
    std::vector<std::string> names;
    for (const CCall& call : log.Calls())
        if (call.name.rfind("context", 0) != 0 && call.name != "factory")
            names.push_back(call.name);
    return names;
}

// A created player with a current recording presentation.
struct CPlayerWithPresentation {
    CCallLog log;
    CRecordingHost host{log};
    CPlayer player{RecordingServices(log, host)};
    CRecordingPresentation* presentation = nullptr;

    CPlayerWithPresentation()
    {
        EXPECT_TRUE(player.OnCreate(0, nullptr, nullptr));
        presentation = new CRecordingPresentation(log);
        EXPECT_EQ(player.GetPresentationManager().RegisterPresentation(presentation), 0);
        player.SetActivePresentation(presentation->GetId());
        EXPECT_TRUE(log.WaitForCall("Notify", {IPlayerHost::kNotifyPresentationActivated, presentation->GetId()}));
    }
    uint32_t ControlThread() const { return player.GetControllerStartResult(); }
};

TEST(Player, OnCreateStartsPausedWithTheRenderContextMadeOnTheControlThread)
{
    CCallLog log;
    CRecordingHost host(log);
    auto player = std::make_unique<CPlayer>(RecordingServices(log, host));
    ASSERT_TRUE(player->OnCreate(0, nullptr, nullptr));

    EXPECT_EQ(HostCalls(log), (std::vector<std::string>{"SetStatus", "OnLoadStatus", "Notify"}));
    EXPECT_EQ(log.Named("SetStatus")[0].values, Values({1}));
    EXPECT_EQ(log.Named("OnLoadStatus")[0].values, Values({1, 0, 0}));
    EXPECT_EQ(log.Named("Notify")[0].values, Values({IPlayerHost::kNotifyCreated, 0}));

    const uint32_t controlThread = player->GetControllerStartResult();
    ASSERT_NE(controlThread, 0u);
    ASSERT_EQ(log.Named("context 2 made").size(), 1u);  // the automatic kind became OpenGL
    EXPECT_EQ(log.Named("context 2 made")[0].thread, controlThread);
    EXPECT_NE(controlThread, CurrentThread());
    EXPECT_EQ(player->GetRendererKind(), CRendererInfo::kOpenGL);
    EXPECT_EQ(player->GetPlayState(), CPlayer::kNotPlaying);
    EXPECT_EQ(FindPlayerSoundSystem(player->GetPlayerId()), player->GetSoundSystem());

    EXPECT_FALSE(player->OnCreate(0, nullptr, nullptr));
    EXPECT_EQ(log.Named("factory").size(), 1u);

    player->Play();
    EXPECT_TRUE(log.WaitForCall("Notify", {IPlayerHost::kNotifyFrame, 0}));
    EXPECT_EQ(player->GetPlayState(), CPlayer::kPlaying);
    // The host hears of each change of the play state, once, from the control thread.
    ASSERT_TRUE(log.WaitForCall("SetStatus", {IPlayerHost::kStatusResumed}));
    player->DoPause();
    player->DoPause();
    ASSERT_TRUE(log.WaitForCall("SetStatus", {IPlayerHost::kStatusPaused}));
    player->Play();
    ASSERT_TRUE(log.WaitFor("SetStatus", 4));
    const std::vector<CCall> statuses = log.Named("SetStatus");
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[1].values, Values({IPlayerHost::kStatusResumed}));
    EXPECT_EQ(statuses[2].values, Values({IPlayerHost::kStatusPaused}));
    EXPECT_EQ(statuses[3].values, Values({IPlayerHost::kStatusResumed}));
    EXPECT_EQ(statuses[2].thread, controlThread);

    // Deleting a player that was never destroyed still ends its thread first.
    const int32_t id = player->GetPlayerId();
    player.reset();
    ASSERT_EQ(log.Named("context 2 destroyed").size(), 1u);
    EXPECT_EQ(log.Named("context 2 destroyed")[0].thread, controlThread);
    EXPECT_EQ(FindPlayerSoundSystem(id), nullptr);
}

struct FallbackCase {
    const char* name;
    std::set<int32_t> failingKinds;
    std::vector<int64_t> factoryKinds;
    bool softwareOpened;
};

class PlayerFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(PlayerFallback, ADeviceFailureSwitchesOnceToTheSoftwareRasteriserKeepingTheFitByte)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host, GetParam().failingKinds));
    player.SetRendererInfo({CRendererInfo::kOpenGL, 5, 1, 0, {}});  // stored; nothing to post to yet
    player.SetRasterizerPath(CString(u"/tmp/raster"));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));

    const CPixelRect rect{0, 0, 320, 240};
    EXPECT_TRUE(player.AttachWindow(77, &rect));
    player.GetPresentationTime();  // every command before it was handled
    player.GetPresentationTime();

    std::vector<int64_t> kinds;
    for (const CCall& call : log.Named("factory"))
        kinds.push_back(call.values[0]);
    EXPECT_EQ(kinds, GetParam().factoryKinds);
    EXPECT_EQ(log.Named("factory").back().values[1], 11);  // the rasteriser path went along
    EXPECT_EQ(log.Named("context 2 Create")[0].values, Values({77, 0, 0, 320, 240}));
    const CRendererInfo expected{CRendererInfo::kSoftware, 0, 1, 1, {}};
    EXPECT_EQ(player.GetRendererInfo(), expected);

    if (GetParam().softwareOpened) {
        ASSERT_EQ(log.Named("SetRenderer").size(), 1u);
        EXPECT_EQ(log.Named("SetRenderer")[0].values, CRecordingHost::Values(expected));
        player.Destroy();
        // Fit to window: the view became the window's client size.
        EXPECT_EQ(player.GetViewRect(), (CPixelRect{0, 0, 640, 480}));
    } else {
        EXPECT_TRUE(log.Named("SetRenderer").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerFallback,
                         ::testing::Values(FallbackCase{"OpenGLFails", {2}, {2, 4}, true},
                                           FallbackCase{"SoftwareFailsToo", {2, 4}, {2, 4}, false}),
                         [](const auto& info) { return info.param.name; });

TEST(Player, OptionsSetPacingAndHandOutTheFrameRecordAndProfileText)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    CController* controller = player.GetController();

    int32_t value = 0;
    player.DoOption(CPlayer::kOptionPacing, &value);
    EXPECT_EQ(controller->GetFrameRate(), 10000);  // "no pacing" is 10000, never 0
    player.DoOption(CPlayer::kOptionIsPaced, &value);
    EXPECT_EQ(value, 0);
    value = 1;
    player.DoOption(CPlayer::kOptionPacing, &value);
    EXPECT_EQ(controller->GetFrameRate(), 30);
    player.DoOption(CPlayer::kOptionIsPaced, &value);
    EXPECT_EQ(value, 1);

    CFrameRecord* record = nullptr;
    player.DoOption(CPlayer::kOptionFrameRecord, &record);
    EXPECT_EQ(record, &player.GetFrameRecord());
    EXPECT_TRUE(player.DoOption(CPlayer::kOptionFrameRecord, nullptr));

    // The profile text is cut at the buffer's capacity, terminator included.
    CProfileCounter counter(CString(u"PlayerTest::Options::All"));
    char text[12];
    std::memset(text, 'x', sizeof text);
    player.DoOption(CPlayer::kOptionProfileText, text, 8);
    EXPECT_EQ(std::strlen(text), 7u);
    EXPECT_EQ(text[8], 'x');
    std::memset(text, 'x', sizeof text);
    player.DoOption(CPlayer::kOptionProfileText, text, 0);
    EXPECT_EQ(text[0], 'x');
}

struct ControlThreadCase {
    const char* call;
    std::function<void(CPlayer&)> action;
    Values values;
};

class PlayerOnControlThread : public ::testing::TestWithParam<ControlThreadCase> {};

TEST_P(PlayerOnControlThread, RunsWhereThePresentationsAndTheContextLive)
{
    CPlayerWithPresentation fixture;
    GetParam().action(fixture.player);
    const std::vector<CCall> calls = fixture.log.Named(GetParam().call);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, fixture.ControlThread());
    EXPECT_EQ(calls[0].values, GetParam().values);
}

int32_t Int(int32_t value)
{
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerOnControlThread,
    ::testing::Values(
        ControlThreadCase{"EvaluateScript",
                          [](CPlayer& p) {
                              int32_t length = 0;
                              EXPECT_TRUE(p.EvaluateScript(CString(u"1+1"), &length));
                              EXPECT_EQ(length, 3);
                              EXPECT_EQ(p.GetScriptResult().ToU16String(), u"1+1");
                          },
                          {3}},
        ControlThreadCase{"GetScriptResult", [](CPlayer& p) { p.GetScriptResult(); }, {}},
        ControlThreadCase{"GetCurrentTime", [](CPlayer& p) { EXPECT_EQ(p.GetPresentationTime(), 250); }, {}},
        ControlThreadCase{"SetCurrentTime", [](CPlayer& p) { EXPECT_EQ(p.SetPresentationTime(400), 250); }, {400}},
        ControlThreadCase{"GetScaleMode",
                          [](CPlayer& p) {
                              EXPECT_EQ(p.GetScaleMode(), 32);
                              p.SetScaleMode(16);  // the override answers without asking
                              EXPECT_EQ(p.GetScaleMode(), 16);
                          },
                          {}},
        ControlThreadCase{"SetSceneOption",
                          [](CPlayer& p) {
                              int32_t on = 1;
                              p.DoOption(CPlayer::kOptionSceneOption, &on);
                          },
                          {1}},
        ControlThreadCase{"SetFixedTimeStep",
                          [](CPlayer& p) {
                              int32_t step = Int(5000);
                              p.DoOption(CPlayer::kOptionFixedTimeStep, &step);
                          },
                          {1000}},
        ControlThreadCase{"context 2 ReadPixels",
                          [](CPlayer& p) {
                              char pixels[4];
                              p.ReadPixels(pixels, 1, 2, 3, 4);
                          },
                          {1, 2, 3, 4}},
        ControlThreadCase{"context 2 Flush", [](CPlayer& p) { p.FlushRenderContext(); }, {}}),
    [](const auto& info) {
        std::string name = info.param.call;
        std::erase(name, ' ');
        return name;
    });

TEST(Player, FixedTimeStepsBelowOneGiveZero)
{
    CPlayerWithPresentation fixture;
    int32_t step = -3;
    fixture.player.DoOption(CPlayer::kOptionFixedTimeStep, &step);
    EXPECT_EQ(fixture.log.Named("SetFixedTimeStep")[0].values, Values({0}));
}

// A player takes the lowest free instance slot and gives it back when it is
// destroyed, so the program can open file after file; only while every slot
// is held by a live player does a new one fail, and it says so.
TEST(Player, FreedSlotsGoToNewPlayersAndAFullTableIsReported)
{
    CCallLog log;
    CRecordingHost host(log);
    std::vector<std::unique_ptr<CPlayer>> alive;
    for (int32_t i = 0; i < 3; ++i)
        alive.push_back(std::make_unique<CPlayer>(RecordingServices(log, host)));
    const int32_t middle = alive[1]->GetPlayerId();
    alive[1].reset();
    EXPECT_EQ(GetPlayerInstanceSlot(middle - 1), nullptr);
    alive[1] = std::make_unique<CPlayer>(RecordingServices(log, host));
    EXPECT_EQ(alive[1]->GetPlayerId(), middle);

    while (GetPlayerInstanceSlot(kPlayerInstanceSlots - 1) == nullptr)
        alive.push_back(std::make_unique<CPlayer>(RecordingServices(log, host)));
    std::set<int32_t> ids;
    for (const auto& player : alive)
        ids.insert(player->GetPlayerId());
    EXPECT_EQ(ids.size(), alive.size());
    EXPECT_EQ(*ids.rbegin(), kPlayerInstanceSlots);

    CPlayer unslotted(RecordingServices(log, host));
    EXPECT_GT(unslotted.GetPlayerId(), kPlayerInstanceSlots);
    EXPECT_FALSE(unslotted.OnCreate(0, nullptr, nullptr));
    EXPECT_EQ(unslotted.GetController(), nullptr);
    EXPECT_EQ(log.Named("OnError").size(), 1u);
    EXPECT_EQ(log.Named("OnError")[0].values[0], int64_t{CPlayer::kErrorPlayer});

    // One slot freed: the next player starts with its sound system findable.
    const int32_t freed = alive[7]->GetPlayerId();
    alive[7].reset();
    CPlayer next(RecordingServices(log, host));
    EXPECT_EQ(next.GetPlayerId(), freed);
    ASSERT_TRUE(next.OnCreate(0, nullptr, nullptr));
    EXPECT_EQ(FindPlayerSoundSystem(freed), next.GetSoundSystem());
    EXPECT_EQ(GetPlayerInstanceSlot(-1), nullptr);
    EXPECT_EQ(GetPlayerInstanceSlot(kPlayerInstanceSlots), nullptr);
}

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + kGenerousWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A caller that waits for the control thread with a limit (as the player's
// end does) goes on when the limit passes; the work it left behind runs
// later without it.
TEST(Player, AWaitForTheControlThreadWithALimitEndsByItsLimit)
{
    struct CCallingPlayer : CPlayer {
        using CPlayer::CPlayer;
        using CPlayer::RunOnControlThread;
    };
    CCallLog log;
    CRecordingHost host(log);
    CCallingPlayer player(RecordingServices(log, host));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    CGate gate;
    std::thread holder([&] { player.RunOnControlThread([&] { gate.Enter(); }); });
    ASSERT_TRUE(gate.WaitUntilEntered());
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(player.RunOnControlThread([ran] { ran->store(true); }, 10));
    EXPECT_FALSE(ran->load());
    gate.Open();
    holder.join();
    EXPECT_TRUE(WaitUntil([&] { return ran->load(); }));
    // Ended while the whole player still exists: its control thread calls it.
    player.Destroy();
}

TEST(Player, AWaitingPaintWhoseCommandIsDiscardedResumesAndCopiesAreFreed)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    CController* controller = player.GetController();

    // The control thread queues STOP and a STEP that ends its batch, then
    // holds; whatever is queued behind them is never handled.
    CGate gate;
    CControlThreadCall hold;
    hold.work = [&] {
        controller->Stop();
        controller->Step();
        gate.Enter();
    };
    ASSERT_TRUE(controller->PostMessage(kCommandRunOnControlThread, reinterpret_cast<intptr_t>(&hold), 1));
    ASSERT_TRUE(gate.WaitUntilEntered());

    // Three callers wait for commands 2, 10 and 7 that will be discarded.
    struct Waiter {
        std::function<bool()> call;
        bool result = true;
        CConditional returned;
        std::thread thread;
    };
    const CPixelRect rect{0, 0, 10, 10};
    Waiter waiters[3];
    waiters[0].call = [&] { return player.Paint(true); };
    waiters[1].call = [&] { return player.WaitForController(); };
    waiters[2].call = [&] { return player.AttachWindow(5, &rect); };
    int32_t queued = 2;  // STOP and STEP
    for (Waiter& waiter : waiters) {
        waiter.thread = std::thread([&waiter] {
            waiter.result = waiter.call();
            waiter.returned.Signal();
        });
        ++queued;
        ASSERT_TRUE(WaitUntil([&] { return controller->GetQueuedCount() == queued; }));
    }
    player.SetViewRect({1, 2, 3, 4});
    player.SetViewportRect({5, 6, 7, 8});
    player.SetViewOffset(1, 1);
    EXPECT_EQ(controller->GetQueuedCount(), queued + 3);
    gate.Open();

    for (Waiter& waiter : waiters) {
        const bool resumed = waiter.returned.Wait(10000);
        EXPECT_TRUE(resumed);
        if (resumed)
            waiter.thread.join();
        else
            waiter.thread.detach();  // report instead of hanging
    }
    EXPECT_TRUE(waiters[0].result);   // Paint answers whether it posted
    EXPECT_FALSE(waiters[1].result);  // the context was never made
    EXPECT_FALSE(waiters[2].result);  // nor opened
    hold.wait.done.Wait();
    EXPECT_TRUE(WaitUntil([&] { return controller->HasEnded(); }));

    // Now a post fails at once and the caller frees its own copy.
    player.SetViewRect({1, 2, 3, 4});
    EXPECT_FALSE(player.Paint(true));
    EXPECT_FALSE(player.WaitForController());
    EXPECT_FALSE(player.AttachWindow(5, &rect));
    // Freed copies leave nothing for the leak check at exit.
}

struct ControlFailureCase {
    const char* name;
    uint32_t code;
    bool stops;
};

class PlayerControlFailure : public ::testing::TestWithParam<ControlFailureCase> {};

TEST_P(PlayerControlFailure, OnlyFatalCodesOfTheControlThreadStopThePlayer)
{
    CPlayerWithPresentation fixture;
    const uint32_t code = GetParam().code;
    fixture.presentation->onRestart = [code] { ThrowZVException(__FILE__, __LINE__, code); };
    fixture.player.RestartPresentation();
    fixture.player.GetPresentationTime();  // after the restart was handled

    const std::vector<CCall> errors = fixture.log.Named("OnError");
    if (GetParam().stops) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].values, Values({code, static_cast<int32_t>(CPlayer::kFirstFatalCode)}));
        EXPECT_EQ(fixture.player.GetPlayState(), CPlayer::kFailed);
        EXPECT_TRUE(WaitUntil([&] { return fixture.player.GetController()->HasEnded(); }));
    } else {
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(fixture.player.GetPlayState(), CPlayer::kNotPlaying);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerControlFailure,
                         ::testing::Values(ControlFailureCase{"FatalRange", 0x80042800u, true},
                                           ControlFailureCase{"OtherCode", 0x80004005u, false}),
                         [](const auto& info) { return info.param.name; });

TEST(Player, FailuresOnTheWindowThreadAreReportedAndMarkThePlayerFailed)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer withoutController(RecordingServices(log, host));
    withoutController.Step();
    EXPECT_EQ(log.Named("OnError").back().values[0], CPlayer::kErrorNoController);
    EXPECT_EQ(withoutController.GetPlayState(), CPlayer::kFailed);

    CPlayer created(RecordingServices(log, host));
    ASSERT_TRUE(created.OnCreate(0, nullptr, nullptr));
    EXPECT_FALSE(created.AttachWindow(1, nullptr));
    EXPECT_EQ(log.Named("OnError").back().values[0], CPlayer::kErrorPlayer);
    EXPECT_EQ(created.GetLastErrorCode(), CPlayer::kErrorPlayer);
}

TEST(Player, CommandsReachTheCurrentPresentationOnlyThroughAController)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer idle(RecordingServices(log, host));
    idle.SendCommand(CString(u"go"), CString(u"now"));
    EXPECT_EQ(log.Named("Notify").back().values, Values({IPlayerHost::kNotifyNoController, kEventOnCommand}));

    CPlayerWithPresentation fixture;
    CEventRecorder recorder;
    fixture.presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnCommand, &recorder);
    fixture.player.SendCommand(CString(u"go"), CString(u"now"));
    fixture.player.GetPresentationTime();
    ASSERT_EQ(recorder.m_Events.size(), 1u);
    EXPECT_EQ(GetEventInternalCommand(recorder.m_Events[0]).ToU16String(), u"go");
    EXPECT_EQ(GetEventInternalCommandParam(recorder.m_Events[0]).ToU16String(), u"now");
    fixture.presentation->GetEventRegistry()->RemoveListener(g_GlobalEventTarget, kEventOnCommand, &recorder);
}

TEST(Player, DestroyingTheCurrentPresentationLeavesNoneCurrent)
{
    CPlayerWithPresentation fixture;
    const int32_t id = fixture.presentation->GetId();
    fixture.player.DestroyPresentation(id);
    EXPECT_TRUE(fixture.log.WaitForCall("Notify", {IPlayerHost::kNotifyPresentationActivated, 0}));
    EXPECT_EQ(fixture.player.GetPresentationTime(), 0);  // nothing current to ask
    // Asked after the control thread finished the command.
    EXPECT_EQ(fixture.player.GetPresentationManager().GetPresentation(id), nullptr);
}

TEST(Player, PaintDrawsOnceWhilePausedAndNothingWhilePlaying)
{
    CPlayerWithPresentation fixture;
    EXPECT_TRUE(fixture.player.Paint(true));
    const std::vector<CCall> renders = fixture.log.Named("context 2 Render");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].thread, fixture.ControlThread());

    fixture.player.Play();
    ASSERT_TRUE(fixture.log.WaitForCall("Notify", {IPlayerHost::kNotifyFrame, 0}));
    EXPECT_FALSE(fixture.player.Paint(true));
    EXPECT_EQ(fixture.log.Named("context 2 Render").size(), 1u);
}

TEST(Player, TheLastClientModeSetByAnyPlayerDecidesTheProcessFlag)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer* first = CreatePlayer(RecordingServices(log, host));
    CPlayer* second = CreatePlayer(RecordingServices(log, host));
    ASSERT_TRUE(first && second);

    first->SetClientMode(kClientModeFlagBit | 0x20);
    EXPECT_TRUE(IsClientModeSet());
    second->SetClientMode(0x20);  // bit 0x40 clear: the flag follows the last call
    EXPECT_FALSE(IsClientModeSet());
    EXPECT_EQ(first->GetClientMode(), kClientModeFlagBit | 0x20);
    EXPECT_EQ(second->GetClientMode(), 0x20);

    DestroyPlayer(first);
    DestroyPlayer(second);
    DestroyPlayer(nullptr);
    ResetClientModeFlag();
}

}  // namespace

// The player's end while its control thread stalls for good in a read (a
// script loading a file from a share that went away): the end gives the
// thread up within the grace instead of waiting a minute for it, and once
// the read is let go the thread goes no further, into the player, its
// presentation and its render context freed or left behind by then.
TEST(Player, ItsEndGivesUpAControlThreadStalledInAReadWhichTouchesNothingOnceLetGo)
{
    struct CStallablePlayer : CPlayer {
        using CPlayer::CPlayer;
        using CPlayer::RunOnControlThread;
    };
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    CCallLog log;
    CRecordingHost host(log);
    auto player = std::make_unique<CStallablePlayer>(RecordingServices(log, host));
    ASSERT_TRUE(player->OnCreate(0, nullptr, nullptr));
    auto* presentation = new CRecordingPresentation(log);
    ASSERT_EQ(player->GetPresentationManager().RegisterPresentation(presentation), 0);
    player->SetActivePresentation(presentation->GetId());
    ASSERT_TRUE(log.WaitForCall("Notify", {IPlayerHost::kNotifyPresentationActivated, presentation->GetId()}));

    CPlayer* reached = player.get();
    player->RunOnControlThread(
        [reached, &stalled] {
            stalled.Read();
            // What a frame does once its script's read returns.
            reached->GetPresentationManager().GetActivePresentationId();
        },
        0);
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == 1; })) << "the control thread to stall in its read";

    std::atomic<bool> closed{false};
    const auto before = std::chrono::steady_clock::now();
    std::thread closer([&] {
        player.reset();
        closed = true;
    });
    const bool closedInTime = WaitUntil([&] { return closed.load(); }, std::chrono::seconds(20));
    const auto closeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    std::printf("player's end with its control thread stalled in a read: %lld ms\n", static_cast<long long>(closeMs));
    if (!closedInTime)
        stalled.Release();  // lets the join below end, whatever becomes of it
    closer.join();
    ASSERT_TRUE(closedInTime) << "the player's end within 20 s (not the minute its scripts get)";

    stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + 1; }))
        << "the control thread to park once let go";
    EXPECT_EQ(stalled.Returned(), 0);
}

// A box the control thread waits in for the user, held open until the test
// opens it or the caller's cancellation ends it (as the desktop's boxes are).
class CBoxHost : public CRecordingHost {
public:
    explicit CBoxHost(CCallLog& log, bool cancellable) : CRecordingHost(log), m_Log(log), m_Cancellable(cancellable) {}
    uint8_t Confirm(const CString&) override
    {
        const std::shared_ptr<CCancellation> caller = m_Cancellable ? CCancellation::Current() : nullptr;
        m_Log.Add("box");
        std::unique_lock hold(m_Lock);
        while (!m_Open && !(caller && caller->IsCancelled()))
            m_Changed.wait_for(hold, std::chrono::milliseconds(5));
        m_Log.Add(m_Open ? "box answered" : "box cancelled");
        return m_Open ? 1 : 0;
    }
    void Output(const CString&) override { m_Log.Add("Output"); }
    void Open()
    {
        std::lock_guard hold(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    CCallLog& m_Log;
    const bool m_Cancellable;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

struct CEndablePlayer : CPlayer {
    using CPlayer::CPlayer;
    using CPlayer::RunOnControlThread;
    using CPlayer::SetScriptsEndWait;
};

// A player whose control thread waits in a script's box ends it as its
// frame's close would, whichever comes: the player's own end (another
// presentation replaces it) or the close. The box ends cancelled and the
// thread is not given up (with the minute the end gives scripts, and the
// five seconds it gives the thread, it would be only after those). The
// frame's other work goes on when only the player ends.
TEST(Player, ItsEndOrItsFramesCloseEndsABoxItsControlThreadWaitsIn)
{
    for (const bool frameCloses : {false, true}) {
        SCOPED_TRACE(frameCloses ? "the frame closes" : "the player ends");
        auto frame = std::make_shared<CCancellation>();
        CCallLog log;
        CBoxHost host(log, true);
        std::unique_ptr<CEndablePlayer> player;
        {
            const CCancellationScope scope(frame);
            player = std::make_unique<CEndablePlayer>(RecordingServices(log, host));
            ASSERT_TRUE(player->OnCreate(0, nullptr, nullptr));
        }
        std::atomic<uint8_t> answer{2};
        CPlayer* reached = player.get();
        player->RunOnControlThread([reached, &answer] { answer = reached->Confirm(CString(u"box")); }, 0);
        ASSERT_TRUE(log.WaitFor("box"));
        if (frameCloses)
            frame->Cancel();
        player->Destroy();
        EXPECT_TRUE(log.WaitFor("box cancelled"));
        EXPECT_EQ(answer.load(), 0);
        EXPECT_FALSE(player->IsThreadGivenUp());
        EXPECT_EQ(frame->IsCancelled(), frameCloses);
    }
}

// A control thread the end had to give up (a wait nothing cancels) comes
// back once the wait ends: into a player kept for it, where neither the rest
// of its script nor its frame reaches the host or the render context again.
TEST(Player, AControlThreadGivenUpComesBackIntoAKeptPlayerAndTouchesNothingMore)
{
    CCallLog log;
    CBoxHost host(log, false);
    auto* player = new CEndablePlayer(RecordingServices(log, host));
    ASSERT_TRUE(player->OnCreate(0, nullptr, nullptr));
    auto* presentation = new CRecordingPresentation(log);
    ASSERT_EQ(player->GetPresentationManager().RegisterPresentation(presentation), 0);
    player->SetActivePresentation(presentation->GetId());
    ASSERT_TRUE(log.WaitForCall("Notify", {IPlayerHost::kNotifyPresentationActivated, presentation->GetId()}));

    std::atomic<bool> cameBack{false};
    CPlayer* reached = player;
    player->RunOnControlThread(
        [reached, &cameBack] {
            reached->Confirm(CString(u"box"));
            // What the script and its frame go on with.
            reached->Output(CString(u"after the box"));
            reached->OnControllerFrame();
            cameBack = true;
        },
        0);
    ASSERT_TRUE(log.WaitFor("box"));
    player->SetScriptsEndWait(50);
    player->GetController()->SetStopWait(50);
    DestroyPlayer(player);
    const size_t before = log.Calls().size();

    host.Open();
    ASSERT_TRUE(WaitUntil([&] { return cameBack.load(); })) << "the thread to come back from its box";
    std::vector<std::string> after;
    const std::vector<CCall> calls = log.Calls();
    for (size_t i = before; i < calls.size(); ++i)
        after.push_back(calls[i].name);
    EXPECT_EQ(after, (std::vector<std::string>{"box answered"}));
}

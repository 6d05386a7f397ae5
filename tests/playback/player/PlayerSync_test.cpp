/*
 * Checks the player variant that has no controller and so no control thread of its own: each call
 * does its work before it returns, on the thread that made it. The recording host, render context
 * and presentation write what they are asked into one shared call log, and the tests compare
 * names, values and threads in that log with what the player's getters answer. Because nothing is
 * queued, the log can be read straight after a call. A fixture brings a player to the usual
 * starting point: created, then attached to a window, then given an active presentation.
 */
#include "playback/player/PlayerSync.h"

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"
#include "playback/PlaybackDoubles.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/player/PlayerFactory.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"

namespace {

using Values = std::vector<int64_t>;

constexpr CPixelRect kView{0, 0, 320, 200};

// A created synchronous player in a window, with a current recording presentation.
struct CSyncPlayerWithPresentation {
    // Member order matters: the host and the player's services hold on to the log, so it is built
    // first and destroyed last, and calls made while the player is torn down still have somewhere
    // to go.
    CCallLog log;
    CRecordingHost host{log};
    CPlayerSync player{RecordingServices(log, host)};
    // Handed to the player's presentation manager on registration; the fixture never deletes it.
    CRecordingPresentation* presentation = nullptr;

    CSyncPlayerWithPresentation()
    {
        // EXPECT rather than ASSERT, since a constructor cannot use the fatal form, which returns
        // from the function. A failed step is recorded and the set-up goes on.
        EXPECT_TRUE(player.OnCreate(0, nullptr, nullptr));
        EXPECT_TRUE(player.AttachWindow(7, &kView));
        presentation = new CRecordingPresentation(log);
        EXPECT_EQ(player.GetPresentationManager().RegisterPresentation(presentation), 0);
        // Handled before the call returns: nothing to wait for.
        player.SetActivePresentation(presentation->GetId());
        EXPECT_EQ(log.Named("Notify").back().values,
                  Values({IPlayerHost::kNotifyPresentationActivated, presentation->GetId()}));
    }
    size_t Count(const std::string& name) const { return log.Named(name).size(); }
    // Other notifications share the name "Notify", so frames are told apart by their values;
    // Count("Notify") would also include the activation.
    size_t Frames() const
    {
        size_t frames = 0;
        for (const CCall& call : log.Named("Notify"))
            frames += call.values == Values({IPlayerHost::kNotifyFrame, 0}) ? 1 : 0;
        return frames;
    }
};

TEST(PlayerSync, EverythingRunsOnTheCallersThreadAndFramesOnlyWhenStepped)
{
    CSyncPlayerWithPresentation fixture;
    CPlayerSync& player = fixture.player;
    EXPECT_EQ(player.GetController(), nullptr);
    EXPECT_EQ(player.GetCreatingThread(), CurrentThread());
    for (const CCall& call : fixture.log.Calls())
        EXPECT_EQ(call.thread, CurrentThread()) << call.name;
    // The window handle 7 comes first, then the four numbers of kView.
    EXPECT_EQ(fixture.log.Named("context 2 Create").at(0).values, Values({7, 0, 0, 320, 200}));

    // Play is accepted, yet the state stays kNotPlaying and no frame follows: with no thread to
    // run frames, the caller has to step.
    EXPECT_TRUE(player.Play());
    EXPECT_EQ(player.GetPlayState(), CPlayer::kNotPlaying);
    EXPECT_EQ(fixture.Frames(), 0u);
    EXPECT_EQ(fixture.Count("context 2 Render"), 0u);
    player.Step();
    EXPECT_EQ(fixture.Frames(), 1u);
    player.Step();
    EXPECT_EQ(fixture.Frames(), 2u);

    // No controller to skip a paint for.
    EXPECT_TRUE(player.Paint(false));
    EXPECT_TRUE(player.Paint(true));
    // The total covers both steps and both paints, so a step that rendered in addition to the
    // paints would fail here.
    EXPECT_EQ(fixture.Count("context 2 Render"), 2u);
    EXPECT_EQ(player.GetPresentationTime(), 250);
    EXPECT_EQ(fixture.log.Named("GetCurrentTime").back().thread, CurrentThread());

    // Starts at -1 so that the 0 below must have been written by DoOption.
    int32_t paced = -1;
    player.DoOption(CPlayer::kOptionIsPaced, &paced);
    EXPECT_EQ(paced, 0);
}

TEST(PlayerSync, CommandsTakeEffectBeforeTheyReturn)
{
    CSyncPlayerWithPresentation fixture;
    CPlayerSync& player = fixture.player;

    player.SetViewRect({0, 0, 100, 50});
    EXPECT_EQ(player.GetViewRect(), (CPixelRect{0, 0, 100, 50}));

    player.SetRendererInfo({CRendererInfo::kSoftware, 0, 0, 0, {}});
    // The logged name carries the renderer kind, so a first "context 4" shows that the software
    // context took over from the "context 2" made at creation.
    EXPECT_EQ(fixture.Count("context 4 made"), 1u);
    EXPECT_EQ(fixture.log.Named("SetRenderer").back().values, Values({CRendererInfo::kSoftware, 0, 0, 0}));

    // Fit to window takes the context's surface (640 x 480).
    player.SetFitToWindow(true);
    // Turning the fit on makes the context anew, 1 to 2, and the view goes from 100 x 50 to the
    // new surface's size.
    EXPECT_EQ(fixture.Count("context 4 made"), 2u);
    EXPECT_EQ(player.GetViewRect(), (CPixelRect{0, 0, 640, 480}));

    player.RestartPresentation();
    EXPECT_EQ(fixture.Count("Restart"), 1u);

    // Copied first, because the presentation must not be touched once it has been destroyed.
    const int32_t id = fixture.presentation->GetId();
    player.DestroyPresentation(id);
    EXPECT_EQ(player.GetPresentationManager().GetPresentation(id), nullptr);
    EXPECT_EQ(player.GetCurrentPresentation(), nullptr);

    player.DestroyRenderContext();
    EXPECT_EQ(player.GetRenderContext(), nullptr);
}

TEST(PlayerSync, FailuresRaiseToTheCallerWhereTheyHappenAtOnce)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayerSync player(RecordingServices(log, host));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    // The null rectangle raises to the caller, and the play state stays kNotPlaying: a bad
    // argument does not mark the player failed.
    EXPECT_EQ(ThrownCode([&] { player.AttachWindow(1, nullptr); }), 0x800438a4u);
    EXPECT_EQ(player.GetPlayState(), CPlayer::kNotPlaying);

    // No render context can be made: creation still answers true, the
    // failure reaches the host, and asking again raises.
    CPlayerServiceBundle services;
    services.host = &host;
    // An empty pointer is how the factory says that no context could be made.
    services.renderContextFactory = [](CRendererInfo&, const CString&) { return std::unique_ptr<CRenderContext>(); };
    CPlayerSync contextless(services);
    EXPECT_TRUE(contextless.OnCreate(0, nullptr, nullptr));
    EXPECT_EQ(log.Named("OnError").back().values.at(0), CPlayer::kErrorPlayer);
    EXPECT_EQ(contextless.GetPlayState(), CPlayer::kFailed);
    EXPECT_EQ(ThrownCode([&] { contextless.WaitForController(); }), CPlayer::kErrorPlayer);
    // The rectangle is valid this time, so the error comes from the missing context and its code
    // differs from the one for a null rectangle.
    EXPECT_EQ(ThrownCode([&] { contextless.AttachWindow(1, &kView); }), CPlayer::kErrorPlayer);
}

TEST(PlayerSync, InputBecomesAnEventForTheHostAndAFilterFailureIsReported)
{
    CSyncPlayerWithPresentation fixture;
    const CMouseMessage press(IInputMessage::kLeftDown, 3, 4);
    EXPECT_FALSE(fixture.player.FilterInput(&press));  // never consumed
    EXPECT_EQ(fixture.log.Named("Notify").back().values, Values({IPlayerHost::kNotifyNoController, kEventOnMouseDown}));
    EXPECT_TRUE(fixture.log.Named("OnError").empty());

    // The failure does not reach the caller as an exception: the call answers true and the code
    // goes to OnError. The log keeps 64-bit values, so the code compares as a positive number.
    EXPECT_TRUE(fixture.player.FilterInput(nullptr));
    ASSERT_EQ(fixture.log.Named("OnError").size(), 1u);
    EXPECT_EQ(fixture.log.Named("OnError")[0].values.at(0), int64_t{0x800438a4});
}

TEST(PlayerSync, EventsForPresentationsReachOnlyTheHost)
{
    CSyncPlayerWithPresentation fixture;
    CEventRecorder recorder;
    CEventController* registry = fixture.presentation->GetEventRegistry();
    registry->AddListener(g_GlobalEventTarget, kEventOnKeyDown, &recorder);
    registry->AddListener(g_GlobalEventTarget, kEventOnCommand, &recorder);

    EXPECT_FALSE(fixture.player.PostEvent(CEvent(g_GlobalEventTarget, kEventOnKeyDown), 0));
    EXPECT_EQ(fixture.log.Named("Notify").back().values, Values({IPlayerHost::kNotifyNoController, 21}));
    fixture.player.SendCommand(CString(u"go"), CString(u"now"));
    EXPECT_EQ(fixture.log.Named("Notify").back().values, Values({IPlayerHost::kNotifyNoController, kEventOnCommand}));
    // Gives an event that had been queued after all the chance to arrive before the recorder is
    // checked.
    fixture.player.Step();
    EXPECT_TRUE(recorder.m_Events.empty());

    // The recorder is declared after the fixture and dies first, so the registry must let go of
    // its address here.
    registry->RemoveListener(g_GlobalEventTarget, kEventOnKeyDown, &recorder);
    registry->RemoveListener(g_GlobalEventTarget, kEventOnCommand, &recorder);
}

TEST(PlayerSync, LiveCountsFollowThePlayer)
{
    // The counts are process-wide, so the test compares against a baseline. One synchronous player
    // raises both, as it is also a CPlayer.
    const uint32_t syncBefore = g_ClassInfo_CPlayerSync.GetLiveCount();
    const uint32_t playersBefore = g_ClassInfo_CPlayer.GetLiveCount();
    CCallLog log;
    CRecordingHost host(log);
    CPlayer* player = CreatePlayerSync(RecordingServices(log, host));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(g_ClassInfo_CPlayerSync.GetLiveCount(), syncBefore + 1);
    EXPECT_EQ(g_ClassInfo_CPlayer.GetLiveCount(), playersBefore + 1);
    ASSERT_TRUE(player->OnCreate(0, nullptr, nullptr));
    DestroyPlayerSync(player);
    EXPECT_EQ(g_ClassInfo_CPlayerSync.GetLiveCount(), syncBefore);
    EXPECT_EQ(g_ClassInfo_CPlayer.GetLiveCount(), playersBefore);
    // Torn down on the caller's thread: the context went with the player.
    EXPECT_EQ(log.Named("context 2 destroyed").size(), 1u);
    // Null is accepted and does nothing that needs a player.
    DestroyPlayerSync(nullptr);
}

}  // namespace

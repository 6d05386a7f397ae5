/*
 * Drives CVideoDirectShow through a scripted graph that logs its calls as strings, so that a test
 * can compare the exact sequence the player sends. One script stands behind the factory and the
 * graphs made from it: a test sets its fields to choose how the graph behaves, posts events into
 * it, and reads the log back. What the player reports goes to a recording listener and sink, which
 * count it. The order is CreateGraph, then Load, then control calls; a failed load or an unload
 * drops the graph, and CreateGraph must come again before the next load.
 */
#include "media/video/VideoDirectShow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/RecordingLog.h"
#include "foundation/ThrownCode.h"
#include "media/video/ScriptedVideoGraph.h"
#include "media/video/VideoTestSupport.h"
#include "properties/containers/ClientMode.h"

namespace {

using Calls = std::vector<std::string>;

// The listener, sink and factory are handed to the player as plain pointers. As fixture members
// they outlive any player a test body makes, which a new test must keep so.
class VideoDirectShowTest : public testing::Test {
protected:
    // The client mode flag lives outside the player and the fixture. It is reset on both sides of
    // a test so that a muted test leaves no silent players behind, and no earlier setting reaches
    // this one.
    VideoDirectShowTest() { ResetClientModeFlag(); }
    ~VideoDirectShowTest() override { ResetClientModeFlag(); }

    // A player with a graph made, loaded from source; the calls logged so far are cleared.
    std::unique_ptr<CVideoDirectShow> Loaded(const char16_t* source = u"/media/clip.avi")
    {
        auto made = std::make_unique<CVideoDirectShow>(&listener, &sink, &factory);
        made->CreateGraph();
        // EXPECT and not ASSERT: the gtest ASSERT macros return without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(made->Load(source));
        script->ClearCalls();
        return made;
    }

    // Must be declared before the factory, since members are initialised in the order of
    // declaration and the factory takes this pointer.
    std::shared_ptr<CVideoGraphScript> script = std::make_shared<CVideoGraphScript>();
    CScriptedVideoGraphFactory factory{script};
    CRecordingVideoListener listener;
    CRecordingFrameSink sink;
};

TEST_F(VideoDirectShowTest, NeedsListenerSinkAndBackend)
{
    // One argument at a time is null while the other two are valid, so each check is proved by
    // itself; all three throw the same code.
    EXPECT_EQ(ThrownCode([&] { CVideoDirectShow p(nullptr, &sink, &factory); }), 0x800455F0u);
    EXPECT_EQ(ThrownCode([&] { CVideoDirectShow p(&listener, nullptr, &factory); }), 0x800455F0u);
    EXPECT_EQ(ThrownCode([&] { CVideoDirectShow p(&listener, &sink, nullptr); }), 0x800455F0u);
}

TEST_F(VideoDirectShowTest, LoadBuildsCuesSizesAndActivates)
{
    CVideoDirectShow player(&listener, &sink, &factory);
    player.CreateGraph();
    EXPECT_TRUE(player.Load(u"/media/clip.avi"));
    // The renderer goes in before the file is rendered. The position is set before the pause, so
    // the frame cued is the one at the start time, here 0. Volume 0 is full level, in hundredths
    // of a decibel below it.
    EXPECT_EQ(script->GetCalls(), (Calls{"AddRenderer TEXTURERENDERER", "RenderFile /media/clip.avi", "SetPositions 0",
                                         "Pause", "SetVolume 0"}));
    EXPECT_TRUE(player.IsLoaded());
    EXPECT_FALSE(player.HasFailed());
    EXPECT_EQ(listener.GetLoaded(), 1);
    EXPECT_EQ(sink.GetWidth(), 320);
    EXPECT_EQ(sink.GetHeight(), 240);
    EXPECT_EQ(player.GetWidth(), 320);
    EXPECT_EQ(player.GetHeight(), 240);
    // Durations are in 100-ns units, so the scripted ten seconds come back as 100000000.
    EXPECT_EQ(player.GetDuration(), 10 * kVideoUnitsPerSecond);
    // The frame cued at the start time shows as the load ends; frames after it too.
    EXPECT_EQ(sink.GetFrames(), 1);
    player.Seek(1.0f);
    EXPECT_EQ(sink.GetFrames(), 2);
}

TEST_F(VideoDirectShowTest, FileAddressesRenderTheirLocalPathOtherSourcesAsWritten)
{
    struct Case {
        const char16_t* source;
        const char* rendered;
    };
    // The scheme is matched in any letter case, and percent escapes are decoded for file
    // addresses: a%20b.avi is rendered as "a b.avi". An http address goes to the graph untouched.
    const Case cases[] = {
        {u"file:///media/a%20b.avi", "RenderFile /media/a b.avi"},
        {u"FILE:///media/c.mpg", "RenderFile /media/c.mpg"},
        {u"http://example.com/v.wmv", "RenderFile http://example.com/v.wmv"},
        {u"CAM", "RenderFile CAM"},  // only "cam" itself is the camera
    };
    for (const Case& c : cases) {
        script->ClearCalls();
        CVideoDirectShow player(&listener, &sink, &factory);
        player.CreateGraph();
        // The result of the load is left unchecked; the case is about the name that reaches the
        // graph.
        player.Load(c.source);
        EXPECT_EQ(script->LastCall("RenderFile"), c.rendered);
        // The camera name is compared with its case, so "CAM" is rendered like a file name and
        // must not open a capture device.
        EXPECT_FALSE(script->WasCalled("AddCaptureDevice CAPTURE"));
    }
}

TEST_F(VideoDirectShowTest, FailedLoadsDropTheGraphAndTellTheListener)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*prepare)(CVideoGraphScript&);
        int32_t result;
    };
    // A failing render passes its own code through, while a refused renderer is reported as
    // kErrorVideoPlayer whatever the graph answered. A render that succeeds but yields no picture
    // still fails the load, and so does a 9000 by 9000 frame, which is 81 million pixels.
    const Case cases[] = {
        {"sound without a picture", [](CVideoGraphScript& s) { s.hasPicture = false; }, kVideoFail},
        {"a render that fails", [](CVideoGraphScript& s) { s.renderResult = kVideoInvalidArgument; },
         kVideoInvalidArgument},
        {"a renderer the graph refuses", [](CVideoGraphScript& s) { s.addRendererResult = kVideoFail; },
         static_cast<int32_t>(kErrorVideoPlayer)},
        {"a frame past the image cap", [](CVideoGraphScript& s) { s.mediaType = CVideoMediaType::RGB32(9000, 9000); },
         kVideoFail},
    };
    for (const Case& c : cases) {
        // Each case gets its own script, backend and listener. The settings of one case would
        // otherwise carry over to the next, and the counts of 1 and 0 below would add up across
        // cases.
        auto fresh = std::make_shared<CVideoGraphScript>();
        c.prepare(*fresh);
        CScriptedVideoGraphFactory backend(fresh);
        CRecordingVideoListener heard;
        CVideoDirectShow player(&heard, &sink, &backend);
        player.CreateGraph();
        EXPECT_FALSE(player.Load(u"/media/song.avi")) << c.what;
        EXPECT_EQ(player.GetLastLoadResult(), c.result) << c.what;
        EXPECT_TRUE(player.HasFailed()) << c.what;
        EXPECT_FALSE(player.IsLoaded()) << c.what;
        EXPECT_FALSE(player.HasGraph()) << c.what;
        // HasGraph shows that the player let go of the graph; this count shows that the graph was
        // really destroyed and is not held elsewhere.
        EXPECT_EQ(fresh->GetGraphsAlive(), 0) << c.what;
        EXPECT_EQ(heard.GetFailed(), 1) << c.what;
        EXPECT_EQ(heard.GetLoaded(), 0) << c.what;
        // The listener is given the source as it was asked for, not the reason; the reason is in
        // GetLastLoadResult.
        EXPECT_EQ(heard.GetMessage(), CString(u"/media/song.avi")) << c.what;
    }
}

TEST_F(VideoDirectShowTest, CamWithoutADeviceFailsLogsAndNotifies)
{
    // Must exist before the load, since it can record just what is logged during its lifetime.
    CScopedRecordingLog log;
    CVideoDirectShow player(&listener, &sink, &factory);
    player.CreateGraph();
    EXPECT_FALSE(player.Load(u"cam"));
    // The capture device is tried first, so no renderer is added when none opens. The last two
    // calls are the teardown of the graph.
    EXPECT_EQ(script->GetCalls(), (Calls{"AddCaptureDevice CAPTURE", "Abort", "RemoveAllFilters"}));
    EXPECT_EQ(listener.GetFailed(), 1);
    EXPECT_EQ(listener.GetMessage(), CString(u"cam"));
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text, u"CVideoDirectShow::Load ( cam ): no capture device opens");
    EXPECT_EQ(log.GetEntries()[0].category, 8u);
    EXPECT_EQ(log.GetEntries()[0].level, 1);
}

TEST_F(VideoDirectShowTest, CamWithADevicePlaysIt)
{
    script->hasCaptureDevice = true;
    // Without any seeking capability the graph behaves as a live source: it has no length and no
    // position to set.
    script->capabilities = 0;
    CVideoDirectShow player(&listener, &sink, &factory);
    player.CreateGraph();
    EXPECT_TRUE(player.Load(u"cam"));
    // Unlike a file load there is no SetPositions before the pause, and the length below stays 0.
    EXPECT_EQ(script->GetCalls(), (Calls{"AddCaptureDevice CAPTURE", "AddRenderer TEXTURERENDERER",
                                         "RenderCaptureDevice", "Pause", "SetVolume 0"}));
    EXPECT_EQ(player.GetDuration(), 0);
    EXPECT_EQ(listener.GetLoaded(), 1);
}

TEST_F(VideoDirectShowTest, ALoadWithoutAGraphIsAFailureNotALoad)
{
    factory.SetRefuse(true);
    CVideoDirectShow player(&listener, &sink, &factory);
    // The throw leaves the player constructed, so it can still be asked to load.
    EXPECT_EQ(ThrownFailure([&] { player.CreateGraph(); }), "0x800455F0: the video backend made no graph");
    // Without a graph the load returns false and tells the listener; it must not throw, as nothing
    // here would catch it.
    EXPECT_FALSE(player.Load(u"/media/clip.avi"));
    EXPECT_EQ(listener.GetFailed(), 1);
    EXPECT_EQ(listener.GetLoaded(), 0);
}

TEST_F(VideoDirectShowTest, AFailedLoadDoesNotMarkTheNextOne)
{
    script->hasCaptureDevice = true;
    CVideoDirectShow player(&listener, &sink, &factory);
    player.CreateGraph();
    EXPECT_FALSE(player.Load(u""));
    // The failed load dropped its graph, so a second one has to be made before loading again.
    player.CreateGraph();
    EXPECT_TRUE(player.Load(u"cam"));
    // The failure mark belongs to the last load. If it stayed set, a player that recovered would
    // go on reporting a failure.
    EXPECT_FALSE(player.HasFailed());
    EXPECT_EQ(listener.GetLoaded(), 1);
}

TEST_F(VideoDirectShowTest, VolumeAndBalanceInHundredthsOfADecibel)
{
    struct Case {
        float percent;
        int32_t volume;
    };
    // The volume is (percent - 100) * 100: 75.5 gives -24.5 * 100 = -2450, and 33.337 gives
    // -6666.3, which is cut to -6666.
    const Case volumes[] = {{100.0f, 0}, {50.0f, -5000}, {0.0f, -10000}, {75.5f, -2450}, {33.337f, -6666}};
    auto player = Loaded();
    for (const Case& c : volumes) {
        player->SetVolume(c.percent);
        EXPECT_EQ(player->GetVolume(), c.volume) << c.percent;
        EXPECT_EQ(script->LastCall("SetVolume"), "SetVolume " + std::to_string(c.volume)) << c.percent;
    }
    struct BalanceCase {
        float value;
        int32_t balance;
    };
    // Balance is the value times 100, held within 10000 either way: 250 would be 25000 and becomes
    // 10000. 12.345 gives 1234.5, and the half is dropped, not rounded up.
    const BalanceCase balances[] = {{100.0f, 10000}, {250.0f, 10000}, {-100.0f, -10000}, {12.345f, 1234}};
    for (const BalanceCase& c : balances) {
        player->SetBalance(c.value);
        EXPECT_EQ(player->GetBalance(), c.balance) << c.value;
        EXPECT_EQ(script->LastCall("SetBalance"), "SetBalance " + std::to_string(c.balance)) << c.value;
    }
}

TEST_F(VideoDirectShowTest, MutedPlayersLoadSilentAndKeepLaterVolumesToThemselves)
{
    // Set before the player is made, because the player is expected to be muted from its
    // construction on.
    SetClientModeFlag(0x40);
    CVideoDirectShow player(&listener, &sink, &factory);
    EXPECT_TRUE(player.IsMuted());
    player.SetVolume(80.0f);
    player.CreateGraph();
    EXPECT_TRUE(player.Load(u"/media/clip.avi"));
    // The 80 percent set earlier would have been -2000; a muted load sends full silence in its
    // place.
    EXPECT_EQ(script->LastCall("SetVolume"), "SetVolume -10000");
    script->ClearCalls();
    player.SetVolume(50.0f);
    // The player remembers the new volume although the graph is not told, so the getter and the
    // graph disagree while muted.
    EXPECT_EQ(player.GetVolume(), -5000);
    // An empty string means that no such call was logged since the log was cleared.
    EXPECT_EQ(script->LastCall("SetVolume"), "");
    player.SetBalance(100.0f);  // balance still goes through
    EXPECT_EQ(script->LastCall("SetBalance"), "SetBalance 10000");
}

TEST_F(VideoDirectShowTest, SeekWrapsIntoTheLengthAfterTheStartTime)
{
    struct Case {
        const char* what;
        bool loop;
        bool knownDuration;
        float seconds;
        int64_t position;  // 100-ns units
    };
    // The start time is 2 s and the length 10 s. Looping, a seek to 11 wraps within the 8 s after
    // the start: 11 mod 8 is 3, plus 2 makes 5 s, or 50000000. Without a loop 2 + 11 = 13 s is
    // held to the end at 10 s, and -5 + 2 = -3 s to 0, which lies before the start time. With no
    // known length there is nothing to wrap or hold to, so 13 s goes through.
    const Case cases[] = {
        {"inside, looping", true, true, 1.5f, 35000000},
        {"past the end, looping", true, true, 11.0f, 50000000},
        {"past the end", false, true, 11.0f, 100000000},
        {"before the start", false, true, -5.0f, 0},
        {"unknown length, looping", true, false, 11.0f, 130000000},
        {"unknown length", false, false, 11.0f, 130000000},
    };
    for (const Case& c : cases) {
        auto fresh = std::make_shared<CVideoGraphScript>();
        // Just the one capability bit is cleared, so the graph can still be positioned and the
        // seek still reaches it.
        if (!c.knownDuration)
            fresh->capabilities &= ~kSeekCanGetDuration;
        CScriptedVideoGraphFactory backend(fresh);
        CVideoDirectShow player(&listener, &sink, &backend);
        player.SetStartTime(2.0f);
        player.SetLoop(c.loop);
        player.CreateGraph();
        ASSERT_TRUE(player.Load(u"/media/clip.avi"));
        fresh->ClearCalls();
        player.Seek(c.seconds);
        // The calls are the same three in each case; the position alone changes.
        EXPECT_EQ(fresh->GetCalls(), (Calls{"Run", "SetPositions " + std::to_string(c.position), "Pause"})) << c.what;
    }
}

TEST_F(VideoDirectShowTest, SeekWaitsForTheFrameAtTheNewPosition)
{
    auto player = Loaded();
    player->Play();
    // Taken after Play, so that a frame shown by starting does not count towards the seek.
    const int32_t before = sink.GetFrames();
    player->Seek(3.0f);
    // Run, then the cue at the new position: one frame each time it pauses there.
    EXPECT_EQ(sink.GetFrames(), before + 1);
}

TEST_F(VideoDirectShowTest, FirstUpdateStartsAtTheStartTimeAndAutoPlays)
{
    auto player = Loaded();
    // Set after the load, which has already cued position 0. The first update has to move to 2.5 s
    // itself before it runs the graph.
    player->SetStartTime(2.5f);
    player->SetAutoPlay(true);
    player->Update();
    EXPECT_EQ(script->GetCalls(), (Calls{"SetPositions 25000000", "Run"}));
    EXPECT_TRUE(player->IsPlaying());
    script->ClearCalls();
    player->Update();  // nothing ended: nothing happens
    EXPECT_EQ(script->GetCalls(), Calls{});
}

// A play after the end without a loop starts again from the start time,
// as a seek or a stop would have made it.
TEST_F(VideoDirectShowTest, UpdateAfterTheEndRestartsWhenLoopingAndAPlayReplays)
{
    struct Case {
        bool loop;
        Calls calls;
        bool playing;
        Calls playAfter;
    };
    // With a loop the update itself goes back to 2 s and runs, so a later play has nothing to
    // rewind. Without one the update sends nothing, and the first play does the rewinding.
    const Case cases[] = {
        {true, {"SetPositions 20000000", "Run"}, true, {"Run"}},
        {false, {}, false, {"SetPositions 20000000", "Run"}},
    };
    for (const Case& c : cases) {
        auto player = Loaded();
        player->SetStartTime(2.0f);
        player->SetLoop(c.loop);
        player->SetAutoPlay(true);
        // Uses up the first-update positioning and start, so that the next update answers to the
        // end of the media alone.
        player->Update();
        script->ClearCalls();
        // The listener is shared by both cases, so the count is compared with its value before
        // this one.
        const int32_t endedBefore = listener.GetEnded();
        // The event waits in the queue until an update takes it; posting alone changes nothing in
        // the player.
        script->events.Post(kVideoEventComplete);
        player->Update();
        EXPECT_EQ(listener.GetEnded(), endedBefore + 1);
        EXPECT_EQ(script->GetCalls(), c.calls) << c.loop;
        EXPECT_EQ(player->IsPlaying(), c.playing) << c.loop;
        script->ClearCalls();
        player->Play();
        player->Play();  // once playing again, a play only runs
        // For the case without a loop this makes SetPositions, Run, Run: the rewind happens once,
        // and the second play is a bare Run.
        Calls twice = c.playAfter;
        twice.push_back("Run");
        EXPECT_EQ(script->GetCalls(), twice) << c.loop;
    }
}

// A stream that stopped short (a transfer broken off) is no end: the
// listener hears the failure once, the log says why as it happens, nothing
// loops, and a play tries again from the start time.
TEST_F(VideoDirectShowTest, AStreamThatFailsIsReportedOnceAsAFailureAndAPlayTriesAgain)
{
    CScopedRecordingLog log;
    auto player = Loaded(u"http://media.test/clip.mp4");
    player->SetStartTime(2.0f);
    // Looping and auto-play are both on, to show that neither restarts a stream that failed.
    player->SetLoop(true);
    player->SetAutoPlay(true);
    player->Update();
    script->ClearCalls();
    // The text has to be in place before the event is posted, since the player picks it up when it
    // handles the event.
    script->streamFailure = "the transfer broke off";
    script->events.Post(kVideoEventErrorAbort);
    player->Update();
    // The second update would report the failure again if the player did not remember it; the
    // counts below allow one report and one log entry.
    player->Update();
    EXPECT_EQ(listener.GetStreamFailed(), 1);
    EXPECT_EQ(listener.GetEnded(), 0);
    EXPECT_EQ(listener.GetMessage(), CString(u"the transfer broke off"));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(script->GetCalls(), Calls{});
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text,
              u"CVideoDirectShow::Update ( http://media.test/clip.mp4 ): the transfer broke off");
    player->Play();
    // The play starts over from the 2 s start time, not from the place where the stream broke off.
    EXPECT_EQ(script->GetCalls(), (Calls{"SetPositions 20000000", "Run"}));
}

// A header that reads is not yet a load: a stream that fails before its
// first picture (a range refused, pictures that do not decode) fails it.
TEST_F(VideoDirectShowTest, AStreamThatFailsBeforeItsFirstPictureFailsTheLoad)
{
    CScopedRecordingLog log;
    // Set before the load, so that the graph already holds a failure when the player waits for its
    // first picture.
    script->streamFailure = "the address could not be read: a part that was not asked for";
    CVideoDirectShow player(&listener, &sink, &factory);
    player.CreateGraph();
    EXPECT_FALSE(player.Load(u"http://media.test/clip.mp4"));
    EXPECT_TRUE(player.HasFailed());
    EXPECT_FALSE(player.IsLoaded());
    EXPECT_EQ(listener.GetLoaded(), 0);
    EXPECT_EQ(listener.GetFailed(), 1);
    // A failed load also has the sink reset its frame size, once.
    EXPECT_EQ(sink.GetResets(), 1);
    EXPECT_FALSE(player.HasGraph());
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text,
              u"CVideoDirectShow::Load ( http://media.test/clip.mp4 ): the address could "
              u"not be read: a part that was not asked for");
}

TEST_F(VideoDirectShowTest, ControlCallsReachTheGraph)
{
    auto player = Loaded();
    player->SetStartTime(1.0f);
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    player->Pause();
    EXPECT_FALSE(player->IsPlaying());
    player->Stop();
    player->SetPosition(4.25f);
    player->SetRate(2.0f);
    // Stop accounts for two calls: it stops the graph and cues the 1 s start time again.
    // SetPosition is absolute, so 4.25 s becomes 42500000 without the start time added, unlike
    // Seek.
    EXPECT_EQ(script->GetCalls(),
              (Calls{"Run", "Pause", "Stop", "SetPositions 10000000", "SetPositions 42500000", "SetRate 2.000000"}));
}

TEST_F(VideoDirectShowTest, SuspendPausesAndResumeRunsOnlyWhatRan)
{
    auto player = Loaded();
    player->Play();
    player->Suspend();
    player->Suspend();  // once only
    // A first update that was let through would log a SetPositions here, and the expected list has
    // none.
    player->Update();   // suspended before the first update: not started
    player->Resume();
    player->Resume();
    // Two suspends give one Pause and two resumes one Run, so the calls do not nest: a single
    // resume undoes any number of suspends.
    EXPECT_EQ(script->GetCalls(), (Calls{"Run", "Pause", "Run"}));

    script->ClearCalls();
    player->Pause();
    player->Suspend();
    player->Resume();
    // The second Pause comes from Suspend, which sends it even to a paused graph. Resume then
    // sends no Run, because nothing was running when the suspend came.
    EXPECT_EQ(script->GetCalls(), (Calls{"Pause", "Pause"}));
}

TEST_F(VideoDirectShowTest, UnloadStopsAndDropsTheGraphBeforeTheRenderer)
{
    auto player = Loaded();
    player->Play();
    player->Unload();
    // The graph is stopped before its waits are aborted and its filters removed.
    EXPECT_EQ(script->GetCalls(), (Calls{"Run", "Stop", "Abort", "RemoveAllFilters"}));
    EXPECT_EQ(script->GetGraphsAlive(), 0);
    EXPECT_FALSE(player->IsLoaded());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->HasGraph());
    // A new graph and load may follow.
    player->CreateGraph();
    EXPECT_TRUE(player->Load(u"/media/other.avi"));
}

TEST_F(VideoDirectShowTest, UnclockingMutesStopsAndTakesTheClockAway)
{
    auto player = Loaded();
    player->SetUnclocked(true);
    EXPECT_TRUE(player->IsMuted());
    player->SetUnclocked(false);
    EXPECT_FALSE(player->IsMuted());
    // Taking the clock away aborts and stops first. Giving it back sends just the clock call: the
    // player does not start to run again by itself.
    EXPECT_EQ(script->GetCalls(), (Calls{"Abort", "Stop", "SetReferenceClock off", "SetReferenceClock on"}));
}

TEST_F(VideoDirectShowTest, EventWaitsEndOnTheirCodeOrOnAnEndingEvent)
{
    struct Case {
        int32_t awaited;
        std::vector<int32_t> posted;
        bool success;
    };
    // An event that is neither awaited nor an ending is passed over, as 7 is in the third case.
    // Awaiting 9, a completion or a user abort that comes first ends the wait without success,
    // although a 9 follows in the queue. Awaiting the completion, an error abort is passed over
    // and the completion behind it still counts. In the second case nothing suitable comes and the
    // limit runs out.
    const Case cases[] = {
        {kVideoEventComplete, {kVideoEventErrorAbort, kVideoEventComplete}, true},
        {kVideoEventComplete, {9}, false},
        {9, {7, 9}, true},
        {9, {kVideoEventComplete, 9}, false},
        {9, {kVideoEventUserAbort, 9}, false},
    };
    for (const Case& c : cases) {
        auto player = Loaded();
        // The queue belongs to the script shared by all cases, and a wait that ended early can
        // leave events in it, such as the 9 of the fourth case.
        script->events.Clear();
        for (int32_t code : c.posted)
            script->events.Post(code);
        EXPECT_EQ(player->WaitForEvent(c.awaited, 40), c.success) << c.awaited;
    }
}

TEST_F(VideoDirectShowTest, AbortEndsWaitsWithoutLimit)
{
    auto player = Loaded();
    // So many in-between answers that the graph in effect never arrives at a state, which leaves
    // the abort as the way out of Play.
    script->intermediateStates = 1 << 30;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        // A limit of -1 waits without end.
        EXPECT_FALSE(player->WaitForEvent(kVideoEventComplete, -1));
        player->Play();  // the state never arrives; the abort ends this wait too
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The abort has to stay in force and not just wake the present waiter: Play begins its wait
    // after it, and so may WaitForEvent if the thread starts late.
    player->SetAbort();
    // The thread uses the player, so it must be joined before the player is destroyed.
    waiter.join();
    EXPECT_TRUE(done);
}

TEST_F(VideoDirectShowTest, StateWaitsGoOnWhileTheGraphIsOnItsWay)
{
    auto player = Loaded();
    script->intermediateStates = 3;
    const int32_t before = script->GetStateQueries();
    player->Play();
    // Three queries are answered with the in-between state and the fourth with running, so Play
    // asks four times before it returns.
    EXPECT_EQ(script->GetStateQueries() - before, 4);
    EXPECT_TRUE(player->WaitForState(kGraphRunning, 100));
    // Another state, reached, ends the wait without success.
    EXPECT_FALSE(player->WaitForState(kGraphPaused, 100));
}

}  // namespace

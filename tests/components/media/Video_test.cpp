#include "components/media/Video.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ProcessThreads.h"
#include "StalledRead.h"
#include "WaitUntil.h"
#include "components/ComponentDoubles.h"
#include "foundation/ThrownCode.h"
#include "foundation/net/RecordingPermissionAsker.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/video/ScriptedVideoGraph.h"
#include "media/video/VideoDirectShow.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

using Calls = std::vector<std::string>;

// The host of a presentation of player 61, which records what is posted to
// the control thread, from whatever thread.
class CVideoHost : public CEventHost {
public:
    static constexpr int32_t kPlayer = 61;
    int32_t GetPlayerNumber() override { return kPlayer; }
    std::shared_ptr<CMediaLoads> GetMediaLoads() override { return loads; }
    void PostLoadEvent(const CEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Posted.push_back(event);
    }
    std::vector<CEvent> Posted()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Posted;
    }

    std::shared_ptr<CMediaLoads> loads;

private:
    std::mutex m_Lock;
    std::vector<CEvent> m_Posted;
};

class VideoTest : public testing::Test {
protected:
    VideoTest()
    {
        ResetClientModeFlag();
        CreatePlayerInstanceRecord(CVideoHost::kPlayer);
        SetPlayerVideoBackend(CVideoHost::kPlayer, std::make_shared<CScriptedVideoGraphFactory>(script));
    }
    ~VideoTest() override
    {
        m_Owned.clear();
        DestroyPlayerInstanceRecord(CVideoHost::kPlayer);
        ResetClientModeFlag();
    }

    CVideo& Make()
    {
        m_Owned.push_back(std::make_unique<CVideo>());
        m_Owned.back()->Initialize(&host);
        return *m_Owned.back();
    }
    // A new video sharing the buffer of the first.
    CVideo& Share(CVideo& first)
    {
        CVideo& second = Make();
        second.Assign(&first);
        return second;
    }

    std::shared_ptr<CVideoGraphScript> script = std::make_shared<CVideoGraphScript>();
    CVideoHost host;

private:
    std::vector<std::unique_ptr<CVideo>> m_Owned;
};

// A script may make videos by the hundred thousand: one never loaded takes
// no thread, even asked to play; those that load share the presentation's
// few (players, loads and the header watch), stop loading once their frames
// fill its media memory, and leave no thread behind once idle.
TEST_F(VideoTest, HundredsOfVideosTakeNoThreadUntilAskedThenOnlyThePresentationsFew)
{
    host.loads = CMediaLoads::Make();
    const int before = BaselineThreadsOfThisProcess();
    constexpr int kVideos = 400;
    std::vector<CVideo*> videos;
    for (int i = 0; i < kVideos; ++i)
        videos.push_back(&Make());
    const int made = ThreadsOfThisProcess();
    EXPECT_LE(made, before);
    for (CVideo* video : videos) {
        video->Play();
        EXPECT_TRUE(video->GetVideoBuffer()->GetMedia().Pause());
    }
    const int played = ThreadsOfThisProcess();
    int loaded = 0;
    for (CVideo* video : videos)
        loaded += video->LoadFrom(u"clip.avi");
    const int afterLoads = ThreadsOfThisProcess();
    RecordProperty("threads_before", before);
    RecordProperty("threads_after_400_made", made);
    RecordProperty("threads_after_400_played", played);
    RecordProperty("threads_after_400_loaded", afterLoads);
    RecordProperty("videos_loaded", loaded);
    EXPECT_LE(played, before);
    // The pools never pass their bounds, whenever a load's thread ends.
    EXPECT_LE(afterLoads, before + static_cast<int>(CMediaLoads::kVideoThreads + CMediaLoads::kVideoLoadThreads) + 1);
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() <= before; })) << "the idle threads gone";
    // Those past the media memory fail.
    const int64_t perVideo = CMediaLoads::VideoGraphBytes(320, 240) + 512 * 256 * 4;
    EXPECT_EQ(loaded, static_cast<int>(CMediaLoads::kHeldBytes / perVideo));
}

TEST_F(VideoTest, LoadFromSetsTheSourceAndConnectAndWaitsForTheLoad)
{
    CVideo& video = Make();
    video.SetBaseURL(u"file:///media/");
    EXPECT_EQ(video.LoadFrom(u"Cam"), 1);
    EXPECT_EQ(video.GetRemoteSource(), CString(u"Cam"));
    EXPECT_TRUE(video.GetConnect());
    EXPECT_TRUE(video.IsLoaded());
    EXPECT_TRUE(video.IsReady());
    EXPECT_TRUE(script->WasCalled("RenderFile /media/Cam"));  // a file name like any other
    EXPECT_EQ(video.GetVideoWidth(), 320);
    EXPECT_EQ(video.GetDisplayHeight(), 240);
    EXPECT_FLOAT_EQ(video.GetScaleU(), 0.625f);  // ScaleU 1 times the texture scale
    EXPECT_EQ(video.LoadFrom(u"Cam"), 1);        // loaded already: nothing new
    EXPECT_EQ(script->GetGraphsMade(), 1);
}

TEST_F(VideoTest, TheSourceCamAsksForTheCaptureGraph)
{
    script->hasCaptureDevice = true;
    CVideo& video = Make();
    video.SetBaseURL(u"file:///media/");
    EXPECT_EQ(video.LoadFrom(u"cam"), 1);
    EXPECT_TRUE(script->WasCalled("RenderCaptureDevice"));
    EXPECT_FALSE(script->WasCalled("RenderFile /media/cam"));
}

// A presentation from the network plays no local file, and the camera only
// once the user allowed it, asked once per presentation.
TEST_F(VideoTest, TheCameraIsAskedForOnceAndLocalFilesAreOutOfANetworkPresentationsReach)
{
    script->hasCaptureDevice = true;
    CRecordingPermissionAsker asker;
    host.policy = COriginPolicy::ForSource(CString(u"http://shows.example/p.zm"), &asker);
    for (const char16_t* source : {u"file:///home/u/private.avi", u"rfile:///home/u/private.avi", u"cam", u"cam"}) {
        CVideo& video = Make();
        video.SetBaseURL(u"http://shows.example/");
        EXPECT_EQ(video.LoadFrom(source), 0) << CString(source).ToUtf8();
    }
    EXPECT_EQ(script->GetGraphsMade(), 0);
    ASSERT_EQ(asker.Asked().size(), 1u);
    EXPECT_EQ(asker.Asked()[0].what, EPermission::kUseCaptureDevice);
    int32_t errors = 0;
    for (const CEvent& event : host.Posted())
        errors += event.GetId() == kEventOnMediaError ? 1 : 0;
    EXPECT_EQ(errors, 8);  // each to the video and to the root target

    // The next presentation asks again; a yes opens the device. A local
    // presentation plays its files.
    asker.answer = true;
    host.policy = COriginPolicy::ForSource(CString(u"/media/p.zm"), &asker);
    EXPECT_EQ(Make().LoadFrom(u"cam"), 1);
    EXPECT_TRUE(script->WasCalled("RenderCaptureDevice"));
    EXPECT_EQ(Make().LoadFrom(u"file:///media/clip.avi"), 1);
    EXPECT_TRUE(script->WasCalled("RenderFile /media/clip.avi"));
    EXPECT_EQ(asker.Asked().size(), 2u);
}

TEST_F(VideoTest, LoadsAreReportedToTheVideoThenToTheRootTarget)
{
    CVideo& video = Make();
    video.AddSink();
    ASSERT_EQ(video.LoadFrom(u"/media/clip.avi"), 1);
    script->renderResult = kVideoFail;
    CVideo& failing = Make();
    failing.AddSink();
    EXPECT_EQ(failing.LoadFrom(u"/media/missing.avi"), 0);
    EXPECT_FALSE(failing.IsReady());

    const std::vector<CEvent> posted = host.Posted();
    ASSERT_EQ(posted.size(), 4u);
    const int32_t ids[] = {kEventOnBuffered, kEventOnBuffered, kEventOnMediaError, kEventOnMediaError};
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].GetId(), ids[i]);
        EXPECT_EQ(posted[i].GetTarget(), i % 2 == 0 ? video.GetVirtualAssetId() : g_RootEventTarget);
        CAttribute object;
        EXPECT_TRUE(posted[i].GetParameter(CString(u"object"), object));
    }
}

TEST_F(VideoTest, TwoVideosSharingABufferUpdateOncePerFrameAndUnloadWhenBothLeave)
{
    CVideo& first = Make();
    CVideo& second = Share(first);
    ASSERT_EQ(first.GetVideoBuffer(), second.GetVideoBuffer());
    first.SetAttached(true);
    second.SetAttached(true);
    ASSERT_EQ(first.LoadFrom(u"/media/clip.avi"), 1);
    CVideoBuffer& buffer = *first.GetVideoBuffer();
    EXPECT_EQ(buffer.GetUserCount(), 2);
    for (int frame = 1; frame <= 2; ++frame) {
        buffer.ArmUpdate();  // what each frame's walk does
        first.Sync(0, 0, 0);
        second.Sync(0, 0, 0);
        EXPECT_EQ(buffer.GetUpdateCount(), frame);
    }
    first.SetAttached(false);
    ASSERT_TRUE(buffer.GetMedia().DrainQueue());
    EXPECT_TRUE(second.IsLoaded());
    second.SetAttached(false);
    ASSERT_TRUE(buffer.GetMedia().DrainQueue());
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_EQ(script->GetGraphsAlive(), 0);
    EXPECT_EQ(buffer.GetRawFormat().width, 16);  // the placeholder
}

TEST_F(VideoTest, AFrozenVideoUpdatesOnlyInTheFrameItMelts)
{
    CVideo& video = Make();
    video.SetAttached(true);
    ASSERT_EQ(video.LoadFrom(u"/media/clip.avi"), 1);
    CVideoBuffer& buffer = *video.GetVideoBuffer();
    video.SetFrozen(true);
    const struct {
        bool melting;
        int32_t updates;
    } frames[] = {{false, 0}, {true, 1}, {false, 1}};
    for (const auto& frame : frames) {
        video.SetMelting(frame.melting);
        buffer.ArmUpdate();
        video.Sync(0, 0, 0);
        EXPECT_EQ(buffer.GetUpdateCount(), frame.updates);
    }
}

TEST_F(VideoTest, NoUpdateWhileDetachedInactiveOrAfterAFailedLoad)
{
    CVideo& video = Make();
    CVideoBuffer& buffer = *video.GetVideoBuffer();
    video.Sync(0, 0, 0);  // detached
    video.SetAttached(true);
    video.SetActive(false);
    video.Sync(0, 0, 0);
    video.SetActive(true);
    script->renderResult = kVideoFail;
    EXPECT_EQ(video.LoadFrom(u"/media/missing.avi"), 0);
    video.Sync(0, 0, 0);
    EXPECT_EQ(buffer.GetUpdateCount(), 0);
}

TEST_F(VideoTest, EveryPlayOfAVideoWhoseLoadFailedIsToldAnError)
{
    script->renderResult = kVideoFail;
    CVideo& video = Make();
    video.AddSink();
    EXPECT_EQ(video.LoadFrom(u"/media/missing.avi"), 0);
    for (int i = 0; i < 3; ++i)
        video.Play();
    const std::vector<CEvent> posted = host.Posted();
    // The load's failure, then one for each play: each to the video and to the root.
    ASSERT_EQ(posted.size(), 8u);
    for (const CEvent& event : posted)
        EXPECT_EQ(event.GetId(), kEventOnMediaError);
}

TEST_F(VideoTest, PlayThenSeekRunInQueueOrder)
{
    CVideo& video = Make();
    ASSERT_EQ(video.LoadFrom(u"/media/clip.avi"), 1);
    script->ClearCalls();
    video.Play();
    video.Seek(2.0f);
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_EQ(script->GetCalls(), (Calls{"Run", "SetPositions 20000000"}));
    video.Pause();
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_EQ(script->GetCalls().back(), "Pause");
}

TEST_F(VideoTest, VolumeLivesInThePlayerNotInTheProperty)
{
    CVideo& video = Make();
    video.SetVolume(40.0f);
    EXPECT_FLOAT_EQ(video.GetVolume(), 40.0f);
    video.GetMemento().SetFloat(kPropertyVolume, 80.0f);
    EXPECT_FLOAT_EQ(video.GetVolume(), 40.0f);
    video.SetBalance(-25.0f);
    EXPECT_FLOAT_EQ(video.GetBalance(), -25.0f);
}

TEST_F(VideoTest, LoopRunAndCueReachThePlayer)
{
    CVideo& video = Make();
    video.SetLoop(true);
    video.SetCue(1.5f);
    EXPECT_TRUE(video.GetPlayerLoop());
    EXPECT_EQ(video.GetVideoBuffer()->GetMedia().GetBackend().GetStartTime(), 1.5f);
}

TEST_F(VideoTest, AnUnclockedVideoFollowsConnectAndSeeksToTheSlideTime)
{
    CVideo& video = Make();
    EXPECT_FALSE(video.SyncToTimeline(0));  // detached
    video.SetAttached(true);
    video.SetRemoteSource(u"/media/clip.avi");
    video.SetConnect(true);
    video.SyncToTimeline(0);  // starts the load
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    ASSERT_TRUE(video.IsLoaded());
    EXPECT_TRUE(video.SyncToTimeline(1500));
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_EQ(script->LastCall("SetPositions"), "SetPositions 15000000");
    EXPECT_FALSE(video.GetVideoBuffer()->IsLoadRequested());
    video.SetConnect(false);
    video.SyncToTimeline(1600);
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_FALSE(video.IsLoaded());
}

TEST_F(VideoTest, MementoInUnclockedModeLoadsOrUnloadsByConnect)
{
    CVideo& video = Make();
    video.SetUnclocked(true);
    CMementoPtr memento(CMemento::Create(kTypeVideo));
    memento->SetString(kPropertyRemoteSource, u"/media/clip.avi");
    memento->SetBool(kPropertyConnect, true);
    video.SetMementoFrom(memento.Get());
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_TRUE(video.IsLoaded());
    memento->SetBool(kPropertyConnect, false);
    video.SetMementoFrom(memento.Get());
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_FALSE(video.IsLoaded());
}

TEST_F(VideoTest, AReloadUnloadsAndLoadsTheCurrentSource)
{
    CVideo& video = Make();
    ASSERT_EQ(video.LoadFrom(u"/media/first.avi"), 1);
    video.GetMemento().SetString(kPropertyRemoteSource, u"/media/second.avi");
    video.Reload();
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_TRUE(video.IsLoaded());
    EXPECT_TRUE(script->WasCalled("RenderFile /media/second.avi"));
    EXPECT_EQ(script->GetGraphsAlive(), 1);  // the first file's graph is gone
}

// A script's load (a new source, startBuffering) is reported like an
// activation's, though no activation ever added the video's sink.
TEST_F(VideoTest, AReloadReportsItsEndToTheVideo)
{
    script->renderResult = kVideoFail;
    CVideo& video = Make();
    video.GetMemento().SetString(kPropertyRemoteSource, u"/media/missing.avi");
    video.Reload();
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    const std::vector<CEvent> posted = host.Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].GetId(), kEventOnMediaError);
    EXPECT_EQ(posted[0].GetTarget(), video.GetVirtualAssetId());
}

// The worker posts a load's end while the control thread re-points the
// video's asset link (an asset's end, a new holder): the event still goes to
// the id fixed when the video was first attached, never a torn or later one.
TEST_F(VideoTest, EventsPostedByTheWorkerGoToTheIdFixedAtAttachWhileTheLinkChanges)
{
    script->renderResult = kVideoFail;
    CVideo& video = Make();
    const CGUID fixed(0x11, 0x22, 0x33, 0x44);
    video.GetMemento().SetString(kPropertyRemoteSource, u"/media/missing.avi");
    // Only compared, never called.
    auto* holder = reinterpret_cast<CVAsset*>(&video);
    video.SetVirtualAsset(holder, fixed);
    video.SetEventTargetId(fixed);
    constexpr uint32_t kRounds = 20;
    for (uint32_t round = 1; round <= kRounds; ++round) {
        video.Reload();
        video.SetVirtualAsset(holder, CGUID(round, round, round, round));
        video.SetEventTargetId(CGUID(round, round, round, round));
        video.SetVirtualAsset(nullptr, CGUID());
        ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    }
    const std::vector<CEvent> posted = host.Posted();
    ASSERT_EQ(posted.size(), 2 * kRounds);
    for (size_t i = 0; i < posted.size(); i += 2) {
        EXPECT_EQ(posted[i].GetId(), kEventOnMediaError);
        EXPECT_EQ(posted[i].GetTarget(), fixed) << "event " << i;
        EXPECT_EQ(posted[i + 1].GetTarget(), g_RootEventTarget);
    }
}

TEST_F(VideoTest, AssignAndMissingBuffersFail)
{
    CVideo& video = Make();
    EXPECT_EQ(ThrownCode([&] { video.Assign(nullptr); }), 0x800455F0u);
}

TEST_F(VideoTest, TheSoleOwnerUnloadsOnDestructionASharerDoesNot)
{
    auto first = std::make_unique<CVideo>();
    first->Initialize(&host);
    ASSERT_EQ(first->LoadFrom(u"/media/clip.avi"), 1);
    {
        CVideo second;
        second.Initialize(&host);
        second.Assign(first.get());
    }
    EXPECT_TRUE(first->IsLoaded());
    ZVSharedPtr<CVideoBuffer> kept = first->GetVideoBufferHolder();
    first.reset();
    EXPECT_EQ(script->GetGraphsAlive(), 1);  // the buffer lives on with its holder
    kept = ZVSharedPtr<CVideoBuffer>();
    EXPECT_EQ(script->GetGraphsAlive(), 0);
}

// Sources whose loads never answer (a silent server, a read that stalls
// for good) hold no command of the control thread, no update and no
// teardown, however many there are; they hold the presentation's load
// threads only until the header bound, when what they hold is given up (it
// comes back into nothing once its read returns) and they fail, so another
// video's load waiting its turn goes on.
TEST_F(VideoTest, LoadsThatNeverAnswerHoldNoCommandAndOtherLoadsOnlyUntilTheHeaderBound)
{
    CStalledRead stalled;
    const int parkedBefore = CThreadWatch::GetParkedCount();
    script->onRender = [&](const CString& source) {
        if (source.Find(CString(u"dead")) >= 0)
            stalled.Read();
    };
    host.loads = CMediaLoads::Make();
    host.loads->SetVideoHeaderLimitMs(200);
    constexpr int kDead = static_cast<int>(CMediaLoads::kVideoLoadThreads) + 1;
    std::vector<std::unique_ptr<CVideo>> dead;
    for (int i = 0; i < kDead; ++i) {
        dead.push_back(std::make_unique<CVideo>());
        CVideo& video = *dead.back();
        video.Initialize(&host);
        // A wait on the load would now last for good: the test would see it.
        video.GetVideoBuffer()->GetMedia().SetWaitLimitMs(INT32_MAX);
        video.SetAttached(true);
        video.SetRemoteSource(u"/media/dead.avi");
        video.Restart();
    }
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() >= kDead - 1; })) << "the load threads' loads to stall";

    std::atomic<bool> done{false};
    CVideo& live = Make();
    live.AddSink();
    std::thread control([&] {
        for (auto& video : dead) {
            video->Play();
            video->Seek(2.0f);
            video->Pause();
            video->SetActive(false);
            video->SetActive(true);
            video->GetVideoBuffer()->ArmUpdate();
            video->Sync(0, 0, 0);
            video->Stop();
        }
        EXPECT_EQ(live.LoadFrom(u"/media/clip.avi"), 1);
        dead[0]->StopAndUnload();
        dead[1]->SetAttached(false);
        dead.clear();
        done = true;
    });
    const bool returned = WaitUntil([&] { return done.load(); });
    EXPECT_TRUE(returned) << "a command, the other load or a teardown waited on a load that never answers";
    if (!returned) {
        for (int i = 0; i < kDead; ++i)
            stalled.Release();
    }
    control.join();
    EXPECT_TRUE(live.IsReady());
    // The live video's load, to it and to the root; the others failed.
    int32_t buffered = 0;
    for (const CEvent& event : host.Posted()) {
        buffered += event.GetId() == kEventOnBuffered ? 1 : 0;
        EXPECT_TRUE(event.GetId() == kEventOnBuffered || event.GetId() == kEventOnMediaError);
    }
    EXPECT_EQ(buffered, 2);

    for (int i = 0; i < kDead; ++i)
        stalled.Release();
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() == parkedBefore + kDead; }))
        << "the given-up loads to park once let go";
    EXPECT_EQ(stalled.Returned(), 0);
}

// A new source while the old one's server never answers: the old load ends
// at once, reports nothing, and the new source loads.
TEST_F(VideoTest, AReloadEndsTheLoadUnderWayAndHearsNothingOfIt)
{
    script->onRender = [&](const CString& source) {
        if (source.Find(CString(u"silent")) >= 0)
            WaitUntil([&] { return script->WasCalled("Abort"); });
    };
    CVideo& video = Make();
    video.GetVideoBuffer()->GetMedia().SetWaitLimitMs(INT32_MAX);
    video.AddSink();
    video.SetRemoteSource(u"/media/silent.avi");
    video.LoadAsync();
    ASSERT_TRUE(WaitUntil([&] { return script->WasCalled("RenderFile /media/silent.avi"); }));
    video.SetRemoteSource(u"/media/clip.avi");
    video.Reload();
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_TRUE(video.IsReady());
    EXPECT_EQ(script->GetGraphsAlive(), 1);
    const std::vector<CEvent> posted = host.Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].GetId(), kEventOnBuffered);
}

int32_t CountCalls(const CVideoGraphScript& script, const std::string& line)
{
    int32_t count = 0;
    for (const std::string& call : script.GetCalls())
        count += call == line ? 1 : 0;
    return count;
}

// Without a source a video opens nothing (its base URL alone names the
// presentation); a source a script sets before the activation is loaded
// once, and a later activation loads it anew.
TEST_F(VideoTest, NoSourceLoadsNothingAndASourceSetAheadLoadsOnce)
{
    CVideo& empty = Make();
    empty.SetBaseURL(u"http://shows.example/p.zm");
    empty.SetAttached(true);
    empty.Restart();
    empty.Reload();
    empty.LoadAsync();
    ASSERT_TRUE(empty.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_EQ(script->GetGraphsMade(), 0);
    EXPECT_FALSE(empty.GetVideoBuffer()->IsLoadRequested());
    EXPECT_TRUE(host.Posted().empty());

    CVideo& video = Make();
    video.SetRemoteSource(u"/media/clip.avi");
    video.Reload();
    video.SetAttached(true);
    video.Restart();
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_TRUE(video.IsReady());
    EXPECT_EQ(CountCalls(*script, "RenderFile /media/clip.avi"), 1);
    video.Restart();
    ASSERT_TRUE(video.GetVideoBuffer()->GetMedia().DrainQueue());
    EXPECT_EQ(CountCalls(*script, "RenderFile /media/clip.avi"), 2);
}

}  // namespace

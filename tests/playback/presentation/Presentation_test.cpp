/*
 * Drives a CPresentation through its life: creation, scripting start, play, freeze, restart and
 * shutdown, and checks the clock, cursor, events and script calls that follow. Test doubles for
 * the script manager, cursor, host and poster stand in for the player, and a manual clock moves
 * only when a test advances it, so times can be compared exactly. Play states need Initialize and
 * SetInitialization first, which the fixture's Ready does. Later tests restart a run while its
 * media threads are stalled, rebuild the tree, and lay out text with an embedded font.
 */
#include "playback/presentation/Presentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../BufferKindsFixture.h"
#include "../InstanceRecords.h"
#include "../PlaybackDoubles.h"
#include "StalledRead.h"
#include "WaitUntil.h"
#include "components/node/Scene.h"
#include "components/text/Text.h"
#include "components/traversal/RenderItem.h"
#include "foundation/ThrownCode.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/Conditional.h"
#include "foundation/threads/ThreadWatch.h"
#include "foundation/threads/TimeSource.h"
#include "media/fonts/FontCache.h"
#include "media/fonts/FontFace.h"
#include "media/stream/MediaLoads.h"
#include "playback/library/Library.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerServices.h"
#include "playback/presentation/EventPoster.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "playback/presentation/PresentationManager.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"

namespace {

// Notes what the presentation asks of its scripts.
class CRecordingScriptManager : public IScriptManager {
public:
    // Keeps a reference to the caller's log, so the calls can still be read after the manager is
    // gone. The list must outlive the manager.
    explicit CRecordingScriptManager(std::vector<std::string>& log) : m_Log(log) {}
    void InitializeScripting(const CScriptingSetup& setup) override
    {
        m_Log.push_back("init " + std::to_string(setup.playerId));
    }
    void ShutdownScripting() override { m_Log.push_back("shutdown"); }
    void HandleScriptCommand(const CString& command, const CString& parameter) override
    {
        m_Log.push_back("command " + command.ToUtf8() + " " + parameter.ToUtf8());
    }
    void CollectGarbage(int32_t mode) override { m_Log.push_back("gc " + std::to_string(mode)); }
    // Gives out its own address as a mark that can be compared for identity. There is no engine
    // behind it, so a caller must not use it as one.
    CScriptEngine* GetEngine() override { return reinterpret_cast<CScriptEngine*>(this); }
    void AddNativeObject(INativeObject* /*object*/) override { m_Log.push_back("native"); }

private:
    std::vector<std::string>& m_Log;
};

// A player whose host offers an object for scripts (or none).
class CHostOffering : public IPlayerHost, public IPlayerServices {
public:
    // Sets the pointer and the answer independently, so a test can also have a host that says yes
    // while handing over null.
    bool GetHostObject(INativeObject** object) override
    {
        *object = offered;
        return offers;
    }
    void OnManagerNotify(int32_t, int32_t) override {}
    IEventPoster* GetEventPoster() override { return nullptr; }
    IPlayerHost* GetHost() override { return this; }
    CICECoordinator* GetInterpreterCoordinator() override { return nullptr; }
    ITimeSource& GetTimeSource() override { return time; }

    bool offers = false;
    INativeObject* offered = nullptr;
    CManualTimeSource time;
};

// Notes the values passed to SetCursor in order, while the getters answer a fixed 0. A test can
// thus see whether the player's cursor was touched, and how often.
class CRecordingCursor : public IPlayerCursor {
public:
    void GetPresentationMousePosition(int32_t*, int32_t*) override {}
    int32_t GetCursor() override { return 0; }
    int32_t SetCursor(int32_t cursor) override
    {
        set.push_back(cursor);
        return 0;
    }
    int32_t GetCursorOverride() override { return 0; }
    int32_t SetCursorOverride(int32_t) override { return 0; }
    std::vector<int32_t> set;
};

// A presentation on a manual clock, with a recording script manager.
struct CPresentationFixture {
    // Members are destroyed in reverse order of declaration, so the presentation goes while the
    // cursor, clock, factory and this log still exist. The factory's lambda reaches the log
    // through the fixture's address, so the fixture must stay where it was built.
    std::vector<std::string> scripts;
    CScopedScriptManagerFactory factory{[this] { return std::make_unique<CRecordingScriptManager>(scripts); }};
    CManualTimeSource time;
    CRecordingCursor cursor;
    CPresentation presentation{nullptr, &time};
    CEventRecorder globals;

    CPresentationFixture()
    {
        // Listens from construction on, so events sent before Ready would be noted too; the test
        // of uninitialised play states relies on this to show that there were none.
        presentation.GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnGlobalFreeze, &globals);
        presentation.GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnGlobalThaw, &globals);
    }
    // SetInitialization without a scene is not enough for Play to work, so both steps are taken
    // here. The 7 is the id that comes back from GetHostId and appears in the script log as "init
    // 7".
    void Ready()
    {
        presentation.Initialize(7, nullptr, &cursor, nullptr, nullptr, nullptr);
        presentation.SetInitialization(true);
    }
    // Reduces the noted events to their ids in arrival order, so one comparison checks both the
    // order and the number of events, repeats included.
    std::vector<int32_t> GlobalIds() const
    {
        std::vector<int32_t> ids;
        for (const CEvent& event : globals.m_Events)
            ids.push_back(event.GetId());
        return ids;
    }
};

TEST(Presentation, ANewOneIsUntitledPausedTimeSyncedAndNumberedInCreationOrder)
{
    CPresentation first;
    CPresentation second;
    CPresentation third;
    EXPECT_EQ(first.GetName(), CString(u"[Untitled]"));
    EXPECT_EQ(first.GetPlayState(), CPresentation::kPaused);
    EXPECT_TRUE(first.IsPaused());
    EXPECT_TRUE(first.GetTimeSync());
    EXPECT_TRUE(first.IsFirstFrame());
    EXPECT_FALSE(first.IsReady());
    EXPECT_EQ(first.GetPreferredRenderer(), 1);
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    EXPECT_EQ(third.GetId(), first.GetId() + 2);
    // A lower bound, because the count is shared and presentations made elsewhere in the process
    // would add to it.
    EXPECT_GE(CPresentation::GetLiveCount(), 3);
}

TEST(Presentation, IdsCountOnAcrossPlayersManagers)
{
    // Both managers draw from one sequence: if the first id is n, b gets n + 1 and a then gets n +
    // 2, so an id names one presentation across managers.
    CPresentationManager a;
    CPresentationManager b;
    const int32_t first = a.CreatePresentation();
    EXPECT_EQ(b.CreatePresentation(), first + 1);
    EXPECT_EQ(a.CreatePresentation(), first + 2);
}

TEST(Presentation, FixedTimeStepIsClampedToZeroThroughAThousand)
{
    // Each pair is the value given and the value kept. Both ends are tried on the limit and beyond
    // it: 1000 stays, 5000 becomes 1000, and -5 becomes 0.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {999, 999}, {1000, 1000}, {5000, 1000}};
    CPresentation presentation;
    for (const auto& [given, stored] : cases) {
        presentation.SetFixedTimeStep(given);
        EXPECT_EQ(presentation.GetFixedTimeStep(), stored) << given;
    }
}

TEST(Presentation, TheOverrideCursorWinsUntilClearedThenTheScriptCursorShows)
{
    CPresentation presentation;
    // SetCursor answers with the cursor in effect after the call, not the one it replaced. Script
    // 5 shows 5; override 9 shows 9; script 6 is kept but the answer is still 9; clearing the
    // override with 0 lets the 6 through.
    EXPECT_EQ(presentation.SetCursor(CPresentation::kCursorScript, 5), 5);
    EXPECT_EQ(presentation.SetCursor(CPresentation::kCursorOverride, 9), 9);
    EXPECT_EQ(presentation.SetCursor(CPresentation::kCursorScript, 6), 9);
    EXPECT_EQ(presentation.SetCursor(CPresentation::kCursorOverride, 0), 6);
    EXPECT_EQ(presentation.GetCursor(CPresentation::kCursorEffective), 6);
    EXPECT_EQ(presentation.GetCursor(CPresentation::kCursorScript), 6);
    EXPECT_EQ(presentation.GetCursor(CPresentation::kCursorOverride), 0);
    EXPECT_EQ(presentation.GetCursor(4), 0);
}

TEST(Presentation, PlayStatesDoNothingUntilInitialisedWithARootScene)
{
    CPresentationFixture f;
    // None of the three may throw or change the state here; the presentation stays paused, as it
    // was created.
    f.presentation.Play();
    f.presentation.Freeze();
    f.presentation.Thaw();
    EXPECT_EQ(f.presentation.GetPlayState(), CPresentation::kPaused);
    f.presentation.SetInitialization(true);  // still no root scene
    f.presentation.Play();
    EXPECT_EQ(f.presentation.GetPlayState(), CPresentation::kPaused);
    EXPECT_TRUE(f.globals.m_Events.empty());

    f.Ready();
    EXPECT_TRUE(f.presentation.IsReady());
    f.presentation.Play();
    EXPECT_EQ(f.presentation.GetPlayState(), CPresentation::kPlaying);
    EXPECT_FALSE(f.presentation.IsPaused());
}

TEST(Presentation, FreezeStopsTheClockOnceAndThawGoesOnFromWhereItStood)
{
    CPresentationFixture f;
    f.Ready();
    f.presentation.Play();
    f.time.AdvanceMilliseconds(100);
    f.presentation.Freeze();
    f.presentation.Freeze();
    // The clock stands at 100 from here: the 500 ms that pass while frozen do not count, and after
    // the thaw 40 ms more bring it to 140, not 640.
    const int32_t stood = f.presentation.GetClock().GetTimeMs();
    EXPECT_EQ(stood, 100);
    f.time.AdvanceMilliseconds(500);
    EXPECT_EQ(f.presentation.GetClock().GetTimeMs(), stood);
    EXPECT_TRUE(f.presentation.IsPaused());

    f.presentation.Thaw();
    f.presentation.Thaw();
    EXPECT_EQ(f.presentation.GetClock().GetTimeMs(), stood);
    f.time.AdvanceMilliseconds(40);
    EXPECT_EQ(f.presentation.GetClock().GetTimeMs(), stood + 40);
    // Two calls each way, yet one event each: a repeated Freeze or Thaw is not announced again.
    EXPECT_EQ(f.GlobalIds(), (std::vector<int32_t>{kEventOnGlobalFreeze, kEventOnGlobalThaw}));
}

TEST(Presentation, ScriptingStartsWithInitialiseAndTakesHostCommandsAndGarbageRuns)
{
    CPresentationFixture f;
    // Without a root scene these calls throw, in contrast to Play, Freeze and Thaw, which quietly
    // do nothing.
    EXPECT_EQ(ThrownCode([&] { f.presentation.CollectGarbage(); }), CPresentation::kErrorNoRootScene);
    EXPECT_EQ(ThrownCode([&] { f.presentation.LockScene(); }), CPresentation::kErrorNoRootScene);
    EXPECT_EQ(ThrownCode([&] { f.presentation.UnlockScene(); }), CPresentation::kErrorNoRootScene);
    f.presentation.CollectGarbageBetweenFrames();  // not ready: nothing asked
    f.Ready();
    EXPECT_EQ(f.presentation.GetHostId(), 7);
    ASSERT_NE(f.presentation.GetScene(), nullptr);
    f.presentation.LockScene();
    f.presentation.UnlockScene();
    f.presentation.ForwardHostCommand(CString(u"go"), CString(u"now"));
    f.presentation.CollectGarbage();
    // The direct collection also leaves a library flush pending. It shows in the log as "gc 0",
    // while the call between frames shows as "gc 1".
    EXPECT_TRUE(f.presentation.IsLibraryFlushPending());
    // Between frames, only what the engine finds due.
    f.presentation.CollectGarbageBetweenFrames();
    f.presentation.SetSceneOption(true);
    EXPECT_TRUE(f.presentation.GetScene()->GetSceneOption());

    void* service = nullptr;
    EXPECT_TRUE(f.presentation.GetService(CPresentation::kServiceLibrary, &service));
    EXPECT_EQ(service, f.presentation.GetLibrary());
    EXPECT_TRUE(f.presentation.GetService(CPresentation::kServiceScriptEngine, &service));
    EXPECT_EQ(service, reinterpret_cast<void*>(f.presentation.GetDOMManager().GetEngine()));
    // The answer is true even for this service number, and the pointer keeps the engine from the
    // call before. The return value alone therefore does not show that a service was filled in.
    EXPECT_TRUE(f.presentation.GetService(9, &service));  // left alone
    EXPECT_EQ(service, reinterpret_cast<void*>(f.presentation.GetDOMManager().GetEngine()));

    f.presentation.Shutdown();
    EXPECT_EQ(f.presentation.GetScene(), nullptr);
    // Locking the scene, setting the scene option and asking for services add nothing to the log,
    // and the collection asked for before Ready is absent too.
    EXPECT_EQ(f.scripts, (std::vector<std::string>{"init 7", "command go now", "gc 0", "gc 1", "shutdown"}));
}

// The parameter says whether client mode is on, so each test of this suite runs once with it and
// once without.
class PresentationRestart : public ::testing::TestWithParam<bool> {};

TEST_P(PresentationRestart, StartsScriptingAndTheClockAfreshAndPlaysUnlessInClientMode)
{
    const bool clientMode = GetParam();
    CPresentationFixture f;
    EXPECT_EQ(ThrownCode([&] { f.presentation.Restart(); }), CPresentation::kErrorNoRootScene);
    f.Ready();
    f.presentation.Play();
    f.time.AdvanceMilliseconds(300);
    // By id: the new scene may take the freed one's address.
    const int32_t before = f.presentation.GetScene()->GetAssetId();
    f.presentation.SetInstanceList(playtest::RootSceneList());
    SetClientModeFlag(clientMode ? kClientModeFlagBit : 0);
    f.presentation.Restart();
    // The flag reaches the presentation from outside, so it is put back straight after the
    // restart. A failing ASSERT below leaves the function early and would otherwise carry the flag
    // into later tests.
    ResetClientModeFlag();

    ASSERT_NE(f.presentation.GetScene(), nullptr);
    EXPECT_NE(f.presentation.GetScene()->GetAssetId(), before);
    EXPECT_EQ(f.presentation.GetCurrentTime(), 0);
    // From Ready through Restart the player's cursor is set exactly once, to 0.
    EXPECT_EQ(f.cursor.set, std::vector<int32_t>{0});
    // The old scripting is shut down before the new one starts, and the restart keeps the player
    // id 7.
    EXPECT_EQ(f.scripts, (std::vector<std::string>{"init 7", "shutdown", "init 7"}));
    EXPECT_EQ(f.presentation.GetPlayState(), clientMode ? CPresentation::kPaused : CPresentation::kPlaying);
}

INSTANTIATE_TEST_SUITE_P(ClientMode, PresentationRestart, ::testing::Bool());

// Each run has its own cancellation under the player's ending and its own
// media threads: a restart ends the earlier run only, the earlier run's
// stalled loads never hold the later run's, and the player's end ends the
// running one.
TEST(PresentationRun, ARestartEndsTheEarlierRunOnlyAndItsStalledLoadsHoldNoneOfTheNext)
{
    CPresentationFixture f;
    // Plays the part of the player's end. Runs are started under it, so cancelling it later
    // reaches whichever run is going.
    const auto ending = std::make_shared<CCancellation>();
    f.presentation.StartRun(ending);
    f.Ready();
    f.presentation.SetInstanceList(playtest::RootSceneList());
    const std::shared_ptr<CCancellation> first = f.presentation.GetRun();
    // Holding this reference keeps the first run's pool reachable after the restart, when the
    // presentation hands out the next run's loads instead.
    std::shared_ptr<CMediaLoads> firstLoads = f.presentation.GetMediaLoads();
    // Every video thread of the first run stalls in a read.
    CStalledRead stalled;
    // The parked count is not the test's own, so the last check compares with this starting value
    // and not with zero.
    const int parkedBefore = CThreadWatch::GetParkedCount();
    // One stalled read per thread leaves the pool no free thread. With a single one free, a later
    // load could run even if both runs shared a pool, and the test would prove nothing.
    const size_t threads = firstLoads->GetVideoPool().GetMaxThreads();
    std::vector<uint64_t> tickets;
    for (size_t i = 0; i < threads; ++i)
        tickets.push_back(firstLoads->GetVideoPool().Submit([&] { stalled.Read(); }));
    // Waits until the threads are really inside the read; a job still queued at the restart would
    // not be a stalled one.
    ASSERT_TRUE(WaitUntil([&] { return stalled.Entered() == static_cast<int>(threads); }));

    f.presentation.Restart();
    const std::shared_ptr<CCancellation> second = f.presentation.GetRun();
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->IsCancelled());
    EXPECT_FALSE(second->IsCancelled());
    const std::shared_ptr<CMediaLoads> secondLoads = f.presentation.GetMediaLoads();
    ASSERT_NE(secondLoads, firstLoads);

    // The next run's load runs at once, on a thread of its own run.
    CConditional ran;
    std::shared_ptr<CCancellation> ranUnder;
    secondLoads->GetVideoPool().Submit([&] {
        // Asked from inside the job, so it names the cancellation that the loading thread works
        // under, not the test thread's.
        ranUnder = CCancellation::Current();
        ran.Signal();
    });
    // The time limit turns a blocked load into a failure instead of a hang. The signal comes after
    // ranUnder is written, so the value can be read once the wait succeeds.
    ASSERT_TRUE(ran.Wait(60000)) << "the next run's load waited for the earlier run's";
    EXPECT_EQ(ranUnder, second);

    // Cancelling the player's ending reaches the second run without a call on that run, which
    // shows that the restart put the new run under the same ending.
    ending->Cancel();
    EXPECT_TRUE(second->IsCancelled());
    for (uint64_t ticket : tickets)
        EXPECT_FALSE(firstLoads->GetVideoPool().CancelOrWait(ticket));  // given up
    // Drops the test's hold on the first loads while their threads are still stalled, so the
    // readers come back only after it has been let go.
    firstLoads.reset();
    // One release for each stalled reader; with four threads, the parked count must rise by at
    // least four.
    for (size_t i = 0; i < threads; ++i)
        stalled.Release();
    // The readers park as they come back, before the read they stalled in goes.
    ASSERT_TRUE(WaitUntil([&] { return CThreadWatch::GetParkedCount() >= parkedBefore + static_cast<int>(threads); }));
}

// Rebuilds its tree as the instance list will: a fresh default root.
class CRebuildingPresentation : public CPresentation {
public:
    using CPresentation::CPresentation;
    // Counts how often the tree is built, so the test can tell that one restart builds it once.
    int32_t m_Builds = 0;

protected:
    // Runs the base step first and then creates the default scene, so that after a restart there
    // is a root asset to find and to activate.
    void InstantiateWithVersion(int32_t version, InstanceList* list) override
    {
        ++m_Builds;
        CPresentation::InstantiateWithVersion(version, list);
        CreateDefaultScene(true);
    }
};

TEST_P(PresentationRestart, RebuildsTheTreeAtTimeZeroAfterQuietingTheOldOne)
{
    const bool clientMode = GetParam();
    std::vector<std::string> scripts;
    CScopedScriptManagerFactory factory{[&] { return std::make_unique<CRecordingScriptManager>(scripts); }};
    CManualTimeSource time;
    CRebuildingPresentation presentation{nullptr, &time};
    presentation.Initialize(7, nullptr, nullptr, nullptr, nullptr, nullptr);
    presentation.CreateDefaultScene(true);
    CVAsset* oldRoot = presentation.GetDefaultRootAsset();
    // The test owns the child, so it outlives the old root and can still be asked after the
    // restart whether it was deactivated. Declared after the presentation, it is also destroyed
    // before it.
    std::unique_ptr<CVAsset> child(presentation.CreateAsset(kTypeLayer));
    oldRoot->GetTreeNode()->AddChild(child.get());
    oldRoot->GetTreeNode()->ActivateTree(true);
    ASSERT_TRUE(child->IsActive());
    // Sets the clock going, so that the 300 ms count and the 0 expected after the restart is a
    // real reset.
    presentation.Thaw();
    time.AdvanceMilliseconds(300);

    SetClientModeFlag(clientMode ? kClientModeFlagBit : 0);
    presentation.Restart();
    ResetClientModeFlag();

    EXPECT_FALSE(child->IsActive());  // the old tree was deactivated before it went
    EXPECT_EQ(presentation.m_Builds, 1);
    // Looked up afresh by the fixed root id, because the restart replaces the root and oldRoot
    // must not be used after it.
    CVAsset* root = presentation.GetAssetMediator().FindById(CPresentation::GetRootAssetId());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, presentation.GetDefaultRootAsset());
    EXPECT_EQ(root->GetRealAssetHandle().Get(), presentation.GetScene());
    EXPECT_TRUE(root->IsActive());
    EXPECT_EQ(presentation.GetCurrentTime(), 0);
    // In client mode the restarted presentation stays paused; otherwise it runs on at once.
    EXPECT_EQ(presentation.IsPaused(), clientMode);
}

// The player's poster as the presentation sees it: what was asked to be discarded.
class CDiscardingPoster : public IEventPoster {
public:
    void PostLoadEvent(const CEvent&, int32_t) override {}
    void DiscardQueuedMessages(int32_t presentationId) override { discarded.push_back(presentationId); }
    std::vector<int32_t> discarded;
};

TEST(Presentation, StoppingLoadsDiscardsOnlyItsOwnQueuedEventsAndEmptiesItsQueues)
{
    CDiscardingPoster poster;
    CPresentation presentation;
    presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, &poster);
    // One event goes into each queue, so the checks below can show that both are emptied.
    presentation.QueueNotification(CEvent(g_GlobalEventTarget, kEventOnLoadComplete));
    presentation.QueueAttachment(CEvent(g_GlobalEventTarget, kEventOnAttach));
    presentation.StopLoadsAndClearQueues();
    // One discard, carrying this presentation's own id, so the poster is not asked to drop
    // messages queued for others.
    EXPECT_EQ(poster.discarded, std::vector<int32_t>{presentation.GetId()});
    EXPECT_TRUE(presentation.TakePendingNotifications().empty());
    CEventRecorder attached;
    // Listens for the same target and event id that were queued. Had the attachment survived the
    // stop, processing the queue now would deliver it here.
    presentation.GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnAttach, &attached);
    presentation.ProcessPendingAttachments();
    EXPECT_TRUE(attached.m_Events.empty());
}

}  // namespace

namespace {

// Drops the render items, so frames can be run for their effect on the tree without drawing
// anything.
class CNoDrawing : public IRenderItemSink {
public:
    void Submit(const RenderItem&) override {}
};

// The buffer-kinds presentation, loaded and shown.
struct CShownTexts {
    // Keeps a fixed order: the tree is loaded into an initialised presentation, and the view size
    // is set before the first frame. After the second frame the texts have been laid out and can
    // be measured.
    explicit CShownTexts(CCFNode& tree)
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        slidesfixture::LoadInto(presentation, tree);
        presentation.SetInitialization(true);
        presentation.SetViewRect({0, 0, 640, 480});
        // The first frame shows the presentation; its tree plays from the next.
        presentation.RenderFrame(&sink, false, {});
        presentation.ApplyFirstFrame();
        presentation.RenderFrame(&sink, false, {});
    }
    CText& TextOf(const CGUID& id)
    {
        CVAsset* asset = presentation.GetAssetMediator().FindById(id);
        auto* text = asset ? dynamic_cast<CText*>(asset->GetRealAsset()) : nullptr;
        EXPECT_NE(text, nullptr);
        return *text;
    }
    // Declared before the presentation, which is given its address, so the clock is built first
    // and destroyed last.
    CManualTimeSource time;
    CPresentation presentation{nullptr, &time};
    CNoDrawing sink;
};

}  // namespace

TEST(Presentation, TextInAFaceItEmbedsIsLaidOutWithThatFace)
{
    bufferkinds::CDefaultFaceFolder fonts;
    bufferkinds::CPlayerSoundSystem sound(1);
    CShownTexts shown(*bufferkinds::BufferKindsTree());
    CFontCache* cache = shown.presentation.GetFontCache();
    ASSERT_NE(cache, nullptr);
    // Starts at -1, so the 0 expected below can only have been written by Find.
    int32_t faceIndex = -1;
    const CFontFileData* face = cache->Find(CString(bufferkinds::kEmbeddedFace), faceIndex, false);
    ASSERT_NE(face, nullptr);
    // The cache must hold the embedded file byte for byte, not just some face under the same name.
    EXPECT_EQ(std::vector<uint8_t>(face->GetBytes(), face->GetBytes() + face->GetSize()),
              bufferkinds::ReadBytes(bufferkinds::kEmbeddedFile));
    EXPECT_EQ(faceIndex, 0);

    CText& embedded = shown.TextOf(bufferkinds::EmbeddedTextId());
    CText& standard = shown.TextOf(bufferkinds::DefaultTextId());
    ASSERT_TRUE(embedded.GetFontFace() && embedded.GetFontFace()->IsOpen());
    ASSERT_TRUE(standard.GetFontFace() && standard.GetFontFace()->IsOpen());
    EXPECT_TRUE(embedded.GetFontFace()->GetPath().IsEmpty()) << "opened from the cache's bytes";
    EXPECT_GT(embedded.GetTextWidth(), 0.0f);
    EXPECT_GT(standard.GetTextWidth(), 0.0f);
    // The serif face sets the same string wider than the default face.
    EXPECT_GT(embedded.GetTextWidth(), standard.GetTextWidth());

    // Without the font list the same text falls back to the default face.
    std::unique_ptr<CCFNode> bare = bufferkinds::BufferKindsTree();
    // Relies on the font list being the last child of this tree; a node added behind it would make
    // this line remove something else.
    bare->DeleteChild(bare->GetChild(bare->GetChildCount() - 1));
    CShownTexts fallback(*bare);
    EXPECT_EQ(fallback.presentation.GetFontCache()->Find(CString(bufferkinds::kEmbeddedFace), faceIndex, false),
              nullptr);
    // The widths can be compared exactly, since the same string in the same face goes through the
    // same layout.
    EXPECT_EQ(fallback.TextOf(bufferkinds::EmbeddedTextId()).GetTextWidth(), standard.GetTextWidth());
}

// The host's object reaches the scripts with the player's information
// objects, and only an object the host really offers.
TEST(Presentation, TheHostsObjectIsHandedToTheScriptsWhenTheHostOffersOne)
{
    CPresentationFixture f;
    f.Ready();
    CHostOffering player;
    // Ready has already logged "init 7"; clearing the log leaves only what AddInfoObjects adds.
    f.scripts.clear();
    f.presentation.AddInfoObjects(player);
    player.offers = true;
    f.presentation.AddInfoObjects(player);
    // A non-null pointer is enough, as the recording manager does not look at the object. The
    // three calls try no offer, an offer of null and an offer with an object, and the single
    // "native" belongs to the last.
    player.offered = reinterpret_cast<INativeObject*>(&player);
    f.presentation.AddInfoObjects(player);
    EXPECT_EQ(f.scripts, std::vector<std::string>{"native"});
}

#include "media/video/MediaImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "foundation/RecordingLog.h"
#include "foundation/threads/Thread.h"
#include "media/video/ScriptedVideoGraph.h"
#include "media/video/VideoDirectShow.h"
#include "media/video/VideoTestSupport.h"
#include "properties/containers/ClientMode.h"

namespace {

class CRecordingEventSink : public IVideoEventSink {
public:
    void OnMediaComplete() override { Add("complete"); }
    void OnBuffered() override
    {
        Add("buffered");
        if (onBuffered)
            onBuffered();
    }
    void OnMediaError(const CString& message) override { Add("error " + message.ToUtf8()); }

    std::vector<std::string> Heard()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Heard;
    }
    std::function<void()> onBuffered;

private:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Heard.push_back(line);
    }
    std::mutex m_Lock;
    std::vector<std::string> m_Heard;
};

using Lines = std::vector<std::string>;

class MediaImplTest : public testing::Test {
protected:
    MediaImplTest() { ResetClientModeFlag(); }
    ~MediaImplTest() override { ResetClientModeFlag(); }

    std::shared_ptr<CVideoGraphScript> script = std::make_shared<CVideoGraphScript>();
    CScriptedVideoGraphFactory factory{script};
    CRecordingFrameSink frames;
    CRecordingEventSink first;
    CRecordingEventSink second;
    CVideoMediaImpl media{&frames, &factory};
};

TEST_F(MediaImplTest, LoadAndWaitReportsToEverySinkEitherWay)
{
    media.AddSink(&first);
    media.AddSink(&second);
    media.AddSink(&first);  // listed once
    ASSERT_TRUE(media.CreateGraph());
    EXPECT_TRUE(media.LoadAndWait(u"/media/clip.avi"));
    EXPECT_FALSE(media.IsLoadPending());
    EXPECT_EQ(frames.GetWidth(), 320);

    script->renderResult = kVideoFail;
    EXPECT_FALSE(media.LoadAndWait(u"/media/missing.avi"));
    EXPECT_EQ(second.Heard(), (Lines{"buffered", "error /media/missing.avi"}));
    EXPECT_EQ(first.Heard(), second.Heard());
}

// Play is queued without a wait; the seek after it waits for its own end,
// so both have run, in order, when it returns.
TEST_F(MediaImplTest, PlayThenSeekRunInOrderBeforeSeekReturns)
{
    media.CreateGraph();
    ASSERT_TRUE(media.LoadAndWait(u"/media/clip.avi"));
    script->ClearCalls();
    media.Play();
    ASSERT_TRUE(media.Seek(2.0f));
    const Lines calls = script->GetCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "Run");
    EXPECT_EQ(script->LastCall("SetPositions"), "SetPositions 20000000");
}

TEST_F(MediaImplTest, UnloadAndSuspendWaitForTheWorker)
{
    media.CreateGraph();
    ASSERT_TRUE(media.LoadAndWait(u"/media/clip.avi"));
    EXPECT_TRUE(media.Suspend());
    EXPECT_TRUE(media.Unload());
    EXPECT_EQ(script->GetGraphsAlive(), 0);
    EXPECT_FALSE(media.GetBackend().IsLoaded());
}

TEST_F(MediaImplTest, UnclockedTakesTheClockAwayAndBack)
{
    media.CreateGraph();
    ASSERT_TRUE(media.LoadAndWait(u"/media/clip.avi"));
    media.SetUnclocked(true);
    ASSERT_TRUE(media.DrainQueue());
    EXPECT_TRUE(media.GetBackend().IsMuted());
    EXPECT_EQ(script->LastCall("SetReferenceClock"), "SetReferenceClock off");
    media.SetUnclocked(false);
    ASSERT_TRUE(media.DrainQueue());
    EXPECT_FALSE(media.GetBackend().IsMuted());
    EXPECT_EQ(script->LastCall("SetReferenceClock"), "SetReferenceClock on");
}

// A hung back end: the load's wait gives up, the sinks hear a media error,
// and nothing waits for good.
TEST_F(MediaImplTest, ALoadThatNeverEndsCountsAsFailed)
{
    media.AddSink(&first);
    media.CreateGraph();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    media.Queue([released] { released.wait(); });
    media.SetWaitLimitMs(30);
    EXPECT_FALSE(media.LoadAndWait(u"/media/clip.avi"));
    EXPECT_FALSE(media.IsLoadPending());
    EXPECT_EQ(first.Heard(), (Lines{"error /media/clip.avi"}));
    media.RemoveSink(&first);  // the late load must not reach it
    release.set_value();
    media.SetWaitLimitMs(CAsyncCaller::kDefaultWaitLimitMs);
    EXPECT_TRUE(media.DrainQueue());
    EXPECT_EQ(first.Heard().size(), 1u);
}

// While a load hangs (a server that does not answer), the waiting forms
// return at once, unanswered, and hold no thread of the pool; once the load
// ends, they wait for their effect again.
TEST_F(MediaImplTest, WaitsDoNotWaitBehindALoadUnderWay)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    script->onRender = [answered](const CString&) { answered.wait(); };
    auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, CMediaLoads::kStreamWindowBytes, 1);
    media.SetMediaLoads(loads);
    media.SetWaitLimitMs(INT32_MAX);  // a wait behind the load would last for good
    media.AddSink(&first);
    media.LoadAsync(u"/media/clip.avi");
    ASSERT_TRUE(WaitUntil([&] { return script->WasCalled("RenderFile /media/clip.avi"); }));
    EXPECT_FALSE(media.Pause());
    EXPECT_FALSE(media.Suspend());
    EXPECT_FALSE(media.Seek(1.0f));
    EXPECT_FALSE(media.Update());
    EXPECT_FALSE(media.Unload());
    // The one thread of the pool is free for another video.
    CRecordingFrameSink otherFrames;
    CVideoMediaImpl other(&otherFrames, &factory);
    other.SetMediaLoads(loads);
    std::atomic<bool> ran{false};
    other.Queue([&] { ran = true; });
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(media.IsLoadPending());
    answer.set_value();
    ASSERT_TRUE(media.DrainQueue());
    EXPECT_EQ(first.Heard(), (Lines{"buffered"}));
    media.RemoveSink(&first);
}

// The presentation's loads take no more threads than its load pool has: a
// load past them waits its turn, and one unloaded meanwhile never starts,
// while its video's other calls go on at once.
TEST_F(MediaImplTest, ALoadQueuedBehindTheLoadThreadsAndUnloadedNeverStarts)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    script->onRender = [answered](const CString& source) {
        if (source == CString(u"/media/hang.avi"))
            answered.wait();
    };
    auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, CMediaLoads::kStreamWindowBytes, 1, 1);
    media.SetMediaLoads(loads);
    media.LoadAsync(u"/media/hang.avi");
    ASSERT_TRUE(WaitUntil([&] { return script->WasCalled("RenderFile /media/hang.avi"); }));

    CRecordingFrameSink queuedFrames;
    CVideoMediaImpl queued(&queuedFrames, &factory);
    queued.SetMediaLoads(loads);
    queued.AddSink(&second);
    queued.LoadAsync(u"/media/queued.avi");
    EXPECT_TRUE(queued.IsBlockingCallPending());
    queued.AbortLoads();
    EXPECT_FALSE(queued.IsBlockingCallPending());
    std::atomic<bool> ran{false};
    queued.Queue([&] { ran = true; });
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); })) << "not held behind the load taken back";
    EXPECT_EQ(loads->GetVideoLoadPool().GetThreadCount(), 1u);

    answer.set_value();
    ASSERT_TRUE(WaitUntil([&] { return !media.IsBlockingCallPending(); }));
    ASSERT_TRUE(media.DrainQueue());
    ASSERT_TRUE(queued.DrainQueue());
    EXPECT_FALSE(script->WasCalled("RenderFile /media/queued.avi"));
    EXPECT_TRUE(second.Heard().empty());
    queued.RemoveSink(&second);
}

// A load whose header does not come within the presentation's bound (a
// server that never answers, or trickles) is ended, fails for that, and
// says so in the log; its load thread is free again.
TEST_F(MediaImplTest, ALoadWithoutAHeaderWithinTheBoundFailsSayingSo)
{
    CScopedRecordingLog log;
    auto loads = CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, CMediaLoads::kStreamWindowBytes, 1, 1);
    loads->SetVideoHeaderLimitMs(30);
    script->onRender = [this](const CString&) {
        EXPECT_TRUE(WaitUntil([&] { return script->WasCalled("Abort"); })) << "the build ended";
    };
    media.SetMediaLoads(loads);
    media.AddSink(&first);
    media.LoadAsync(u"/media/hang.avi");
    ASSERT_TRUE(WaitUntil([&] { return !media.IsLoadPending(); }));
    EXPECT_EQ(first.Heard(), (Lines{"error /media/hang.avi"}));
    EXPECT_TRUE(media.GetBackend().HasFailed());
    bool logged = false;
    for (const CLoggedEntry& entry : log.GetEntries())
        logged = logged || entry.text.find(u"no media header within 30 ms") != std::u16string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(loads->GetDeadlines().GetArmedCount(), 0u);

    // A load that reads its header in time is not ended afterwards.
    script->onRender = nullptr;
    script->ClearCalls();
    media.LoadAsync(u"/media/clip.avi");
    ASSERT_TRUE(WaitUntil([&] { return !media.IsLoadPending(); }));
    EXPECT_TRUE(media.GetBackend().IsLoaded());
    EXPECT_EQ(loads->GetDeadlines().GetArmedCount(), 0u);
    EXPECT_FALSE(script->WasCalled("Abort"));
    media.RemoveSink(&first);
}

TEST_F(MediaImplTest, ASinkMayRemoveItselfWhileHearing)
{
    first.onBuffered = [&] { media.RemoveSink(&first); };
    media.AddSink(&first);
    media.AddSink(&second);
    media.CreateGraph();
    ASSERT_TRUE(media.LoadAndWait(u"/media/clip.avi"));
    EXPECT_EQ(first.Heard(), (Lines{"buffered"}));
    EXPECT_EQ(second.Heard(), (Lines{"buffered"}));
    EXPECT_EQ(media.GetSinkCount(), 1);
}

TEST_F(MediaImplTest, DestroyingWithCallsQueuedRunsNoneAgainstTheBackend)
{
    {
        CVideoMediaImpl doomed(&frames, &factory);
        // Holds the worker until the destruction has stopped the caller, however late it starts.
        doomed.Queue([&doomed] { EXPECT_TRUE(WaitUntil([&] { return doomed.IsStopped(); })) << "the stop"; });
        doomed.SetWaitLimitMs(10);
        EXPECT_FALSE(doomed.CreateGraph());  // gives up: the worker is held
    }
    EXPECT_EQ(script->GetGraphsMade(), 0);
}

}  // namespace

namespace {

// A load no thread can be made for fails in its turn, saying why in the
// log and to its sinks; once threads can be made, the next load loads.
TEST_F(MediaImplTest, ALoadNoThreadCanBeMadeForFailsSayingWhy)
{
    CScopedRecordingLog log;
    media.SetMediaLoads(CMediaLoads::Make());
    media.AddSink(&first);
    CThread::SetStartsRefused(true);
    media.LoadAsync(u"/media/clip.avi");
    CThread::SetStartsRefused(false);
    media.PostUpdate();  // the next call runs the refusal in its turn
    ASSERT_TRUE(WaitUntil([&] { return !media.IsLoadPending(); }));
    ASSERT_TRUE(media.DrainQueue());
    EXPECT_EQ(first.Heard(), (Lines{"error /media/clip.avi"}));
    bool logged = false;
    for (const CLoggedEntry& entry : log.GetEntries())
        logged = logged || entry.text.find(u"no thread to load it: Thread.Start: start failed") != std::u16string::npos;
    EXPECT_TRUE(logged);

    media.LoadAsync(u"/media/clip.avi");
    ASSERT_TRUE(WaitUntil([&] { return !media.IsLoadPending(); }));
    EXPECT_EQ(first.Heard(), (Lines{"error /media/clip.avi", "buffered"}));
    media.RemoveSink(&first);
}

}  // namespace

// Many videos of one presentation against servers that hang, over the FFmpeg
// backend and real HTTP: one that takes connections and never answers, one
// that trickles a byte at a time. The loads take no more threads than the
// presentation's load pool has, each fails with "onMediaError" once it has
// gone the header bound without its media's header (saying so in the log),
// and the threads go once the loads have ended.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessThreads.h"
#include "WaitUntil.h"
#include "components/MediaComponentDoubles.h"
#include "components/media/Video.h"
#include "foundation/RecordingLog.h"
#include "foundation/net/HttpTransport.h"
#include "media/stream/MediaLoads.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/SilentServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

namespace {

using namespace std::chrono_literals;

class CCountingListener : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        (event.GetId() == kEventOnBuffered ? buffered : failed)++;
        return false;
    }
    int buffered = 0;
    int failed = 0;
};

class FfmpegVideoLoadBounds : public testing::Test {
protected:
    static constexpr int32_t kHeaderLimitMs = 300;

    FfmpegVideoLoadBounds()
    {
        ResetClientModeFlag();
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport());
        CFfmpegVideoOptions options;
        options.listCaptureDevices = [] { return std::vector<std::string>(); };
        backend = CreateFfmpegVideoBackend(options);
        loads->SetVideoHeaderLimitMs(kHeaderLimitMs);
        host.loads = loads;
    }
    ~FfmpegVideoLoadBounds() override
    {
        for (auto& video : videos) {
            host.registry.RemoveListener(video->GetVirtualAssetId(), kEventOnBuffered, &listener);
            host.registry.RemoveListener(video->GetVirtualAssetId(), kEventOnMediaError, &listener);
        }
        videos.clear();
        SetHttpTransport(nullptr);
    }

    void StartLoads(const std::vector<CString>& sources)
    {
        for (const CString& source : sources) {
            videos.push_back(std::make_unique<CVideo>());
            CVideo& video = *videos.back();
            video.Initialize(&host);
            video.GetVideoBuffer()->SetVideoBackend(backend);
            video.AddSink();
            host.registry.AddListener(video.GetVirtualAssetId(), kEventOnBuffered, &listener);
            host.registry.AddListener(video.GetVirtualAssetId(), kEventOnMediaError, &listener);
            video.SetRemoteSource(source);
            video.SetConnect(true);
            video.LoadAsync();
        }
    }

    // Waits until every load has reported; answers the most load threads and
    // the most threads of the process seen meanwhile.
    std::pair<int, int> AwaitReports(int expected)
    {
        int mostLoadThreads = 0;
        int mostThreads = 0;
        EXPECT_TRUE(WaitUntil([&] {
            // The pool's own count: a thread's name is its maker's until it
            // names itself, so counting by name would count threads being made.
            mostLoadThreads = std::max(mostLoadThreads, static_cast<int>(loads->GetVideoLoadPool().GetThreadCount()));
            mostThreads = std::max(mostThreads, ThreadsOfThisProcess());
            host.DeliverPosted();
            return listener.buffered + listener.failed == expected;
        })) << "every load reported";
        return {mostLoadThreads, mostThreads};
    }

    static int LoggedHeaderFailures(const CScopedRecordingLog& log)
    {
        const std::u16string reason = u"no media header within 300 ms";
        int count = 0;
        for (const CLoggedEntry& entry : log.GetEntries())
            count += entry.text.find(reason) != std::u16string::npos ? 1 : 0;
        return count;
    }

    std::shared_ptr<IVideoGraphFactory> backend;
    std::shared_ptr<CMediaLoads> loads = CMediaLoads::Make();
    CPlayerHost host;
    CCountingListener listener;
    std::vector<std::unique_ptr<CVideo>> videos;
};

// Forty videos of a server that never answers: four load at a time, each
// fails after the header bound, and the process holds no more than the
// presentation's few threads meanwhile; they go once the loads have ended.
TEST_F(FfmpegVideoLoadBounds, ASilentServersVideosTakeTheFewLoadThreadsAndFailAfterTheHeaderBound)
{
    CScopedRecordingLog log;
    CSilentServer silent;
    const int before = BaselineThreadsOfThisProcess();
    constexpr int kVideos = 40;
    std::vector<CString> sources;
    for (int i = 0; i < kVideos; ++i)
        sources.push_back(silent.URL("/video" + std::to_string(i) + ".avi"));
    StartLoads(sources);
    const auto [mostLoadThreads, mostThreads] = AwaitReports(kVideos);
    RecordProperty("threads_before", before);
    RecordProperty("most_threads", mostThreads);
    RecordProperty("most_load_threads", mostLoadThreads);
    EXPECT_EQ(listener.failed, kVideos);
    EXPECT_LE(mostLoadThreads, static_cast<int>(CMediaLoads::kVideoLoadThreads));
    // The load threads, the players' and the header watch's.
    EXPECT_LE(mostThreads, before + static_cast<int>(CMediaLoads::kVideoLoadThreads + CMediaLoads::kVideoThreads) + 1);
    EXPECT_EQ(LoggedHeaderFailures(log), kVideos);
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() <= before; })) << "the idle threads gone";
}

// A server that sends a byte now and then, for as long as it is read, never
// gives the header in time: the load fails after the bound all the same.
TEST_F(FfmpegVideoLoadBounds, ATricklingServersVideoFailsAfterTheHeaderBound)
{
    CScopedRecordingLog log;
    CLoopbackHttpServer server(true);
    server.Route("/trickle.avi", [](const CReceivedRequest&, CReplyChannel& reply) {
        if (!reply.SendHead(200, {"Content-Type: video/avi", "Content-Length: 100000000"}) || !reply.Send("RIFF"))
            return;
        while (reply.Send(std::string(1, '\0')))
            std::this_thread::sleep_for(50ms);
    });
    StartLoads(
        {CString::FromAnsi(server.URL("/trickle.avi").c_str()), CString::FromAnsi(server.URL("/trickle.avi").c_str())});
    AwaitReports(2);
    EXPECT_EQ(listener.failed, 2);
    EXPECT_EQ(LoggedHeaderFailures(log), 2);
}

// Loads are bounded per server too: more videos of a server that never
// answers than the presentation has load threads take that server's share
// only, and a video of a good server, made after them, buffers while they
// still wait for their header (their bound is far off), as it would alone.
TEST_F(FfmpegVideoLoadBounds, ADeadServersLoadsHoldBackOnlyTheirOwn)
{
    CSilentServer silent;
    CLoopbackHttpServer good(true);
    CVideoTestMedia& media = CVideoTestMedia::Get();
    good.AnswerWithRanges("/clip.avi", media.Read(media.Clip()));
    loads->SetVideoHeaderLimitMs(600000);
    std::vector<CString> sources;
    for (size_t i = 0; i < CMediaLoads::kVideoLoadThreads + 4; ++i)
        sources.push_back(silent.URL("/video" + std::to_string(i) + ".avi"));
    StartLoads(sources);
    StartLoads({CString::FromAnsi(good.URL("/clip.avi").c_str())});
    EXPECT_TRUE(WaitUntil([&] {
        host.DeliverPosted();
        return listener.buffered == 1;
    })) << "the good server's video buffered beside the dead loads";
    EXPECT_EQ(listener.failed, 0) << "the dead loads still wait for their header";
}

}  // namespace

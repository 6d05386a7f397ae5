// Videos of one presentation against its media bounds, over the FFmpeg
// backend and real HTTP: frames larger than the picture cap, and more
// videos than the media memory holds, fail with "onMediaError" (saying why,
// with the figures) while the bytes counted stay within the bound; what the
// bound is for fits in it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "components/MediaComponentDoubles.h"
#include "components/media/Video.h"
#include "foundation/net/HttpTransport.h"
#include "media/stream/MediaLoads.h"
#include "media/video/VideoEventSink.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

namespace {

// The process's resident bytes now (VmRSS), or -1.
int64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// Keeps the message of each load failure the player reports.
class CFailureSink : public IVideoEventSink {
public:
    void OnMediaComplete() override {}
    void OnBuffered() override {}
    void OnMediaError(const CString& message) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Messages.push_back(message.ToUtf8());
    }
    std::vector<std::string> GetMessages()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Messages;
    }

private:
    std::mutex m_Lock;
    std::vector<std::string> m_Messages;
};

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

class FfmpegVideoBounds : public testing::Test {
protected:
    static constexpr int kVideos = 8;

    FfmpegVideoBounds()
    {
        ResetClientModeFlag();
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport());
        CFfmpegVideoOptions options;
        options.listCaptureDevices = [] { return std::vector<std::string>(); };
        backend = CreateFfmpegVideoBackend(options);
        host.loads = loads;
    }
    ~FfmpegVideoBounds() override
    {
        for (auto& video : videos) {
            video->GetVideoBuffer()->GetMedia().RemoveSink(&failures);
            host.registry.RemoveListener(video->GetVirtualAssetId(), kEventOnBuffered, &listener);
            host.registry.RemoveListener(video->GetVirtualAssetId(), kEventOnMediaError, &listener);
        }
        videos.clear();
        SetHttpTransport(nullptr);
    }

    // Starts kVideos loads of the file, served by the loopback server, and
    // waits until each has reported; answers the most bytes counted meanwhile.
    int64_t LoadAll(const std::string& path)
    {
        server.Answer("/video.avi", 200, media.Read(path), {"Content-Type: video/avi"});
        return LoadSources(std::vector<std::string>(kVideos, server.URL("/video.avi")));
    }

    // Starts a load of each source at once and waits until each has reported.
    int64_t LoadSources(const std::vector<std::string>& sources)
    {
        for (const std::string& source : sources) {
            videos.push_back(std::make_unique<CVideo>());
            CVideo& video = *videos.back();
            video.Initialize(&host);
            video.GetVideoBuffer()->SetVideoBackend(backend);
            video.AddSink();
            host.registry.AddListener(video.GetVirtualAssetId(), kEventOnBuffered, &listener);
            host.registry.AddListener(video.GetVirtualAssetId(), kEventOnMediaError, &listener);
            video.GetVideoBuffer()->GetMedia().AddSink(&failures);
            video.SetRemoteSource(CString::FromAnsi(source.c_str()));
            video.SetConnect(true);
            video.LoadAsync();
        }
        int64_t most = 0;
        EXPECT_TRUE(WaitUntil([&] {
            most = std::max(most, loads->GetMemory()->GetHeld());
            host.DeliverPosted();
            return listener.buffered + listener.failed == static_cast<int>(sources.size());
        })) << "every video's load reported";
        return std::max(most, loads->GetMemory()->GetHeld());
    }

    CVideoTestMedia& media = CVideoTestMedia::Get();
    CLoopbackHttpServer server{true};
    std::shared_ptr<IVideoGraphFactory> backend;
    std::shared_ptr<CMediaLoads> loads = CMediaLoads::Make();
    CPlayerHost host;
    CCountingListener listener;
    CFailureSink failures;
    std::vector<std::unique_ptr<CVideo>> videos;
};

// 8000 x 8000 frames: refused from the stream's shape, before any frame of
// that size is made.
TEST_F(FfmpegVideoBounds, FramesAboveThePictureCapFailEveryLoad)
{
    const std::string path =
        media.Make("huge.avi", "-f lavfi -i color=c=blue:s=8000x8000:r=2:d=1", "-c:v mjpeg -q:v 31");
    const int64_t resident = ResidentBytes();
    const int64_t most = LoadAll(path);
    RecordProperty("most_counted_bytes", std::to_string(most));
    RecordProperty("resident_growth_bytes", std::to_string(ResidentBytes() - resident));
    EXPECT_EQ(listener.failed, kVideos);
    EXPECT_EQ(most, 0);
}

// Frames within the cap, but more than the memory holds: the first few
// load, the others fail saying why, and the bytes counted never pass the bound.
TEST_F(FfmpegVideoBounds, VideosPastTheMediaMemoryFailAndTheRestPlay)
{
    const std::string path = media.Make("large.avi", "-f lavfi -i color=c=green:s=2000x2000:r=2:d=1",
                                        "-c:v mjpeg -pix_fmt yuvj420p -q:v 31");
    const int64_t perVideo = CMediaLoads::VideoGraphBytes(2000, 2000, 12) + int64_t{2048} * 2048 * 4;
    const int64_t resident = ResidentBytes();
    const int64_t most = LoadAll(path);
    RecordProperty("most_counted_bytes", std::to_string(most));
    RecordProperty("resident_growth_bytes", std::to_string(ResidentBytes() - resident));
    EXPECT_LE(most, CMediaLoads::kHeldBytes);
    // Loads run side by side: one may hold its graph's bytes while another
    // asks for its display block, so fewer than the bound's share may load,
    // but never none.
    EXPECT_GE(listener.buffered, 1);
    EXPECT_LE(listener.buffered, static_cast<int>(CMediaLoads::kHeldBytes / perVideo));
    EXPECT_EQ(listener.failed, kVideos - listener.buffered);
    for (const std::string& message : failures.GetMessages())
        EXPECT_NE(message.find("over the presentation's media bound: needs "), std::string::npos) << message;
    EXPECT_EQ(failures.GetMessages().size(), static_cast<size_t>(listener.failed));

    // One that loaded shows its frames.
    auto loaded = std::find_if(videos.begin(), videos.end(), [](const auto& v) { return v->IsReady(); });
    ASSERT_NE(loaded, videos.end());
    CVideoBuffer& buffer = *(*loaded)->GetVideoBuffer();
    buffer.SetDirty(false);
    ASSERT_TRUE(buffer.UpdateOnce());
    (*loaded)->Play();
    EXPECT_TRUE(WaitUntil([&] { return buffer.IsDirty(); })) << "a frame of the loaded video";
}

// A refusal gives the bytes the video needs and what the bound holds.
TEST_F(FfmpegVideoBounds, ARefusalSaysWhatWasNeededAndWhatIsInUse)
{
    loads = CMediaLoads::Make(int64_t{2} << 20);
    host.loads = loads;
    LoadSources({"file://" + media.Clip()});
    ASSERT_EQ(listener.failed, 1);
    // The video's own sink hears first: the test's may still be on its way.
    ASSERT_TRUE(WaitUntil([&] { return !failures.GetMessages().empty(); }));
    const std::vector<std::string> messages = failures.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "over the presentation's media bound: needs " +
                               std::to_string(CMediaLoads::VideoGraphBytes(320, 240, 12)) + " bytes, 0 of " +
                               std::to_string(int64_t{2} << 20) + " in use");
    EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
}

// What the bound is for: one 3840 x 2160 H.264 video and sixteen of
// 640 x 360 with their sound load together within it.
TEST_F(FfmpegVideoBounds, OneUltraHdVideoAndSixteenSmallOnesLoadTogether)
{
    std::vector<std::string> sources{"file://" + media.Make("uhd.mp4", "-f lavfi -i testsrc2=s=3840x2160:r=25:d=0.4",
                                                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p")};
    const std::string small =
        media.Make("small.mp4", "-f lavfi -i testsrc2=s=640x360:r=25:d=1 -f lavfi -i sine=duration=1",
                   "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    sources.insert(sources.end(), 16, "file://" + small);
    const int64_t most = LoadSources(sources);
    RecordProperty("most_counted_bytes", std::to_string(most));
    EXPECT_EQ(listener.buffered, 17);
    EXPECT_EQ(failures.GetMessages(), std::vector<std::string>());
    EXPECT_LE(most, CMediaLoads::kHeldBytes);
    EXPECT_EQ(loads->GetMemory()->GetHeld(), CMediaLoads::VideoGraphBytes(3840, 2160, 12) + int64_t{4096} * 4096 * 4 +
                                                 16 * (CMediaLoads::VideoGraphBytes(640, 360, 12) + 1024 * 512 * 4));
}

}  // namespace

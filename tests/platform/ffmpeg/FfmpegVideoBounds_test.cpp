// Videos of one presentation against its media bounds, over the FFmpeg
// backend and real HTTP: frames larger than the picture cap, and more
// videos than the media memory holds, fail with "onMediaError" while the
// bytes counted stay within the bound.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "components/MediaComponentDoubles.h"
#include "components/media/Video.h"
#include "foundation/net/HttpTransport.h"
#include "media/stream/MediaLoads.h"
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
    static constexpr int kVideos = 6;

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
        for (int i = 0; i < kVideos; ++i) {
            videos.push_back(std::make_unique<CVideo>());
            CVideo& video = *videos.back();
            video.Initialize(&host);
            video.GetVideoBuffer()->SetVideoBackend(backend);
            video.AddSink();
            host.registry.AddListener(video.GetVirtualAssetId(), kEventOnBuffered, &listener);
            host.registry.AddListener(video.GetVirtualAssetId(), kEventOnMediaError, &listener);
            video.SetRemoteSource(CString::FromAnsi(server.URL("/video.avi").c_str()));
            video.SetConnect(true);
            video.LoadAsync();
        }
        int64_t most = 0;
        EXPECT_TRUE(WaitUntil([&] {
            most = std::max(most, loads->GetMemory()->GetHeld());
            host.DeliverPosted();
            return listener.buffered + listener.failed == kVideos;
        })) << "every video's load reported";
        return std::max(most, loads->GetMemory()->GetHeld());
    }

    CVideoTestMedia& media = CVideoTestMedia::Get();
    CLoopbackHttpServer server{true};
    std::shared_ptr<IVideoGraphFactory> backend;
    std::shared_ptr<CMediaLoads> loads = std::make_shared<CMediaLoads>();
    CPlayerHost host;
    CCountingListener listener;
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
// load, the others fail, and the bytes counted never pass the bound.
TEST_F(FfmpegVideoBounds, VideosPastTheMediaMemoryFailAndTheRestPlay)
{
    const std::string path =
        media.Make("large.avi", "-f lavfi -i color=c=green:s=1600x1600:r=2:d=1", "-c:v mjpeg -q:v 31");
    const int64_t perVideo = CMediaLoads::VideoGraphBytes(1600, 1600) + int64_t{2048} * 2048 * 4;
    const int64_t resident = ResidentBytes();
    const int64_t most = LoadAll(path);
    RecordProperty("most_counted_bytes", std::to_string(most));
    RecordProperty("resident_growth_bytes", std::to_string(ResidentBytes() - resident));
    EXPECT_LE(most, CMediaLoads::kHeldBytes);
    EXPECT_EQ(listener.buffered, static_cast<int>(CMediaLoads::kHeldBytes / perVideo));
    EXPECT_EQ(listener.failed, kVideos - listener.buffered);

    // One that loaded shows its frames.
    auto loaded = std::find_if(videos.begin(), videos.end(), [](const auto& v) { return v->IsReady(); });
    ASSERT_NE(loaded, videos.end());
    CVideoBuffer& buffer = *(*loaded)->GetVideoBuffer();
    buffer.SetDirty(false);
    ASSERT_TRUE(buffer.UpdateOnce());
    (*loaded)->Play();
    EXPECT_TRUE(WaitUntil([&] { return buffer.IsDirty(); })) << "a frame of the loaded video";
}

}  // namespace

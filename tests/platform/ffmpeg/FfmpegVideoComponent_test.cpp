// A video component over the FFmpeg backend, end to end: the clip is made by
// ffmpeg, loaded through LoadFrom, reported through the presentation's host
// and shown in the video buffer's display pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "components/MediaComponentDoubles.h"
#include "components/media/Video.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/net/URL.h"
#include "loading/ICECoordinator.h"
#include "media/video/VideoDirectShow.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

namespace {

using namespace std::chrono_literals;

// Notes the events of the video's id and the thread they came on.
class CThreadNotingListener : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        heard.push_back(event.GetId());
        threads.push_back(std::this_thread::get_id());
        return false;
    }
    std::vector<int32_t> heard;
    std::vector<std::thread::id> threads;
};

class FfmpegVideoComponent : public testing::Test {
protected:
    FfmpegVideoComponent()
    {
        ResetClientModeFlag();
        CFfmpegVideoOptions options;
        options.listCaptureDevices = [] { return std::vector<std::string>(); };
        backend = CreateFfmpegVideoBackend(options);
        video.Initialize(&host);
        video.GetVideoBuffer()->SetVideoBackend(backend);
        video.AddSink();
        host.registry.AddListener(video.GetVirtualAssetId(), kEventOnBuffered, &listener);
        host.registry.AddListener(video.GetVirtualAssetId(), kEventOnMediaError, &listener);
    }
    ~FfmpegVideoComponent() override
    {
        host.registry.RemoveListener(video.GetVirtualAssetId(), kEventOnBuffered, &listener);
        host.registry.RemoveListener(video.GetVirtualAssetId(), kEventOnMediaError, &listener);
    }

    CScratchDirectory folder;
    std::shared_ptr<IVideoGraphFactory> backend;

    // The test's thread stands in for the control thread: it delivers what was posted.
    CPlayerHost host;
    CThreadNotingListener listener;
    CVideo video;
};

TEST_F(FfmpegVideoComponent, AClipLoadsReportsBufferedAndShowsItsColour)
{
    // Ten raw frames of one colour (blue 20, green 200, red 40).
    const std::string path = CVideoTestMedia::Get().Make("green.avi", "-f lavfi -i color=c=0x28C814:s=64x48:r=25:d=0.4",
                                                         "-c:v rawvideo -pix_fmt bgr24");
    ASSERT_EQ(video.LoadFrom(CString::FromAnsi(path.c_str())), 1);
    host.DeliverPosted();
    ASSERT_EQ(listener.heard, std::vector<int32_t>{kEventOnBuffered});
    EXPECT_EQ(listener.threads.front(), std::this_thread::get_id());

    CVideoBuffer& buffer = *video.GetVideoBuffer();
    EXPECT_EQ(buffer.GetRawFormat().width, 64);
    EXPECT_FLOAT_EQ(buffer.GetTextureScaleV(), 0.75f);
    // The first picture shows as the load ends.
    ASSERT_TRUE(buffer.IsDirty());
    buffer.UseRawBuffer([](const std::vector<uint8_t>& pixels, const ImagePixelFormat& format) {
        const uint8_t* pixel = pixels.data() + 10 * format.pitch + 4 * 10;
        EXPECT_NEAR(pixel[0], 20, 12);
        EXPECT_NEAR(pixel[1], 200, 12);
        EXPECT_NEAR(pixel[2], 40, 12);
    });
}

// A Windows Media file reaches the video through the interpreter coordinator,
// which hands over only its path; the backend then decodes its first frame.
TEST_F(FfmpegVideoComponent, AWmvOpenedThroughTheCoordinatorPlaysItsFirstFrame)
{
    const std::string path = CVideoTestMedia::Get().Make("coordinated.wmv", CVideoTestMedia::kRedOverBlue, "-c:v wmv2");
    CICECoordinator coordinator;
    ASSERT_EQ(
        coordinator.CreateComponentFromURL(CURL(CString(u"file://") + CString::FromAnsi(path.c_str())), &video, 0), 0);
    video.SetConnect(true);
    ASSERT_TRUE(video.Load(true));
    host.DeliverPosted();
    ASSERT_EQ(listener.heard, std::vector<int32_t>{kEventOnBuffered});

    CVideoBuffer& buffer = *video.GetVideoBuffer();
    EXPECT_FLOAT_EQ(buffer.GetTextureScaleU(), 0.625f);
    ASSERT_TRUE(buffer.IsDirty());
    buffer.UseRawBuffer([](const std::vector<uint8_t>& pixels, const ImagePixelFormat& format) {
        // Rows are kept bottom up: the picture's red top half is in the later rows.
        const uint8_t* bottom = pixels.data() + 20 * format.pitch + 4 * 20;
        const uint8_t* top = pixels.data() + 200 * format.pitch + 4 * 20;
        EXPECT_GT(bottom[0], 190);
        EXPECT_LT(bottom[2], 60);
        EXPECT_LT(top[0], 60);
        EXPECT_GT(top[2], 190);
    });
}

TEST_F(FfmpegVideoComponent, AMissingFileReportsAMediaError)
{
    EXPECT_EQ(video.LoadFrom(CString::FromAnsi(folder.Of("missing.avi").c_str())), 0);
    host.DeliverPosted();
    EXPECT_EQ(listener.heard, std::vector<int32_t>{kEventOnMediaError});
}

// The bytes of an AVI with every picture's data zeroed: its header reads,
// none of its pictures decodes.
std::string WithPicturesZeroed(std::string avi)
{
    size_t at = avi.find("movi");
    if (at == std::string::npos)
        return avi;
    at += 4;
    while (at + 8 <= avi.size() && avi.compare(at, 4, "idx1") != 0) {
        const uint32_t size = static_cast<uint8_t>(avi[at + 4]) | static_cast<uint8_t>(avi[at + 5]) << 8 |
                              static_cast<uint8_t>(avi[at + 6]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(avi[at + 7])) << 24;
        if (avi.compare(at + 2, 2, "dc") == 0)
            std::fill(avi.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8, avi.size())),
                      avi.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8 + size, avi.size())), '\0');
        at += 8 + size + (size & 1);
    }
    return avi;
}

// What a script hears of a video, case by case: onBuffered only for media
// whose first picture decoded, onMediaComplete only at the real end, and
// onMediaError for a refused address or range, a connection dropped while
// playing (after what came was shown, the reason logged as it happens), and
// pictures that do not decode. A failed load gives its display block back.
TEST_F(FfmpegVideoComponent, EachOutcomeIsHeardAsItsEvents)
{
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    SetHttpTransport(CreateCurlHttpTransport());
    CVideoTestMedia& media = CVideoTestMedia::Get();
    // Its index first; each picture larger than FFmpeg's read buffer, so
    // that cueing the start after the header is a jump back, a new range.
    const std::string clip =
        media.Make("events.mp4", CVideoTestMedia::kPictureAndTone,
                   "-vf scale=320:240,noise=alls=30:allf=t -c:v mpeg4 -q:v 4 -movflags faststart -shortest");
    const std::string bytes = media.Read(clip);
    CLoopbackHttpServer server;
    server.AnswerWithRanges("/clip.mp4", bytes);
    // The first request is answered well, every later range with another start.
    server.Route("/refused.mp4", [&](const CReceivedRequest& request, CReplyChannel& reply) {
        const std::string range = request.Header("range");
        const size_t first = std::strtoull(range.c_str() + 6, nullptr, 10);
        const size_t claimed = range == "bytes=0-" ? first : first + 1000;
        if (reply.SendHead(
                206, {"Content-Length: " + std::to_string(bytes.size() - first),
                      "Content-Range: bytes " + std::to_string(claimed) + "-" +
                          std::to_string(claimed + bytes.size() - first - 1) + "/" + std::to_string(bytes.size())}))
            reply.Send(bytes.substr(first));
    });
    // The connection drops once two thirds of the file are sent.
    server.Route("/dropped.mp4", [&](const CReceivedRequest& request, CReplyChannel& reply) {
        const size_t first = std::strtoull(request.Header("range").c_str() + 6, nullptr, 10);
        const size_t cut = bytes.size() * 2 / 3;
        if (reply.SendHead(206, {"Content-Length: " + std::to_string(bytes.size() - first),
                                 "Content-Range: bytes " + std::to_string(first) + "-" +
                                     std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size())}))
            reply.Send(bytes.substr(first, first < cut ? cut - first : 0));
    });
    const std::string undecodable = media.Write("undecodable.avi", WithPicturesZeroed(media.Read(media.Clip())));

    struct Case {
        const char* name;
        std::string source;
        std::vector<int32_t> heard;
    };
    const Case cases[] = {
        {"a file that plays", clip, {kEventOnBuffered, kEventOnMediaComplete}},
        {"an address refused", server.URL("/missing.mp4"), {kEventOnMediaError}},
        {"a range refused", server.URL("/refused.mp4"), {kEventOnMediaError}},
        {"a connection dropped", server.URL("/dropped.mp4"), {kEventOnBuffered, kEventOnMediaError}},
        {"pictures that do not decode", undecodable, {kEventOnMediaError}},
    };
    for (const Case& c : cases) {
        CScopedRecordingLog log;
        CVideo played;
        played.Initialize(&host);
        CVideoBuffer& buffer = *played.GetVideoBuffer();
        buffer.SetVideoBackend(backend);
        buffer.GetMedia().GetBackend().SetAutoPlay(true);
        played.AddSink();
        CThreadNotingListener heard;
        for (int32_t id : {kEventOnBuffered, kEventOnMediaComplete, kEventOnMediaError})
            host.registry.AddListener(played.GetVirtualAssetId(), id, &heard);
        played.LoadFrom(CString::FromAnsi(c.source.c_str()));
        played.SetUnclocked(true);  // frames as fast as they decode
        // Updates until the last event expected, then a few more: nothing else comes.
        EXPECT_TRUE(WaitUntil([&] {
            buffer.GetMedia().Update();
            host.DeliverPosted();
            return heard.heard.size() >= c.heard.size();
        })) << c.name;
        for (int i = 0; i < 5; ++i)
            buffer.GetMedia().Update();
        host.DeliverPosted();
        EXPECT_EQ(heard.heard, c.heard) << c.name;
        if (c.heard.front() == kEventOnMediaError) {
            EXPECT_EQ(buffer.GetHeldFrameBytes(), 0) << c.name;
        }
        const bool dropped = c.source.find("dropped") != std::string::npos;
        bool loggedAsItHappened = false;
        for (const CLoggedEntry& entry : log.GetEntries())
            loggedAsItHappened = loggedAsItHappened || entry.text.find(u"Update ( ") != std::u16string::npos;
        EXPECT_EQ(loggedAsItHappened, dropped) << c.name;
        for (int32_t id : {kEventOnBuffered, kEventOnMediaComplete, kEventOnMediaError})
            host.registry.RemoveListener(played.GetVirtualAssetId(), id, &heard);
        played.RemoveSink();
    }
    SetHttpTransport(nullptr);
}

}  // namespace

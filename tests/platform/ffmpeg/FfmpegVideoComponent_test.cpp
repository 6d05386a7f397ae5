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
#include "foundation/ScratchDirectory.h"
#include "foundation/net/URL.h"
#include "loading/ICECoordinator.h"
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

    // Asks the buffer for one update and waits for the frame to arrive.
    static bool AwaitNextFrame(CVideoBuffer& buffer)
    {
        buffer.SetDirty(false);
        if (!buffer.UpdateOnce())
            return false;
        return WaitUntil([&] { return buffer.IsDirty(); });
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
    ASSERT_TRUE(AwaitNextFrame(buffer));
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
    ASSERT_TRUE(AwaitNextFrame(buffer));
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

}  // namespace

// A video component over the FFmpeg backend, end to end: the clip is encoded
// here with the FFmpeg libraries, loaded through LoadFrom, reported through
// the presentation's host and shown in the video buffer's display pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/media/Video.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/net/URL.h"
#include "loading/ICECoordinator.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegLibraries.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

namespace {

using namespace std::chrono_literals;

// An AVI of raw 24-bit frames of one colour, 25 frames a second.
bool WriteSolidColourAvi(const std::string& path, int width, int height, int frames, uint8_t b, uint8_t g, uint8_t r)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    CAvCodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    AVStream* stream = avformat_new_stream(format, nullptr);
    bool written = false;
    if (context && stream) {
        context->width = width;
        context->height = height;
        context->pix_fmt = AV_PIX_FMT_BGR24;
        context->time_base = AVRational{1, 25};
        stream->time_base = context->time_base;
        CAvFramePtr frame(av_frame_alloc());
        CAvPacketPtr packet(av_packet_alloc());
        frame->format = AV_PIX_FMT_BGR24;
        frame->width = width;
        frame->height = height;
        written = avcodec_open2(context.get(), codec, nullptr) >= 0 &&
                  avcodec_parameters_from_context(stream->codecpar, context.get()) >= 0 &&
                  avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                  avformat_write_header(format, nullptr) >= 0 && av_frame_get_buffer(frame.get(), 0) >= 0;
        for (int y = 0; written && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = frame->data[0] + y * frame->linesize[0] + 3 * x;
                pixel[0] = b;
                pixel[1] = g;
                pixel[2] = r;
            }
        for (int i = 0; written && i <= frames; ++i) {
            AVFrame* sent = nullptr;
            if (i < frames) {
                frame->pts = i;
                sent = frame.get();
            }
            written = avcodec_send_frame(context.get(), sent) >= 0;
            while (written && avcodec_receive_packet(context.get(), packet.get()) >= 0) {
                av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
                packet->stream_index = stream->index;
                written = av_interleaved_write_frame(format, packet.get()) >= 0;
            }
        }
        written = written && av_write_trailer(format) >= 0;
        avio_closep(&format->pb);
    }
    avformat_free_context(format);
    return written;
}

// Posts land in a queue that the test's thread, standing in for the
// control thread, delivers to the registry.
class CControlThreadHost : public CEventHost {
public:
    void PostLoadEvent(const CEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(event);
    }
    void Deliver()
    {
        std::deque<CEvent> queue;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            queue.swap(m_Queue);
        }
        for (const CEvent& event : queue)
            registry.DispatchEvent(event);
    }

private:
    std::mutex m_Lock;
    std::deque<CEvent> m_Queue;
};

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
    CControlThreadHost host;
    CThreadNotingListener listener;
    CVideo video;
};

TEST_F(FfmpegVideoComponent, AClipLoadsReportsBufferedAndShowsItsColour)
{
    const std::string path = folder.Of("green.avi");
    ASSERT_TRUE(WriteSolidColourAvi(path, 64, 48, 10, 20, 200, 40));
    ASSERT_EQ(video.LoadFrom(CString::FromAnsi(path.c_str())), 1);
    host.Deliver();
    ASSERT_EQ(listener.heard, std::vector<int32_t>{kEventOnBuffered});
    EXPECT_EQ(listener.threads.front(), std::this_thread::get_id());

    CVideoBuffer& buffer = *video.GetVideoBuffer();
    EXPECT_EQ(buffer.GetRawFormat().width, 64);
    EXPECT_FLOAT_EQ(buffer.GetTextureScaleV(), 0.75f);
    buffer.SetDirty(false);
    ASSERT_TRUE(buffer.UpdateOnce());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!buffer.IsDirty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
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
    host.Deliver();
    ASSERT_EQ(listener.heard, std::vector<int32_t>{kEventOnBuffered});

    CVideoBuffer& buffer = *video.GetVideoBuffer();
    EXPECT_FLOAT_EQ(buffer.GetTextureScaleU(), 0.625f);
    buffer.SetDirty(false);
    ASSERT_TRUE(buffer.UpdateOnce());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!buffer.IsDirty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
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
    host.Deliver();
    EXPECT_EQ(listener.heard, std::vector<int32_t>{kEventOnMediaError});
}

}  // namespace

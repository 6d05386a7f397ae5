// 10 s of 640 x 480 video (MPEG-4 part 2 in AVI, 25 frames a second, made by
// ffmpeg at start) played through the FFmpeg video graph without its
// reference clock: decoded, converted to 32-bit bottom-up frames and copied
// by a frame sink as the video buffer does; against FFmpeg decoding the same
// file alone with the same decoder settings. Both decode on threads of their
// own, so both are timed by the wall clock. The ratio of the two should stay
// at most 1.5.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FfmpegClip.h"
#include "foundation/text/CString.h"
#include "media/video/DirectShowFilter.h"
#include "media/video/VideoGraphEvents.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int64_t kFrames = 250;

const std::string& ClipPath()
{
    return FfmpegClip("clip.avi", "-f lavfi -i testsrc=s=640x480:r=25:d=10 -c:v mpeg4 -q:v 3");
}

// Copies every frame into its own block, as the video buffer's sink does.
class CCopyingSink : public IVideoFrameSink {
public:
    void SetFrameSize(int32_t, int32_t, int32_t) override {}
    void DeliverFrame(int32_t, int32_t rows, int32_t pitch, const uint8_t* bytes, int32_t) override
    {
        m_Block.resize(static_cast<size_t>(rows) * static_cast<size_t>(pitch));
        std::memcpy(m_Block.data(), bytes, m_Block.size());
        ++frames;
    }
    void DeliverFrameFlipped(int32_t width, int32_t rows, int32_t pitch, const uint8_t* bytes, int32_t code) override
    {
        DeliverFrame(width, rows, pitch, bytes, code);
    }
    int64_t frames = 0;

private:
    std::vector<uint8_t> m_Block;
};

void BM_GraphPlaysUnpaced(benchmark::State& state)
{
    const std::string& path = ClipPath();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    std::shared_ptr<IVideoGraphFactory> backend = CreateFfmpegVideoBackend();
    CCopyingSink sink;
    for (auto _ : state) {
        DirectShowFilter renderer(&sink);
        renderer.SetSubtype(MediaSubtypeRGB32());
        std::unique_ptr<IVideoGraph> graph = backend->CreateGraph();
        graph->AddRenderer(&renderer, u"TEXTURERENDERER");
        if (graph->RenderFile(CString::FromAnsi(path.c_str())) != 0) {
            state.SkipWithError("the graph did not build");
            return;
        }
        renderer.SetActive(true);
        graph->SetReferenceClock(false);
        graph->Run();
        CVideoGraphEvent event;
        while (graph->GetEvents().GetEvent(event, -1) == 0 && event.code != kVideoEventComplete) {
        }
        graph.reset();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(sink.frames) / state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FfmpegDecodesAlone(benchmark::State& state)
{
    const std::string& path = ClipPath();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    av_log_set_level(AV_LOG_QUIET);
    int64_t frames = 0;
    for (auto _ : state) {
        AVFormatContext* context = nullptr;
        avformat_open_input(&context, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(context, nullptr);
        const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(context->streams[index]->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, context->streams[index]->codecpar);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "threads", "auto", 0);
        avcodec_open2(decoder, codec, &options);
        av_dict_free(&options);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                benchmark::DoNotOptimize(frame->data[0]);
                ++frames;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&context);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_GraphPlaysUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegDecodesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

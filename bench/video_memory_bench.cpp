// What videos of 640 x 360 (H.264 with its default references and
// reordering, 3 s, made by ffmpeg at start) hold while they play: each
// through the FFmpeg video graph into a video buffer's display block, all at
// once, played to the end without the clock. Measured in a child process
// after one video has loaded the libraries, so the figure is what each more
// video adds. Counters: resident bytes a video adds (should stay under
// 15 MB), and what its graph and display block count in the media memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FfmpegClip.h"
#include "MeasureInChild.h"
#include "ProcessMemory.h"
#include "foundation/text/CString.h"
#include "media/buffers/VideoBuffer.h"
#include "media/stream/MediaLoads.h"
#include "media/video/DirectShowFilter.h"
#include "media/video/VideoGraphEvents.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"

namespace {

const std::string& ClipPath()
{
    return FfmpegClip(
        "clip.mp4",
        "-f lavfi -i testsrc2=s=640x360:r=30:d=3 -f lavfi -i sine=duration=3 -c:v libx264 -pix_fmt yuv420p -c:a aac");
}

// One video: its buffer with the display block, its renderer and its graph.
struct CPlayingVideo {
    CVideoBuffer buffer;
    std::unique_ptr<DirectShowFilter> renderer;
    std::unique_ptr<IVideoGraph> graph;
};

// Plays the videos at once to their end; false when one did not build.
bool PlayAll(IVideoGraphFactory& backend, std::vector<std::unique_ptr<CPlayingVideo>>& videos, const std::string& path)
{
    for (auto& video : videos) {
        video->renderer = std::make_unique<DirectShowFilter>(&video->buffer);
        video->renderer->SetSubtype(MediaSubtypeRGB32());
        video->graph = backend.CreateGraph();
        video->graph->AddRenderer(video->renderer.get(), u"TEXTURERENDERER");
        if (video->graph->RenderFile(CString::FromAnsi(path.c_str())) != 0)
            return false;
        video->buffer.SetFrameSize(640, 360, kVideoFrameFormatRGB32);
        video->renderer->SetActive(true);
        video->graph->SetReferenceClock(false);
        video->graph->Run();
    }
    for (auto& video : videos) {
        CVideoGraphEvent event;
        while (video->graph->GetEvents().GetEvent(event, -1) == 0 && event.code != kVideoEventComplete) {
        }
    }
    return true;
}

void BM_ResidentBytesAVideoAdds(benchmark::State& state)
{
    const std::string& path = ClipPath();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const int32_t count = static_cast<int32_t>(state.range(0));
    double added = 0;
    for (auto _ : state) {
        added = MeasureInChild([&] {
            std::shared_ptr<IVideoGraphFactory> backend = CreateFfmpegVideoBackend();
            std::vector<std::unique_ptr<CPlayingVideo>> first;
            first.push_back(std::make_unique<CPlayingVideo>());
            if (!PlayAll(*backend, first, path))
                return -1.0;
            const double before = ResidentBytes();
            std::vector<std::unique_ptr<CPlayingVideo>> videos;
            for (int32_t i = 0; i < count; ++i)
                videos.push_back(std::make_unique<CPlayingVideo>());
            if (!PlayAll(*backend, videos, path))
                return -1.0;
            return (ResidentBytes() - before) / count;
        });
        if (added < 0) {
            state.SkipWithError("a graph did not build");
            return;
        }
    }
    state.counters["resident_per_video_MB"] = added / 1e6;
    state.counters["counted_per_video_MB"] =
        static_cast<double>(CMediaLoads::VideoGraphBytes(640, 360, 12) + int64_t{1024} * 512 * 4) / 1e6;
}

}  // namespace

BENCHMARK(BM_ResidentBytesAVideoAdds)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

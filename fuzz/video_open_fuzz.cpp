// Plays arbitrary bytes as a local video file through the FFmpeg video graph:
// the demuxer (within the registered kinds), the stream choice, the
// renderer's media type, decoding, conversion to the renderer's frames and
// the soundtrack, unpaced, with a pause, a seek and a run to the end (at
// most two seconds). Every outcome must be a failed build or frames of the
// accepted size, never a crash, a hang or an over-read.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/sound/ManualSoundOutput.h"
#include "media/sound/SoundLibrary.h"
#include "media/video/DirectShowFilter.h"
#include "media/video/VideoGraphEvents.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"

namespace {

constexpr int32_t kRunLimitMs = 2000;

// Copies each frame whole, so a sample shorter than its rows shows as an over-read.
class CCopyingSink : public IVideoFrameSink {
public:
    void SetFrameSize(int32_t, int32_t, int32_t) override {}
    void DeliverFrame(int32_t, int32_t rows, int32_t pitch, const uint8_t* bytes, int32_t) override
    {
        m_Block.assign(bytes, bytes + static_cast<size_t>(rows) * static_cast<size_t>(pitch));
    }
    void DeliverFrameFlipped(int32_t width, int32_t rows, int32_t pitch, const uint8_t* bytes, int32_t code) override
    {
        DeliverFrame(width, rows, pitch, bytes, code);
    }

private:
    std::vector<uint8_t> m_Block;
};

struct CState {
    CState()
    {
        char name[] = "/tmp/zm-video-fuzz-XXXXXX";
        const int file = mkstemp(name);
        if (file >= 0)
            close(file);
        path = name;
        library.Init(44100, 4, 0, output);
        CFfmpegVideoOptions options;
        options.soundLibrary = &library;
        options.listCaptureDevices = [] { return std::vector<std::string>(); };
        backend = CreateFfmpegVideoBackend(options);
    }
    ~CState()
    {
        library.Close();
        std::remove(path.c_str());
    }
    std::string path;
    std::shared_ptr<CManualSoundOutput> output = [] {
        auto made = std::make_shared<CManualSoundOutput>();
        made->SetKeepSamples(false);
        return made;
    }();
    CSoundLibrary library;
    std::shared_ptr<IVideoGraphFactory> backend;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CState state;
    if (FILE* file = std::fopen(state.path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CCopyingSink sink;
    DirectShowFilter renderer(&sink);
    renderer.SetSubtype(MediaSubtypeRGB32());
    renderer.SetActive(true);
    std::unique_ptr<IVideoGraph> graph = state.backend->CreateGraph();
    graph->AddRenderer(&renderer, u"TEXTURERENDERER");
    if (graph->RenderFile(CString::FromAnsi(state.path.c_str())) >= 0 && renderer.IsConnected()) {
        graph->SetReferenceClock(false);
        int32_t reached = 0;
        graph->Pause();
        graph->GetState(500, &reached);
        graph->SetPositions(1000000);
        graph->Run();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs);
        CVideoGraphEvent event;
        while (std::chrono::steady_clock::now() < end) {
            state.output->Pump(441);
            if (graph->GetEvents().GetEvent(event, 10) == 0 && event.code == kVideoEventComplete)
                break;
        }
    }
    graph.reset();
    return 0;
}

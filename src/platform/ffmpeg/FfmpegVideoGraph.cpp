#include "platform/ffmpeg/FfmpegVideoGraph.h"

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "foundation/errors/MediaFailure.h"
#include "media/stream/MediaLoads.h"
#include "platform/ffmpeg/FfmpegLibraries.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

// The most pixels a decoder may make a picture of for a stream of the
// declared size: codecs' own scratch pictures are up to twice the sides and
// aligned (an MPEG-4 160 x 120 stream asks for 320 x 280).
int64_t DecodedPixelsAllowed(int32_t width, int32_t height)
{
    constexpr int64_t kPadding = 64;
    return 4 * (int64_t{width} + kPadding) * (int64_t{height} + kPadding);
}

// Bits a pixel of the frames the stream decodes to; 32 when it does not say.
uint16_t DecodedBitsPerPixel(const AVCodecParameters& shape)
{
    const AVPixFmtDescriptor* format = Ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(shape.format));
    const int bits = format ? Ffmpeg().av_get_bits_per_pixel(format) : 0;
    return static_cast<uint16_t>(bits > 0 && bits <= 64 ? bits : 32);
}

bool HasScheme(const CString& source)
{
    return source.Find(CString(u"://")) >= 0;
}

}  // namespace

CFfmpegVideoGraph::CFfmpegVideoGraph(const CFfmpegVideoOptions& options)
    : m_Time(options.timeSource ? *options.timeSource : GetSystemTimeSource()),
      m_Sound(options.soundLibrary ? *options.soundLibrary : CSoundLibrary::GetProcessLibrary()),
      m_ListDevices(options.listCaptureDevices)
{
    if (!m_ListDevices)
        m_ListDevices = [] { return ListVideoCaptureDevices(); };
}

CFfmpegVideoGraph::~CFfmpegVideoGraph()
{
    RemoveAllFilters();
}

int32_t CFfmpegVideoGraph::AddRenderer(DirectShowFilter* renderer, const CString& /*name*/)
{
    if (!renderer || m_Renderer)
        return kVideoFail;
    m_Renderer = renderer;
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::RenderFile(const CString& source)
{
    if (source.IsEmpty())
        return kVideoFail;
    // A text with a scheme is an address for the system's connections; any
    // other text is a local path, taken as it is.
    m_Network = HasScheme(source);
    if (!m_Network) {
        return Render(std::make_unique<CFfmpegInput>(),
                      [&](CFfmpegInput& input) { return input.OpenLocalFile(source); });
    }
    return Render(std::make_unique<CFfmpegInput>(), [&](CFfmpegInput& input) { return input.OpenAddress(source); });
}

CString CFfmpegVideoGraph::GetStreamFailure()
{
    return m_Streamer ? m_Streamer->GetFailure() : CString();
}

int32_t CFfmpegVideoGraph::AddCaptureDevice(const CString& /*name*/)
{
    if (!m_CaptureDevice.empty())
        return kVideoFail;
    const std::vector<std::string> devices = m_ListDevices();
    if (devices.empty())
        return kVideoFail;
    m_CaptureDevice = devices.front();
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::RenderCaptureDevice()
{
    if (m_CaptureDevice.empty())
        return kVideoFail;
    return Render(std::make_unique<CFfmpegInput>(),
                  [&](CFfmpegInput& input) { return input.OpenCaptureDevice(m_CaptureDevice); });
}

int32_t CFfmpegVideoGraph::Render(std::unique_ptr<CFfmpegInput> input,
                                  const std::function<int32_t(CFfmpegInput&)>& open)
{
    if (m_Streamer || !m_Renderer)
        return kVideoFail;
    {
        std::lock_guard<std::mutex> lock(m_BuildLock);
        if (m_Aborted)
            return kVideoAbort;
        m_Building = input.get();
    }
    m_Failure = CString();
    int32_t result = open(*input);
    // Whatever an open said once it was stopped is not why it failed.
    if (result < 0)
        m_Failure = input->IsInterrupted() ? CString(u"the load was stopped") : input->GetFailure();
    else
        result = Connect(input);
    {
        std::lock_guard<std::mutex> lock(m_BuildLock);
        m_Building = nullptr;
    }
    // An input the load did not hand on goes only now: an abort reaches it
    // through m_Building until then.
    input.reset();
    return result < 0 ? result : kVideoOk;
}

int32_t CFfmpegVideoGraph::Connect(std::unique_ptr<CFfmpegInput>& input)
{
    AVFormatContext* context = input->GetContext();
    if (input->IsInterrupted())
        return kVideoAbort;
    m_Duration =
        context->duration > 0 ? Ffmpeg().av_rescale_q(context->duration, AV_TIME_BASE_Q, AVRational{1, 10000000}) : -1;
    m_Capabilities = kSeekCanGetCurrentPos;
    if (input->IsSeekable() && !input->IsLive())
        m_Capabilities |= kSeekCanSeekAbsolute | kSeekCanSeekForwards | kSeekCanSeekBackwards;
    if (m_Duration >= 0)
        m_Capabilities |= kSeekCanGetDuration;

    CFfmpegStreamer::CParts parts;
    const int videoIndex = Ffmpeg().av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex >= 0) {
        const AVCodecParameters* shape = context->streams[videoIndex]->codecpar;
        // Checked before anything of the frame's size is made; the renderer
        // counts what the graph will hold for it.
        if (IsImageShapeAllowed(shape->width, shape->height, 4) &&
            int64_t{shape->width} * shape->height <= CMediaLoads::kMaxPicturePixels) {
            CVideoMediaType type = CVideoMediaType::RGB32(shape->width, shape->height);
            type.decodedBitCount = DecodedBitsPerPixel(*shape);
            // Frames are counted at the declared size: a stream whose later
            // frames grow well past it is refused by the decoder, and the
            // decoder holds no more frames than are counted.
            CFfmpegDecoder::COptions options;
            options.maxPixels = DecodedPixelsAllowed(shape->width, shape->height);
            options.threads = CMediaLoads::VideoDecoderThreads(shape->width, shape->height);
            options.poolFrames = CMediaLoads::VideoDecodedFrames(shape->width, shape->height);
            parts.video = CFfmpegDecoder::Open(context, videoIndex, options);
            if (parts.video && m_Renderer->CheckMediaType(type) == kVideoOk &&
                m_Renderer->SetMediaType(type) == kVideoOk) {
                parts.width = shape->width;
                parts.height = shape->height;
            } else {
                parts.video.reset();
            }
        }
    }
    const int audioIndex = Ffmpeg().av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0)
        parts.audio = CFfmpegDecoder::Open(context, audioIndex);
    if (!parts.video) {
        m_Failure = WhyNoPicture(context, videoIndex);
        return parts.audio ? kVideoOk : kVideoFail;  // sound alone renders, and plays nothing here
    }

    if (parts.audio) {
        auto soundtrack = std::make_shared<CFfmpegSoundtrack>(m_Sound, parts.audio->GetCodec());
        std::lock_guard<std::mutex> lock(m_LevelsLock);
        soundtrack->SetVolume(m_Volume);
        soundtrack->SetBalance(m_Balance);
        m_Soundtrack = soundtrack;
        parts.soundtrack = std::move(soundtrack);
    }
    // Opening left the demuxer at the start, the packets it read kept: a
    // first seek there is skipped (for a web source it would ask for the
    // start again), unless it is the first jump of a web source, which
    // shows whether its server answers ranges as it should.
    m_StartsAsOpened = input->IsRangeChecked();
    parts.input = std::move(input);
    parts.renderer = m_Renderer;
    parts.duration = m_Duration;
    parts.network = m_Network;
    m_Streamer = std::make_unique<CFfmpegStreamer>(std::move(parts), m_Time, m_Events);
    m_Streamer->SetRate(m_Rate);
    m_Streamer->SetClocked(m_Clocked);
    m_Streamer->SetTarget(m_State);
    return kVideoOk;
}

void CFfmpegVideoGraph::Abort()
{
    std::lock_guard<std::mutex> lock(m_BuildLock);
    m_Aborted = true;
    if (m_Building)
        m_Building->Interrupt();
}

void CFfmpegVideoGraph::RemoveAllFilters()
{
    // The thread is joined before the renderer is let go.
    m_Streamer.reset();
    {
        std::lock_guard<std::mutex> lock(m_LevelsLock);
        m_Soundtrack.reset();
    }
    m_Renderer = nullptr;
    m_CaptureDevice.clear();
}

int32_t CFfmpegVideoGraph::SetTarget(int32_t state)
{
    if (state != kGraphStopped)
        m_StartsAsOpened = false;
    m_State = state;
    if (m_Streamer)
        m_Streamer->SetTarget(state);
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::Run()
{
    return SetTarget(kGraphRunning);
}

int32_t CFfmpegVideoGraph::Pause()
{
    return SetTarget(kGraphPaused);
}

int32_t CFfmpegVideoGraph::Stop()
{
    return SetTarget(kGraphStopped);
}

int32_t CFfmpegVideoGraph::GetState(int32_t timeoutMs, int32_t* state)
{
    if (!state)
        return kVideoInvalidArgument;
    if (m_Streamer)
        return m_Streamer->GetState(timeoutMs, state);
    *state = m_State;
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::GetCapabilities(uint32_t* capabilities)
{
    if (!capabilities)
        return kVideoInvalidArgument;
    *capabilities = m_Capabilities;
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::GetDuration(int64_t* duration)
{
    if (!duration)
        return kVideoInvalidArgument;
    if (m_Duration < 0)
        return kVideoNotImplemented;
    *duration = m_Duration;
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::GetAvailable(int64_t* earliest, int64_t* latest)
{
    if (!earliest || !latest)
        return kVideoInvalidArgument;
    *earliest = 0;
    *latest = std::max<int64_t>(m_Duration, 0);
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::SetPositions(int64_t current)
{
    if (!m_Streamer || (m_Capabilities & kSeekCanSeekAbsolute) == 0)
        return kVideoNotImplemented;
    if (std::exchange(m_StartsAsOpened, false) && current <= 0)
        return kVideoOk;
    m_Streamer->Seek(current);
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::GetCurrentPosition(int64_t* current)
{
    if (!current)
        return kVideoInvalidArgument;
    *current = m_Streamer ? m_Streamer->GetPosition() : 0;
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::SetRate(double rate)
{
    if (!(rate > 0.0))
        return kVideoInvalidArgument;
    if (m_Streamer && !m_Streamer->SetRate(rate))
        return kVideoInvalidArgument;
    m_Rate = rate;
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::SetVolume(int32_t volume)
{
    if (volume < kVideoVolumeSilent || volume > kVideoVolumeFull)
        return kVideoInvalidArgument;
    std::lock_guard<std::mutex> lock(m_LevelsLock);
    m_Volume = volume;
    if (m_Soundtrack)
        m_Soundtrack->SetVolume(volume);
    return kVideoOk;
}

int32_t CFfmpegVideoGraph::SetBalance(int32_t balance)
{
    if (balance < -kVideoBalanceLimit || balance > kVideoBalanceLimit)
        return kVideoInvalidArgument;
    std::lock_guard<std::mutex> lock(m_LevelsLock);
    m_Balance = balance;
    if (m_Soundtrack)
        m_Soundtrack->SetBalance(balance);
    return kVideoOk;
}

int64_t CFfmpegVideoGraph::GetHeldBytes() const
{
    return m_Streamer ? m_Streamer->GetHeldBytes() : 0;
}

int32_t CFfmpegVideoGraph::SetReferenceClock(bool present)
{
    m_Clocked = present;
    if (m_Streamer)
        m_Streamer->SetClocked(present);
    return kVideoOk;
}

std::shared_ptr<IVideoGraphFactory> CreateFfmpegVideoBackend(CFfmpegVideoOptions options)
{
    class CBackend : public IVideoGraphFactory {
    public:
        explicit CBackend(CFfmpegVideoOptions options) : m_Options(std::move(options)) {}
        std::unique_ptr<IVideoGraph> CreateGraph() override { return std::make_unique<CFfmpegVideoGraph>(m_Options); }

    private:
        const CFfmpegVideoOptions m_Options;
    };
    return std::make_shared<CBackend>(std::move(options));
}

std::vector<std::string> ListVideoCaptureDevices(const std::string& folder)
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 5 || name.size() > 14 || name.compare(0, 5, "video") != 0 ||
            name.find_first_not_of("0123456789", 5) != std::string::npos)
            continue;
        struct stat status {};
        if (stat(entry.path().c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
            continue;
        found.emplace_back(std::stol(name.substr(5)), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> devices;
    for (auto& device : found)
        devices.push_back(std::move(device.second));
    return devices;
}

CString CFfmpegVideoGraph::WhyNoPicture(const AVFormatContext* context, int videoIndex) const
{
    if (videoIndex < 0) {
        // The stream FFmpeg has no decoder for still names its codec.
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters* shape = context->streams[i]->codecpar;
            if (shape->codec_type == AVMEDIA_TYPE_VIDEO)
                return MediaReasonOfFormat(CString::Formatted(u"%S video", Ffmpeg().avcodec_get_name(shape->codec_id)));
        }
        return CString(u"no picture in it");
    }
    const AVCodecParameters* shape = context->streams[videoIndex]->codecpar;
    const char* codec = Ffmpeg().avcodec_get_name(shape->codec_id);
    if (!IsImageShapeAllowed(shape->width, shape->height, 4) ||
        int64_t{shape->width} * shape->height > CMediaLoads::kMaxPicturePixels)
        return CString::Formatted(u"its %S picture of %ldx%ld is over the largest of %S pixels", codec, shape->width,
                                  shape->height, std::to_string(CMediaLoads::kMaxPicturePixels).c_str());
    // The renderer says why it did not take the picture (the media bound).
    const CString refusal = m_Renderer->GetRefusal();
    if (!refusal.IsEmpty())
        return refusal;
    return CString::Formatted(u"its %S picture of %ldx%ld does not decode", codec, shape->width, shape->height);
}

/*
 * Opens one stream's codec, then moves packets in and frames out. Open returns null when a step
 * fails, so a decoder the caller holds has an opened codec. The caller takes frames with Receive
 * until it asks for input, then sends the next packet; after draining, Flush must come before more
 * packets. PositionOf relies on the time base and start offset that Open recorded.
 */
#include "platform/ffmpeg/FfmpegDecoder.h"

#include <algorithm>

#include "platform/ffmpeg/FfmpegInput.h"

namespace {

// FFmpeg's decoding threads hand frames over through atomics inside the
// uninstrumented library, which ThreadSanitizer cannot follow: under it each
// decoder works on its caller's thread alone, so what it reports is ours.
#if defined(__SANITIZE_THREAD__)
#define ZM_FFMPEG_ONE_THREAD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZM_FFMPEG_ONE_THREAD 1
#endif
#endif
#ifdef ZM_FFMPEG_ONE_THREAD
constexpr bool kOneThread = true;
#else
constexpr bool kOneThread = false;
#endif

}  // namespace

std::unique_ptr<CFfmpegDecoder> CFfmpegDecoder::Open(AVFormatContext* context, int32_t streamIndex)
{
    return Open(context, streamIndex, COptions());
}

std::unique_ptr<CFfmpegDecoder> CFfmpegDecoder::Open(AVFormatContext* context, int32_t streamIndex,
                                                     const COptions& settings)
{
    if (!context || streamIndex < 0 || static_cast<unsigned>(streamIndex) >= context->nb_streams)
        return nullptr;
    const AVStream* stream = context->streams[streamIndex];
    const AVCodec* codec = Ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    std::unique_ptr<CFfmpegDecoder> decoder(new CFfmpegDecoder());
    decoder->m_Codec.reset(Ffmpeg().avcodec_alloc_context3(codec));
    if (!decoder->m_Codec || Ffmpeg().avcodec_parameters_to_context(decoder->m_Codec.get(), stream->codecpar) < 0)
        return nullptr;
    if (settings.poolFrames > 0) {
        decoder->m_Pool = std::make_unique<CFfmpegFramePool>(settings.poolFrames);
        decoder->m_Pool->Attach(decoder->m_Codec.get());
    }
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set_int(&options, "max_pixels",
                             settings.maxPixels > 0 ? settings.maxPixels : CFfmpegInput::MaxFramePixels(), 0);
    // FFmpeg reads 0 threads as leave to choose the number itself, so a setting below 1 becomes 1.
    Ffmpeg().av_dict_set_int(&options, "threads", kOneThread ? 1 : std::max(settings.threads, 1), 0);
    const int opened = Ffmpeg().avcodec_open2(decoder->m_Codec.get(), codec, &options);
    // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed before the
    // result is looked at.
    Ffmpeg().av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    decoder->m_StreamIndex = streamIndex;
    decoder->m_TimeBase = stream->time_base;
    // The container's start, in microseconds, goes before the stream's own so that streams of one
    // input share a zero: 1400000 at a time base of 1/90000 gives 126000.
    if (context->start_time != AV_NOPTS_VALUE)
        decoder->m_StartOffset = Ffmpeg().av_rescale_q(context->start_time, AV_TIME_BASE_Q, stream->time_base);
    else if (stream->start_time != AV_NOPTS_VALUE)
        decoder->m_StartOffset = stream->start_time;
    return decoder;
}

bool CFfmpegDecoder::Send(const AVPacket* packet)
{
    return Ffmpeg().avcodec_send_packet(m_Codec.get(), packet) >= 0;
}

CFfmpegDecoder::EReceive CFfmpegDecoder::Receive(AVFrame* frame)
{
    // The library unreferences the frame first, so a picture still in it is given up even when no
    // new one comes.
    const int result = Ffmpeg().avcodec_receive_frame(m_Codec.get(), frame);
    if (result >= 0)
        return EReceive::Frame;
    if (result == AVERROR(EAGAIN))
        return EReceive::NeedInput;
    // The end of draining, or a decoder that gave up.
    return EReceive::End;
}

void CFfmpegDecoder::Flush()
{
    Ffmpeg().avcodec_flush_buffers(m_Codec.get());
}

int64_t CFfmpegDecoder::PositionOf(const AVFrame* frame) const
{
    const int64_t time = frame->best_effort_timestamp;
    if (time == AV_NOPTS_VALUE)
        return 0;
    // With an offset of 126000 at 1/90000, a timestamp of 171000 leaves 45000 units, which is
    // 5000000 (half a second). A frame from before the start gives 0.
    const int64_t position = Ffmpeg().av_rescale_q(time - m_StartOffset, m_TimeBase, AVRational{1, 10000000});
    return position < 0 ? 0 : position;
}

/*
 * Resamples decoded audio frames to interleaved 16-bit stereo and writes them to a ring of samples
 * that the sound library plays. The constructor either gets as far as a handle from PlayPcm or
 * leaves m_Handle at -1. The other methods test the handle or the ring first, so a soundtrack that
 * did not start takes the same calls and does nothing. Push reuses one block for its output and
 * publishes that block's size through an atomic, for GetHeldBytes on other threads.
 */
#include "platform/ffmpeg/FfmpegSoundtrack.h"

#include <algorithm>

#include "media/video/VideoAudioLevels.h"

namespace {

// A frame larger than this many output frames is cut (a hostile header could
// claim more).
constexpr int32_t kMaxFrameSamples = 1 << 20;

}  // namespace

CFfmpegSoundtrack::CFfmpegSoundtrack(CSoundLibrary& library, const AVCodecContext* codec) : m_Library(library)
{
    m_Rate = library.GetMixRate();
    if (m_Rate <= 0 || !codec || codec->sample_rate <= 0)
        return;
    AVChannelLayout input{};
    // A layout of unspecified order names no speakers, so a default one is made from the channel
    // count, with at least one channel.
    if (codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && codec->ch_layout.nb_channels > 0)
        Ffmpeg().av_channel_layout_copy(&input, &codec->ch_layout);
    else
        Ffmpeg().av_channel_layout_default(&input, std::max(codec->ch_layout.nb_channels, 1));
    AVChannelLayout stereo{};
    Ffmpeg().av_channel_layout_default(&stereo, 2);
    SwrContext* resampler = nullptr;
    const int made = Ffmpeg().swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, m_Rate, &input,
                                                  codec->sample_fmt, codec->sample_rate, 0, nullptr);
    // The channel count is noted before the uninit below, which resets the layout. Push compares
    // each frame with these three values.
    m_InChannels = input.nb_channels;
    m_InFormat = codec->sample_fmt;
    m_InRate = codec->sample_rate;
    Ffmpeg().av_channel_layout_uninit(&input);
    Ffmpeg().av_channel_layout_uninit(&stereo);
    // Ownership is taken before the result is checked, so a context that fails to initialise is
    // freed too.
    m_Resampler.reset(resampler);
    if (made < 0 || Ffmpeg().swr_init(resampler) < 0) {
        m_Resampler.reset();
        return;
    }
    // At 48000 Hz the ring holds 48000 * 2000 / 1000 = 96000 frames.
    m_Pcm = std::make_shared<CSoundPcmChannel>(static_cast<int32_t>(int64_t{m_Rate} * kBufferMs / 1000));
    m_Handle = library.PlayPcm(m_Pcm, true);
}

CFfmpegSoundtrack::~CFfmpegSoundtrack()
{
    if (m_Handle >= 0)
        m_Library.StopSound(m_Handle);
}

void CFfmpegSoundtrack::Push(const AVFrame* frame)
{
    if (m_Handle < 0 || !frame || frame->nb_samples <= 0)
        return;
    // The resampler reads the planes of the shape it was made for; a frame of
    // another shape (a stream that changes mid-way) is left out.
    if (frame->ch_layout.nb_channels != m_InChannels || frame->format != m_InFormat || frame->sample_rate != m_InRate)
        return;
    const int64_t wanted = Ffmpeg().swr_get_out_samples(m_Resampler.get(), frame->nb_samples);
    if (wanted <= 0)
        return;
    const int32_t room = static_cast<int32_t>(std::min<int64_t>(wanted, kMaxFrameSamples));
    // Room counts frames, and each takes two samples, left and right.
    m_Samples.resize(2 * static_cast<size_t>(room));
    m_SampleBytes.store(static_cast<int64_t>(m_Samples.capacity() * sizeof(int16_t)), std::memory_order_release);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_Samples.data())};
    const int converted = Ffmpeg().swr_convert(m_Resampler.get(), out, room,
                                               const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted > 0)
        m_Pcm->Write(m_Samples.data(), converted);
}

int32_t CFfmpegSoundtrack::GetQueuedMs() const
{
    if (!m_Pcm || m_Rate <= 0)
        return 0;
    // 24000 frames queued at 48000 Hz give 500 ms; the product is 64-bit so that it cannot
    // overflow.
    return static_cast<int32_t>(int64_t{m_Pcm->GetQueuedFrames()} * 1000 / m_Rate);
}

int64_t CFfmpegSoundtrack::GetHeldBytes() const
{
    const int64_t ring = m_Pcm ? int64_t{m_Pcm->GetCapacity()} * 2 * sizeof(int16_t) : 0;
    return ring + m_SampleBytes.load(std::memory_order_acquire);
}

void CFfmpegSoundtrack::Clear()
{
    if (m_Pcm)
        m_Pcm->Clear();
}

void CFfmpegSoundtrack::SetPaused(bool paused)
{
    if (m_Handle >= 0)
        m_Library.SetPaused(m_Handle, paused);
}

void CFfmpegSoundtrack::SetVolume(int32_t volume)
{
    if (m_Handle >= 0)
        m_Library.SetVolume(m_Handle, VideoVolumeToSoundVolume(volume));
}

void CFfmpegSoundtrack::SetBalance(int32_t balance)
{
    if (m_Handle >= 0)
        m_Library.SetPan(m_Handle, VideoBalanceToSoundPan(balance));
}

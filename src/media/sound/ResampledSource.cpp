/*
 * Turns a decoder's mono or stereo frames into 16-bit stereo at the mix rate. Equal rates go
 * through ProduceDirect, which decodes almost straight into the output; other rates go through
 * ProduceResampled, which interpolates over the frames that Refill buffers in m_Input. Both draw
 * on DecodeBlock, which also handles looping and remembers the end until SeekMs clears it.
 */
#include "media/sound/ResampledSource.h"

#include <algorithm>
#include <cstring>

namespace {

// Frames asked of the decoder at once.
constexpr int32_t kDecodeBlock = 2048;

}  // namespace

CResampledSource::CResampledSource(std::unique_ptr<ISoundDecoder> decoder, int32_t mixRate, bool loop)
    : m_Decoder(std::move(decoder)),
      m_Channels(m_Decoder->GetChannels()),
      m_Loop(loop),
      m_SameRate(m_Decoder->GetRate() == mixRate)
{
    // The step is in 32.32 fixed point, in source frames per output frame: 22050 into 44100 gives
    // whole 0 and fraction 2^31. mixRate is the divisor and must not be 0.
    const uint64_t step = (static_cast<uint64_t>(m_Decoder->GetRate()) << 32) / static_cast<uint64_t>(mixRate);
    m_StepWhole = static_cast<uint32_t>(step >> 32);
    m_StepFraction = static_cast<uint32_t>(step);
    m_Decoded.resize(static_cast<size_t>(kDecodeBlock * m_Channels));
}

int32_t CResampledSource::GetLengthMs() const
{
    const int64_t frames = m_Decoder->GetLengthFrames();
    if (frames <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(frames * 1000 / m_Decoder->GetRate(), INT32_MAX));
}

bool CResampledSource::SeekMs(int64_t milliseconds)
{
    m_InputFrames = 0;
    m_Index = 0;
    m_Fraction = 0;
    const int64_t frame = milliseconds * m_Decoder->GetRate() / 1000;
    m_DecoderEnded = milliseconds < 0 || !m_Decoder->Seek(frame);
    // Starting past frame 0 counts as having decoded, so a looping sound sought to its very end
    // still rewinds.
    m_DecodedSinceStart = frame > 0;
    return !m_DecoderEnded;
}

int32_t CResampledSource::DecodeBlock(int16_t* into, int32_t maxFrames)
{
    if (m_DecoderEnded)
        return 0;
    int32_t frames = m_Decoder->Decode(into, maxFrames);
    // Rewinds only if something was decoded since the last start, so a stream with no frames ends
    // instead of rewinding forever.
    if (frames <= 0 && m_Loop && m_DecodedSinceStart && m_Decoder->Seek(0)) {
        m_DecodedSinceStart = false;
        frames = m_Decoder->Decode(into, maxFrames);
    }
    if (frames <= 0) {
        m_DecoderEnded = true;
        return 0;
    }
    m_DecodedSinceStart = true;
    return frames;
}

bool CResampledSource::Refill()
{
    // Decoding comes first: at the end of the sound m_Input stays untouched and its last frame can
    // still be held.
    const int32_t frames = DecodeBlock(m_Decoded.data(), kDecodeBlock);
    if (frames == 0)
        return false;
    // Frames before the read position are used up.
    const int32_t used = std::min(m_Index, m_InputFrames);
    if (m_InputFrames > used)
        std::memmove(m_Input.data(), m_Input.data() + 2 * used, static_cast<size_t>(m_InputFrames - used) * 4);
    m_InputFrames -= used;
    m_Index -= used;
    const auto needed = static_cast<size_t>(2 * (m_InputFrames + frames));
    if (m_Input.size() < needed)
        m_Input.resize(needed);
    ToStereo(m_Decoded.data(), frames, m_Input.data() + 2 * m_InputFrames);
    m_InputFrames += frames;
    return true;
}

void CResampledSource::ToStereo(const int16_t* from, int32_t frames, int16_t* to) const
{
    if (m_Channels == 2) {
        std::memcpy(to, from, static_cast<size_t>(frames) * 4);
        return;
    }
    // Any channel count other than 2 is read as one sample per frame.
    for (int32_t i = 0; i < frames; ++i)
        to[2 * i] = to[2 * i + 1] = from[i];
}

int32_t CResampledSource::Produce(int16_t* out, int32_t maxFrames)
{
    return m_SameRate ? ProduceDirect(out, maxFrames) : ProduceResampled(out, maxFrames);
}

int32_t CResampledSource::ProduceDirect(int16_t* out, int32_t maxFrames)
{
    int32_t produced = 0;
    while (produced < maxFrames) {
        int16_t* to = out + 2 * produced;
        // The cap matters for mono, which passes through m_Decoded and its room for kDecodeBlock
        // frames.
        const int32_t wanted = std::min(kDecodeBlock, maxFrames - produced);
        // Stereo goes straight into place; mono is doubled on the way.
        const int32_t frames = DecodeBlock(m_Channels == 2 ? to : m_Decoded.data(), wanted);
        if (frames == 0)
            break;
        if (m_Channels != 2)
            ToStereo(m_Decoded.data(), frames, to);
        produced += frames;
    }
    return produced;
}

int32_t CResampledSource::ProduceResampled(int16_t* out, int32_t maxFrames)
{
    int32_t produced = 0;
    while (produced < maxFrames) {
        // Interpolation needs the frame after the read position too.
        if (m_Index + 1 >= m_InputFrames && Refill())
            continue;
        if (m_Index >= m_InputFrames)
            break;
        const int16_t* a = m_Input.data() + 2 * m_Index;
        // Past the last frame the last one holds.
        const int16_t* b = m_Index + 1 < m_InputFrames ? a + 2 : a;
        // With 15 bits the largest product, 65535 x 32767, still fits in 32 signed bits. A
        // fraction of one half gives 16384, so 100 and 200 make 150.
        const int32_t weight = static_cast<int32_t>(m_Fraction >> 17);  // 15 bits
        out[2 * produced] = static_cast<int16_t>(a[0] + (((b[0] - a[0]) * weight) >> 15));
        out[2 * produced + 1] = static_cast<int16_t>(a[1] + (((b[1] - a[1]) * weight) >> 15));
        ++produced;
        const uint64_t fraction = static_cast<uint64_t>(m_Fraction) + m_StepFraction;
        m_Fraction = static_cast<uint32_t>(fraction);
        // May pass the frames decoded so far: Refill carries the rest over.
        m_Index += static_cast<int32_t>(m_StepWhole + (fraction >> 32));
    }
    return produced;
}

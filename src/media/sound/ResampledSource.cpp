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
    m_Input.clear();
    m_InputFrames = 0;
    m_Index = 0;
    m_Fraction = 0;
    const int64_t frame = milliseconds * m_Decoder->GetRate() / 1000;
    m_DecoderEnded = milliseconds < 0 || !m_Decoder->Seek(frame);
    m_DecodedSinceStart = frame > 0;
    return !m_DecoderEnded;
}

bool CResampledSource::Refill()
{
    if (m_DecoderEnded)
        return false;
    int32_t frames = m_Decoder->Decode(m_Decoded.data(), kDecodeBlock);
    if (frames <= 0 && m_Loop && m_DecodedSinceStart && m_Decoder->Seek(0)) {
        m_DecodedSinceStart = false;
        frames = m_Decoder->Decode(m_Decoded.data(), kDecodeBlock);
    }
    if (frames <= 0) {
        m_DecoderEnded = true;
        return false;
    }
    m_DecodedSinceStart = true;
    // Frames before the read position are used up.
    const int32_t used = std::min(m_Index, m_InputFrames);
    m_Input.erase(m_Input.begin(), m_Input.begin() + 2 * static_cast<ptrdiff_t>(used));
    m_InputFrames -= used;
    m_Index -= used;
    m_Input.resize(static_cast<size_t>(2 * (m_InputFrames + frames)));
    int16_t* to = m_Input.data() + 2 * m_InputFrames;
    if (m_Channels == 2) {
        std::memcpy(to, m_Decoded.data(), static_cast<size_t>(frames) * 4);
    } else {
        for (int32_t i = 0; i < frames; ++i)
            to[2 * i] = to[2 * i + 1] = m_Decoded[static_cast<size_t>(i)];
    }
    m_InputFrames += frames;
    return true;
}

int32_t CResampledSource::Produce(int16_t* out, int32_t maxFrames)
{
    return m_SameRate ? ProduceDirect(out, maxFrames) : ProduceResampled(out, maxFrames);
}

int32_t CResampledSource::ProduceDirect(int16_t* out, int32_t maxFrames)
{
    int32_t produced = 0;
    while (produced < maxFrames) {
        if (m_Index >= m_InputFrames && !Refill())
            break;
        const int32_t count = std::min(m_InputFrames - m_Index, maxFrames - produced);
        std::memcpy(out + 2 * produced, m_Input.data() + 2 * m_Index, static_cast<size_t>(count) * 4);
        m_Index += count;
        produced += count;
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

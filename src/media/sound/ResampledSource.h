// A stream's decoder seen at the mix rate: stereo 16-bit frames, mono
// doubled, other rates resampled by linear interpolation, and the stream
// started again from its first frame when it loops.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/decoders/SoundDecoder.h"

class CResampledSource {
public:
    CResampledSource(std::unique_ptr<ISoundDecoder> decoder, int32_t mixRate, bool loop);

    // Up to maxFrames frames into out (2 x maxFrames samples); fewer only when
    // the stream ended (it never ends while it loops, unless it is empty).
    int32_t Produce(int16_t* out, int32_t maxFrames);
    // Moves to a time in the stream. False when the decoder cannot go there:
    // the stream has then ended.
    bool SeekMs(int64_t milliseconds);
    bool IsEnded() const { return m_DecoderEnded && m_Index >= m_InputFrames; }
    // The stream's length in milliseconds; 0 when the decoder does not know it.
    int32_t GetLengthMs() const;

private:
    // Up to maxFrames frames in the decoder's layout, starting over at the end
    // of a looping stream; 0 once the decoder has nothing more.
    int32_t DecodeBlock(int16_t* into, int32_t maxFrames);
    // Decodes one more block behind the frames not yet used (resampling
    // only); false when the decoder has nothing more.
    bool Refill();
    void ToStereo(const int16_t* from, int32_t frames, int16_t* to) const;
    int32_t ProduceDirect(int16_t* out, int32_t maxFrames);
    int32_t ProduceResampled(int16_t* out, int32_t maxFrames);

    std::unique_ptr<ISoundDecoder> m_Decoder;
    int32_t m_Channels;
    bool m_Loop;
    bool m_SameRate;
    // Source frames per mix frame, 32.32 fixed point.
    uint32_t m_StepWhole;
    uint32_t m_StepFraction;

    std::vector<int16_t> m_Decoded;  // the decoder's own layout, one block
    std::vector<int16_t> m_Input;    // stereo frames not yet used up (resampling); grows only
    int32_t m_InputFrames = 0;
    int32_t m_Index = 0;      // frame of m_Input at the read position
    uint32_t m_Fraction = 0;  // position between m_Index and m_Index + 1
    bool m_DecoderEnded = false;
    bool m_DecodedSinceStart = false;  // guards looping an empty stream
};

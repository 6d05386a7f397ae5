/*
 * Turns volume, pan and master volume into fixed-point gains, adds scaled frames to a 32-bit
 * accumulator, and clamps the sum to 16 bits once all channels are in.
 */
#include "media/sound/SoundMixing.h"

#include <algorithm>

CChannelGains ComputeChannelGains(int32_t volume, int32_t pan, int32_t masterVolume)
{
    volume = std::clamp(volume, 0, 255);
    pan = std::clamp(pan, 0, 255);
    masterVolume = std::clamp(masterVolume, 0, 255);
    // Needs 64 bits: 255 x 255 x 65536 is already beyond int32_t. Volume 128, pan 64 and master
    // 255 give 32896 left and 16577 right.
    const int64_t scale = int64_t{volume} * masterVolume * kMixUnityGain;
    const int64_t divisor = 255 * 127 * 255;
    return {static_cast<int32_t>(scale * std::min(255 - pan, 127) / divisor),
            static_cast<int32_t>(scale * std::min(pan, 127) / divisor)};
}

void MixFrames(int32_t* __restrict acc, const int16_t* __restrict frames, int32_t count, CChannelGains gains)
{
    // Products fit: |s| <= 32768 and g <= 65536 give at most 2^31 in size,
    // reached only by -32768 at unity.
    const int32_t left = gains.left;
    const int32_t right = gains.right;
    for (int32_t i = 0; i < count; ++i) {
        // The shift rounds down, also below zero: -1 at gain 32768 gives -1, not 0.
        acc[2 * i] += (frames[2 * i] * left) >> 16;
        acc[2 * i + 1] += (frames[2 * i + 1] * right) >> 16;
    }
}

void ClampSamples(const int32_t* __restrict acc, int16_t* __restrict out, int32_t samples)
{
    for (int32_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

// How the sound system turns its float arguments into the library's integers:
// each is multiplied by single-precision constants, the products kept in
// double precision, and truncated toward zero. So a cue of 0.7 s (0.699999988
// as a float) gives 699 ms, and volume 100 gives 254, not 255.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/math/FloatToInt.h"

// 0..100 (clamped) to 0..254: 20 -> 50, 50 -> 127, 100 -> 254.
inline int32_t SoundVolumeToLibrary(float volume)
{
    const double clamped = volume > 100.0f ? 100.0 : (volume >= 0.0f ? double{volume} : 0.0);
    return FloatToInt(clamped * 255.0 * double{0.01f});
}

// -100..100 (clamped) to 0..254: -100 -> 0, -50 -> 63, 0 -> 127, 50 -> 191.
inline int32_t SoundPanToLibrary(float pan)
{
    const double clamped = std::isnan(pan) ? 0.0 : (pan > 100.0f ? 100.0 : (pan < -100.0f ? -100.0 : double{pan}));
    return FloatToInt((clamped + 100.0) * double{0.005f} * 255.0);
}

// Seconds to milliseconds; what does not convert (NaN, out of range) gives
// INT32_MIN, as the processor's truncation does.
inline int32_t SoundSecondsToMilliseconds(float seconds)
{
    return FloatToInt(double{seconds} * 1000.0);
}

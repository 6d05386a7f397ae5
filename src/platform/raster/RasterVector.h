// Small vectors for the pixel work: the compiler's vector types, so that the
// four channels of a pixel (or two pixels' channels side by side) are worked
// on at once wherever the processor has vector registers, and one at a time
// where it has none.
#pragma once

#include <cstdint>
#include <cstring>

namespace raster {

using V4f = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
using V4u8 = uint8_t __attribute__((vector_size(4)));
using V8u8 = uint8_t __attribute__((vector_size(8)));
using V8u16 = uint16_t __attribute__((vector_size(16)));

// Blue, green, red and alpha as four floats: the order of the bytes of an
// ARGB pixel in memory.
inline V4f Channels(uint32_t argb)
{
    V4u8 bytes;
    std::memcpy(&bytes, &argb, 4);
    return __builtin_convertvector(bytes, V4f);
}

// The pixel of four channels (blue first), each clamped to 0..255 (NaN to
// 0) and rounded.
inline uint32_t PackChannels(V4f c)
{
    const V4f zero = {0, 0, 0, 0}, top = {255, 255, 255, 255}, half = {0.5f, 0.5f, 0.5f, 0.5f};
    c = c > zero ? c : zero;
    c = c < top ? c : top;
    const V4u8 bytes = __builtin_convertvector(__builtin_convertvector(c + half, V4i), V4u8);
    uint32_t argb;
    std::memcpy(&argb, &bytes, 4);
    return argb;
}

// Two pixels' channels as eight 16-bit lanes, the first pixel low.
inline V8u16 Widen(uint32_t low, uint32_t high)
{
    const uint64_t both = static_cast<uint64_t>(high) << 32 | low;
    V8u8 bytes;
    std::memcpy(&bytes, &both, 8);
    return __builtin_convertvector(bytes, V8u16);
}

// Each channel of a moved towards b by weight / 256 (weight 0..256), rounded
// down: (a * (256 - weight) + b * weight) / 256 never leaves 16 bits.
inline V8u16 Lerp(V8u16 a, V8u16 b, uint32_t weight)
{
    const auto w = static_cast<uint16_t>(weight), rest = static_cast<uint16_t>(256 - weight);
    return (a * rest + b * w) >> 8;
}

// The four bilinear neighbours: across each row by wu, then between the two
// rows by wv.
inline uint32_t Bilinear(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1, uint32_t wu, uint32_t wv)
{
    const V8u16 rows = Lerp(Widen(a0, b0), Widen(a1, b1), wu);  // row a low, row b high
    const V8u16 rowB = __builtin_shufflevector(rows, rows, 4, 5, 6, 7, 4, 5, 6, 7);
    const V8u8 bytes = __builtin_convertvector(Lerp(rows, rowB, wv), V8u8);
    uint32_t argb;
    std::memcpy(&argb, &bytes, 4);
    return argb;
}

}  // namespace raster

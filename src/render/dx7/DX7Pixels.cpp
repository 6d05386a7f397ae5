/*
 * Scales each channel between the width of its mask and 8 bits, in both directions. PixelToArgb
 * widens channels with Extract and ArgbToPixel narrows them with Insert, on raw words moved by
 * ReadPixel and WritePixel. FindPixelCopy decides when that round trip comes down to plain
 * masking, so its tests must stay in step with the arithmetic of the other two.
 */
#include "render/dx7/DX7Pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/dx7/D3DXStandIn.h"

namespace {

// The division rounds down: 16 under the 5-bit mask 0xF800 gives 16 * 255 / 31 = 131. Returning
// early for an empty mask also keeps max from being zero.
uint32_t Extract(uint32_t pixel, uint32_t mask, uint32_t missing)
{
    if (mask == 0)
        return missing;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255u / max;
}

// Adding 127 rounds to the nearest value, which undoes Extract's rounding down: 131 under a 5-bit
// mask gives (131 * 31 + 127) / 255 = 16 again.
uint32_t Insert(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return ((value * max + 127u) / 255u << shift) & mask;
}

// The words after the bit count: red (luminance, du), green (dv), blue, alpha.
uint32_t AlphaMask(const DX7PixelFormat& f)
{
    return (f.flags & (kDDPFAlphaPixels | kDDPFAlpha)) != 0 ? f.reserved : 0;
}

bool IsLuminance(const DX7PixelFormat& f)
{
    return (f.flags & kDDPFLuminance) != 0;
}

// A mask whose value survives Extract then Insert unchanged: contiguous
// bits, at most 8 of them.
bool IsExactMask(uint32_t mask)
{
    if (mask == 0)
        return true;
    // Zero only for an unbroken run of ones: 0x1F & 0x20 is 0, but 0x1B & 0x1C is 0x18.
    const uint32_t bits = mask >> std::countr_zero(mask);
    return bits <= 0xFFu && (bits & (bits + 1)) == 0;
}

}  // namespace

uint32_t BytesPerPixel(const DX7PixelFormat& format)
{
    return std::max<uint32_t>((format.zBufferBitDepth + 7) / 8, 1);
}

uint32_t PixelToArgb(const DX7PixelFormat& f, uint32_t pixel)
{
    const uint32_t alpha = Extract(pixel, AlphaMask(f), 255);
    if (IsLuminance(f)) {
        const uint32_t l = Extract(pixel, f.stencilBitDepth, 255);
        return alpha << 24 | l << 16 | l << 8 | l;
    }
    return alpha << 24 | Extract(pixel, f.stencilBitDepth, 255) << 16 | Extract(pixel, f.zBitMask, 255) << 8 |
           Extract(pixel, f.stencilBitMask, 255);
}

uint32_t ArgbToPixel(const DX7PixelFormat& f, uint32_t argb)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint32_t pixel = Insert(argb >> 24, AlphaMask(f));
    // The weights add up to 256, so after the shift white stays 255 and a grey keeps its value.
    if (IsLuminance(f))
        return pixel | Insert((r * 77 + g * 150 + b * 29) >> 8, f.stencilBitDepth);
    return pixel | Insert(r, f.stencilBitDepth) | Insert(g, f.zBitMask) | Insert(b, f.stencilBitMask);
}

uint32_t ReadPixel(const DX7PixelFormat& format, const uint8_t* p)
{
    uint32_t pixel = 0;
    // A pixel shorter than four bytes leaves the word's upper bytes zero.
    std::memcpy(&pixel, p, std::min<uint32_t>(BytesPerPixel(format), 4));
    return pixel;
}

void WritePixel(const DX7PixelFormat& format, uint8_t* p, uint32_t pixel)
{
    std::memcpy(p, &pixel, std::min<uint32_t>(BytesPerPixel(format), 4));
}

bool FindPixelCopy(const DX7PixelFormat& from, const DX7PixelFormat& to, DX7PixelCopy& copy)
{
    constexpr uint32_t kOtherKinds =
        kDDPFFourCC | kDDPFPaletteIndexed4 | kDDPFPaletteIndexed8 | kDDPFBumpLuminance | kDDPFBumpDuDv;
    const uint32_t bytes = BytesPerPixel(from);
    if (((from.flags | to.flags) & kOtherKinds) != 0 || bytes != BytesPerPixel(to) || bytes > 4 ||
        IsLuminance(from) != IsLuminance(to))
        return false;
    // Luminance formats read and write their first mask only.
    const uint32_t fromMasks[3] = {from.stencilBitDepth, from.zBitMask, from.stencilBitMask};
    const uint32_t toMasks[3] = {to.stencilBitDepth, to.zBitMask, to.stencilBitMask};
    const int channels = IsLuminance(from) ? 1 : 3;
    uint32_t keep = 0;
    for (int i = 0; i < channels; ++i) {
        if (fromMasks[i] != toMasks[i] || !IsExactMask(fromMasks[i]) || (keep & fromMasks[i]) != 0)
            return false;
        keep |= fromMasks[i];
    }
    const uint32_t fromAlpha = AlphaMask(from);
    const uint32_t toAlpha = AlphaMask(to);
    if (!IsExactMask(fromAlpha) || !IsExactMask(toAlpha) || (keep & (fromAlpha | toAlpha)) != 0)
        return false;
    uint32_t add = 0;
    // With equal colour masks 0x00FFFFFF, going from no alpha to alpha 0xFF000000 gives keep
    // 0x00FFFFFF and add 0xFF000000; the other way round add stays 0 and the alpha is dropped.
    if (fromAlpha == toAlpha)
        keep |= toAlpha;
    else if (fromAlpha == 0)
        add = toAlpha;  // a missing alpha reads opaque
    else if (toAlpha != 0)
        return false;
    // Masks beyond the pixel's bytes are never read or written.
    if (bytes < 4 && ((keep | add) >> (8 * bytes)) != 0)
        return false;
    copy = {keep, add};
    return true;
}

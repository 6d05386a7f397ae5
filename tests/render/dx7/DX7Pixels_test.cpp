#include "render/dx7/DX7Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/dx7/D3DXStandIn.h"

namespace {

DX7PixelFormat FormatOf(int32_t code)
{
    DX7PixelFormat format;
    EXPECT_EQ(D3DXMakeDDPixelFormat(code, format), kDDOk) << code;
    return format;
}

// Every value of a pixel of up to 2 bytes; for wider ones the values whose
// bytes are all 0x00, 0x01, 0x7F, 0x80 or 0xFF in any mix, and a scatter.
std::vector<uint32_t> PixelsOf(uint32_t bytes)
{
    std::vector<uint32_t> pixels;
    if (bytes <= 2) {
        for (uint32_t p = 0; p < (1u << (8 * bytes)); ++p)
            pixels.push_back(p);
        return pixels;
    }
    const uint8_t edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (uint8_t a : edges)
        for (uint8_t b : edges)
            for (uint8_t c : edges)
                for (uint8_t d : edges)
                    pixels.push_back(uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d);
    for (uint32_t x = 1, n = 0; n < 20000; ++n)
        pixels.push_back(x = x * 1664525u + 1013904223u);
    if (bytes == 3)
        for (uint32_t& p : pixels)
            p &= 0xFFFFFFu;
    return pixels;
}

// A rule offered for a pair of formats gives, for every pixel, what the
// conversion through ARGB gives; the pairs blits and presents meet are offered.
TEST(DX7PixelCopy, AgreesWithTheConversionThroughArgbWhereverItIsOffered)
{
    std::vector<std::pair<int32_t, int32_t>> offered;
    for (int32_t from = kSFR8G8B8; from < kSFCount; ++from) {
        DX7PixelFormat fromFormat;
        if (D3DXMakeDDPixelFormat(from, fromFormat) != kDDOk)
            continue;
        const std::vector<uint32_t> pixels = PixelsOf(BytesPerPixel(fromFormat));
        for (int32_t to = kSFR8G8B8; to < kSFCount; ++to) {
            DX7PixelFormat toFormat;
            DX7PixelCopy copy;
            if (D3DXMakeDDPixelFormat(to, toFormat) != kDDOk || !FindPixelCopy(fromFormat, toFormat, copy))
                continue;
            offered.emplace_back(from, to);
            for (uint32_t pixel : pixels) {
                const uint32_t converted = ArgbToPixel(toFormat, PixelToArgb(fromFormat, pixel));
                ASSERT_EQ((pixel & copy.keep) | copy.add, converted)
                    << "from " << from << " to " << to << " pixel " << std::hex << pixel;
            }
        }
    }
    const auto isOffered = [&](int32_t from, int32_t to) {
        return std::find(offered.begin(), offered.end(), std::make_pair(from, to)) != offered.end();
    };
    // Each format to itself (not palettes, FourCC and bump formats).
    for (int32_t code : {kSFR8G8B8, kSFA8R8G8B8, kSFX8R8G8B8, kSFR5G6B5, kSFX1R5G5B5, kSFA1R5G5B5, kSFX4R4G4B4,
                         kSFA4R4G4B4, kSFL8, kSFA8L8, kSFR3G3B2, kSFA8})
        EXPECT_TRUE(isOffered(code, code)) << code;
    for (int32_t code : {kSFPalette8, kSFU8V8})
        EXPECT_FALSE(isOffered(code, code)) << code;
    // Alpha added or dropped between formats of one layout.
    EXPECT_TRUE(isOffered(kSFA8R8G8B8, kSFX8R8G8B8));
    EXPECT_TRUE(isOffered(kSFX8R8G8B8, kSFA8R8G8B8));
    EXPECT_TRUE(isOffered(kSFX1R5G5B5, kSFA1R5G5B5));
    // Other layouts go through ARGB.
    EXPECT_FALSE(isOffered(kSFR5G6B5, kSFX1R5G5B5));
    EXPECT_FALSE(isOffered(kSFA8R8G8B8, kSFA4R4G4B4));
    EXPECT_FALSE(isOffered(kSFL8, kSFR3G3B2));
    EXPECT_FALSE(isOffered(kSFR8G8B8, kSFX8R8G8B8));
}

// Wider channels lose bits through 8-bit ARGB: no rule for them.
TEST(DX7PixelCopy, ChannelsWiderThanEightBitsAreConverted)
{
    DX7PixelFormat wide;
    wide.flags = kDDPFRgb;
    wide.zBufferBitDepth = 32;
    wide.stencilBitDepth = 0x3FF00000u;
    wide.zBitMask = 0x000FFC00u;
    wide.stencilBitMask = 0x000003FFu;
    DX7PixelCopy copy;
    EXPECT_FALSE(FindPixelCopy(wide, wide, copy));
    EXPECT_TRUE(FindPixelCopy(FormatOf(kSFX8R8G8B8), FormatOf(kSFX8R8G8B8), copy));
    EXPECT_EQ(copy.keep, 0x00FFFFFFu);
    EXPECT_EQ(copy.add, 0u);
}

}  // namespace

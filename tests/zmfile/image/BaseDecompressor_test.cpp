/*
 * Tests the widening of pixel blocks to 32 bits per pixel. ConvertTo32 works in place: it replaces
 * the bytes and sets the pitch to match. Depths and shapes it cannot handle either throw, which
 * ThrownFailure turns into text for comparison, or return false with everything left as it was.
 */
#include "zmfile/image/BaseDecompressor.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"

namespace {

using Bytes = std::vector<uint8_t>;

ImagePixelFormat Shape(int32_t width, int32_t height, int32_t pitch)
{
    ImagePixelFormat format;
    format.formatCode = 2;
    format.width = width;
    format.height = height;
    format.pitch = pitch;
    return format;
}

TEST(BaseDecompressor, SixteenAndTwentyFourBitPixelsWidenToOpaque32Bit)
{
    struct Case {
        int32_t bits;
        ImagePixelFormat format;
        Bytes pixels;
        Bytes widened;
    };
    // Fields of 5 and 6 bits are shifted up, not stretched to 255: blue 31 becomes 31 * 8 = 248,
    // green 63 becomes 63 * 4 = 252 and red 1 becomes 8. Words are little-endian, so E0 0F is
    // 0x0FE0.
    const Case cases[] = {
        // 5-6-5 words: blue 31, green 0, red 0; then blue 0, green 63, red 1.
        {16, Shape(2, 1, 4), {0x1F, 0x00, 0xE0, 0x0F}, {248, 0, 0, 255, 0, 252, 8, 255}},
        // Rows of 3 pixels' worth padded to 8 bytes: the padding is skipped.
        {24,
         Shape(2, 2, 8),
         {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99},
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        {32, Shape(1, 1, 4), {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Bytes pixels = c.pixels;
        ImagePixelFormat format = c.format;
        EXPECT_TRUE(BaseDecompressor().ConvertTo32(pixels, format, c.bits)) << c.bits;
        EXPECT_EQ(pixels, c.widened) << c.bits;
        EXPECT_EQ(format.pitch, format.width * 4) << c.bits;
    }
}

TEST(BaseDecompressor, OtherDepthsAndShortBlocksAreRefused)
{
    for (int32_t bits : {1, 4, 8}) {
        Bytes pixels(16);
        ImagePixelFormat format = Shape(2, 2, 4);
        EXPECT_EQ(ThrownFailure([&] { BaseDecompressor().ConvertTo32(pixels, format, bits); }),
                  "0x80004005: pixels of fewer than 16 bits")
            << bits;
    }
    Bytes pixels{1, 2, 3};
    ImagePixelFormat format = Shape(1, 1, 3);
    // An unknown depth such as 12 is reported by false, unlike the low depths above, which throw.
    EXPECT_FALSE(BaseDecompressor().ConvertTo32(pixels, format, 12));
    EXPECT_EQ(pixels, (Bytes{1, 2, 3}));
    EXPECT_EQ(format.pitch, 3);

    struct Case {
        ImagePixelFormat format;
        size_t bytes;
        const char* failure;
    };
    // At 24 bits a row of 2 pixels needs 6 bytes, so a pitch of 5 is too short, and two rows of 8
    // need more than 13 bytes. The huge shape must fail as a shape, before its 12 bytes are
    // counted.
    const Case cases[] = {
        {Shape(0, 2, 6), 12, "0x80004005: pixels of an impossible shape"},
        {Shape(100000, 100000, 300000), 12, "0x80004005: pixels of an impossible shape"},
        {Shape(2, 2, 5), 12, "0x80004005: a pitch shorter than a row"},
        {Shape(2, 2, 8), 13, "0x80004005: fewer pixel bytes than their rows"},
    };
    for (const Case& c : cases) {
        Bytes block(c.bytes);
        ImagePixelFormat shape = c.format;
        EXPECT_EQ(ThrownFailure([&] { BaseDecompressor().ConvertTo32(block, shape, 24); }), c.failure);
    }
}

}  // namespace

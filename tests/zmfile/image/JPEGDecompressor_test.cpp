/*
 * Decodes JPEG files made in memory and checks the pixels, the format and the failures. Flat
 * two-colour files show the colour conversion and the row order, and a grey gradient shows which
 * rows survive when a file is cut short. Results are blue, green, red, alpha with the bottom row
 * first, and colours are compared within a tolerance because JPEG is lossy. Missing image data is
 * tolerated once decoding has begun, while a damaged header or an unsupported colour space throws
 * and leaves the pixel block empty.
 */
#include "zmfile/image/JPEGDecompressor.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"
#include "zmfile/ImageTestSupport.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/JpegCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    Bytes pixels;
    ImagePixelFormat format;
};

Decoded Decode(CInputStream& in)
{
    // Each call uses a new decompressor, so no state passes from one file to the next.
    Decoded decoded;
    JPEGDecompressor().Decode(in, decoded.pixels, decoded.format);
    return decoded;
}

Decoded Decode(const Bytes& file)
{
    imagetest::BytesReader reader(file);
    return Decode(reader.in);
}

// A 16 x 16 JPEG whose top 8 rows are one colour and bottom 8 another, given
// as samples of the input colour space and stored in another.
Bytes TwoBandJpeg(J_COLOR_SPACE input, int components, J_COLOR_SPACE stored, const Bytes& top, const Bytes& bottom)
{
    Bytes samples;
    for (int y = 0; y < 16; ++y) {
        // Both choices are references to vectors of one type, so the expression names the vector
        // itself and not a copy; begin and end therefore belong to the same container.
        for (int x = 0; x < 16; ++x)
            samples.insert(samples.end(), (y < 8 ? top : bottom).begin(), (y < 8 ? top : bottom).end());
    }
    return imagetest::JpegFile(16, 16, input, components, stored, samples);
}

// A gradient in which a value tells its place: x = 5, y = 0 gives 40 + 20 = 60. Values above 255
// wrap, in the first row of a wide image from x = 54 on, so compare pixels near the left edge.
Bytes GreyJpeg(int32_t width, int32_t height)
{
    Bytes grey;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            grey.push_back(static_cast<uint8_t>(40 + 4 * x + 2 * y));
    }
    Bytes file;
    AppendJpegStream(file, grey.data(), width, height, 1, 0, 1, 95);
    return file;
}

// Colours may be off by 3, alpha must be exact. A block that is too short makes at() throw.
void ExpectPixelNear(const Bytes& pixels, size_t index, const Bytes& bgra)
{
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(pixels.at(index * 4 + c), bgra[c], c == 3 ? 0 : 3) << "pixel " << index << " byte " << c;
}

TEST(JPEGDecompressor, EveryColourSpaceGivesOpaqueBlueGreenRedBottomRowFirst)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE input;
        int components;
        J_COLOR_SPACE stored;
        Bytes top, bottom;            // samples of the input colour space
        Bytes topPixel, bottomPixel;  // blue, green, red, alpha
    };
    // CMYK as Adobe software stores it: 255 is no ink.
    const Case cases[] = {
        {"grey", JCS_GRAYSCALE, 1, JCS_GRAYSCALE, {200}, {30}, {200, 200, 200, 255}, {30, 30, 30, 255}},
        {"colour", JCS_RGB, 3, JCS_YCbCr, {250, 20, 10}, {0, 0, 255}, {10, 20, 250, 255}, {255, 0, 0, 255}},
        {"RGB stored as RGB", JCS_RGB, 3, JCS_RGB, {250, 20, 10}, {0, 0, 255}, {10, 20, 250, 255}, {255, 0, 0, 255}},
        {"CMYK", JCS_CMYK, 4, JCS_CMYK, {255, 0, 0, 255}, {255, 255, 0, 128}, {0, 0, 255, 255}, {0, 128, 128, 255}},
        {"YCCK", JCS_CMYK, 4, JCS_YCCK, {255, 0, 0, 255}, {255, 255, 0, 128}, {0, 0, 255, 255}, {0, 128, 128, 255}},
    };
    // With 255 as no ink, the CMYK sample 255, 0, 0, 255 has full magenta and yellow and gives
    // red. The sample 255, 255, 0, 128 has full yellow and about half black, so blue is 0 and
    // green and red are 128.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(TwoBandJpeg(c.input, c.components, c.stored, c.top, c.bottom));
        ImagePixelFormat expected;
        expected.formatCode = 2;
        expected.width = 16;
        expected.height = 16;
        // 16 pixels of four bytes. The alpha flag keeps its default although an alpha byte of 255
        // is written for each pixel.
        expected.pitch = 64;
        EXPECT_EQ(decoded.format, expected);
        ASSERT_EQ(decoded.pixels.size(), 16u * 16u * 4u);
        // Index 0 is the bottom left pixel and 255 the top right one, both far from the edge
        // between the bands, where compression blurs the colours.
        ExpectPixelNear(decoded.pixels, 0, c.bottomPixel);
        ExpectPixelNear(decoded.pixels, 16 * 16 - 1, c.topPixel);
    }
}

TEST(JPEGDecompressor, CutFilesKeepTheRowsThatArrived)
{
    const Bytes file = GreyJpeg(64, 64);
    // The cut has to fall behind the headers. A file cut within them fails as a damaged header
    // instead of giving rows.
    const size_t cutAt = file.size() * 2 / 3;
    // Cut inside the entropy-coded data, or a stream that fails there: the
    // library is handed an end-of-image marker and the missing rows come out
    // flat. The file's first row is the last row in memory.
    imagetest::BytesReader cut(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cutAt)));
    imagetest::CFailingInputStream failing(file, cutAt);
    for (CInputStream* in : {static_cast<CInputStream*>(&cut.in), static_cast<CInputStream*>(&failing)}) {
        const Decoded decoded = Decode(*in);
        EXPECT_EQ(decoded.format.height, 64);
        // The file's first row starts at byte 63 x 64 x 4 = 16128 and has the value 40 there; five
        // pixels further on it is 60.
        EXPECT_NEAR(decoded.pixels.at(63 * 64 * 4), 40, 6);
        EXPECT_NEAR(decoded.pixels.at(63 * 64 * 4 + 5 * 4), 40 + 4 * 5, 6);
    }
}

TEST(JPEGDecompressor, FilesWithoutImageDataOrOfOtherSpacesFail)
{
    const Bytes file = GreyJpeg(16, 16);
    // A well-formed file, so it gets past the header checks and fails only on its colour space.
    const Bytes twoComponents = TwoBandJpeg(JCS_UNKNOWN, 2, JCS_UNKNOWN, {1, 2}, {3, 4});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* failure;
    };
    const Case cases[] = {
        {"empty", {}, "0x80043C2A: a damaged JPEG header"},
        {"start of image only", {0xFF, 0xD8}, "0x80043C2A: a damaged JPEG header"},
        {"cut before the frame header", Bytes(file.begin(), file.begin() + 20), "0x80043C2A: a damaged JPEG header"},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}, "0x80043C2A: a damaged JPEG header"},
        {"two components", twoComponents, "0x80043C2A: a JPEG colour space other than grey, colour or CMYK"},
    };
    for (const Case& c : cases) {
        imagetest::BytesReader reader(c.bytes);
        // Starts filled to show that a failure empties the caller's block.
        Bytes pixels{1, 2, 3};
        ImagePixelFormat format;
        EXPECT_EQ(ThrownFailure([&] { JPEGDecompressor().Decode(reader.in, pixels, format); }), c.failure) << c.name;
        EXPECT_TRUE(pixels.empty()) << c.name;
    }
}

TEST(JPEGDecompressor, RowConversions)
{
    const uint8_t grey[2] = {0, 200};
    uint8_t pixels[8] = {};
    JPEGDecompressor::ConvertGreyRow(grey, pixels, 2);
    EXPECT_EQ(Bytes(pixels, pixels + 8), (Bytes{0, 0, 0, 255, 200, 200, 200, 255}));

    // Converted in place, as both sides take four bytes a pixel. Each colour is scaled by black /
    // 255 and the order is reversed: 255, 128, 0 with black 255 becomes 0, 128, 255, and three
    // times 255 with black 51 becomes three times 51. The black byte gives way to alpha 255.
    uint8_t cmyk[8] = {255, 128, 0, 255, 255, 255, 255, 51};
    JPEGDecompressor::ConvertCMYKRow(cmyk, 2);
    EXPECT_EQ(Bytes(cmyk, cmyk + 8), (Bytes{0, 128, 255, 255, 51, 51, 51, 255}));
}

}  // namespace

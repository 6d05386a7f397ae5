#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/JPEGDecompressor.h"
#include "zmfile/image/JpegCodec.h"

namespace {

std::vector<uint8_t> GreyJpeg(int32_t width, int32_t height)
{
    std::vector<uint8_t> grey;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            grey.push_back(static_cast<uint8_t>(40 + 4 * x + 2 * y));
    }
    std::vector<uint8_t> file;
    AppendJpegStream(file, grey.data(), width, height, 1, 0, 1, 95);
    return file;
}

TEST(JPEGDecompressor, GreyBecomesOpaqueRgb)
{
    const std::vector<uint8_t> file = GreyJpeg(16, 16);
    const CDecodedImage image = JPEGDecompressor().Decompress(file.data(), file.size());
    ASSERT_EQ(image.pixels.size(), 16u * 16u * 4u);
    for (size_t at = 0; at < image.pixels.size(); at += 4) {
        EXPECT_EQ(image.pixels[at + 1], image.pixels[at]);
        EXPECT_EQ(image.pixels[at + 2], image.pixels[at]);
        EXPECT_EQ(image.pixels[at + 3], 255);
    }
    EXPECT_NEAR(image.pixels[(3 * 16 + 5) * 4], 40 + 4 * 5 + 2 * 3, 6);
}

TEST(JPEGDecompressor, CutFilesStopAtTheirEndAndGarbageFails)
{
    const std::vector<uint8_t> file = GreyJpeg(64, 64);
    // Cut inside the entropy-coded data: the decoder is handed an end marker
    // and gives the image with its missing rows flat.
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 2 / 3));
    const CDecodedImage image = JPEGDecompressor().Decompress(cut.data(), cut.size());
    EXPECT_EQ(image.height, 64);
    EXPECT_NEAR(image.pixels[0], 40, 6);

    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF, 0xD8},
          std::vector<uint8_t>(file.begin(), file.begin() + 30), std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}}) {
        EXPECT_EQ(ThrownCode([&] { JPEGDecompressor().Decompress(bad.data(), bad.size()); }), kErrorJpegCodec)
            << bad.size() << " bytes";
    }
}

}  // namespace

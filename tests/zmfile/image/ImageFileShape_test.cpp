/*
 * Checks that the width and height of a PNG or JPEG file can be found from its opening bytes, with
 * three possible answers: found, more bytes needed, or invalid. Encoded files and hand-built byte
 * sequences pass through one wrapper that takes the codec, the bytes and how many of them count.
 * One test grows a prefix until the size is found; the other expects unsuitable bytes to be
 * refused instead of asking for more.
 */
#include "zmfile/image/ImageFileShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/JpegCodec.h"
#include "zmfile/image/PngCodec.h"

namespace {

std::vector<uint8_t> Png(int32_t width, int32_t height)
{
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    return EncodePngStream(pixels.data(), width, height, 4);
}

std::vector<uint8_t> Jpeg(int32_t width, int32_t height)
{
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    std::vector<uint8_t> out;
    AppendJpegStream(out, pixels.data(), width, height, 4, 0, 3, 90);
    return out;
}

// A JPEG whose frame header comes after a large application segment, as
// camera files carry their metadata.
std::vector<uint8_t> JpegAfterMetadata(int32_t width, int32_t height, size_t metadata)
{
    const std::vector<uint8_t> plain = Jpeg(width, height);
    std::vector<uint8_t> file{0xFF, 0xD8, 0xFF, 0xE1};
    // A JPEG segment length counts its own two bytes, high byte first: 3000 bytes of metadata give
    // 3002, written as 0x0B 0xBA. Metadata must stay within 65533 bytes to fit.
    const size_t length = metadata + 2;
    file.push_back(static_cast<uint8_t>(length >> 8));
    file.push_back(static_cast<uint8_t>(length));
    file.insert(file.end(), metadata, 0x45);
    // Skips the start marker of the plain file, which has already been written.
    file.insert(file.end(), plain.begin() + 2, plain.end());
    return file;
}

struct CScan {
    EImageShapeScan scan;
    int32_t width = 0;
    int32_t height = 0;
};

CScan Scan(int32_t codec, const std::vector<uint8_t>& bytes, size_t size)
{
    CScan result;
    result.scan = ScanImageFileShape(codec, bytes.data(), size, result.width, result.height);
    return result;
}

TEST(ImageFileShape, TheSizeComesFromTheFirstBytesOfEachKind)
{
    const struct {
        const char* what;
        int32_t codec;
        std::vector<uint8_t> file;
        int32_t width, height;
    } cases[] = {
        {"png", kImageCodecPngFile, Png(37, 5), 37, 5},
        {"jpeg", kImageCodecJpegFile, Jpeg(24, 40), 24, 40},
        {"jpeg after metadata", kImageCodecJpegFile, JpegAfterMetadata(9, 7, 3000), 9, 7},
    };
    for (const auto& c : cases) {
        const CScan whole = Scan(c.codec, c.file, c.file.size());
        EXPECT_EQ(whole.scan, EImageShapeScan::kFound) << c.what;
        EXPECT_EQ(whole.width, c.width) << c.what;
        EXPECT_EQ(whole.height, c.height) << c.what;
        // Every shorter start asks for more, never reads past what it has.
        size_t needed = 0;
        // The prefix is copied into a vector of exactly that length, so a memory checker can see a
        // read beyond it. The loop relies on the complete file ending the wait.
        while (Scan(c.codec, std::vector<uint8_t>(c.file.begin(), c.file.begin() + needed), needed).scan ==
               EImageShapeScan::kNeedMore)
            ++needed;
        // The loop also ends on kInvalid, so the result is checked again.
        EXPECT_EQ(Scan(c.codec, c.file, needed).scan, EImageShapeScan::kFound) << c.what;
        EXPECT_LT(needed, c.file.size()) << c.what;
    }
}

TEST(ImageFileShape, OtherBytesAndEmptyImagesAreNotOfTheirKind)
{
    std::vector<uint8_t> zeroWide = Png(4, 4);
    // The width is the four bytes after the 8-byte signature, the chunk length and the chunk type,
    // at offsets 16 to 19. Offset 12, changed below, is the first letter of that type.
    zeroWide[16] = zeroWide[17] = zeroWide[18] = zeroWide[19] = 0;
    std::vector<uint8_t> otherChunkFirst = Png(4, 4);
    otherChunkFirst[12] = 'g';
    const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    // Image data before any frame header.
    const std::vector<uint8_t> scanFirst{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> notAMarker{0xFF, 0xD8, 0x12, 0x34};
    // A length of 1 cannot even cover the two length bytes.
    const std::vector<uint8_t> shortSegment{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01};
    const struct {
        const char* what;
        int32_t codec;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"png of width 0", kImageCodecPngFile, zeroWide},
        {"png without its header chunk first", kImageCodecPngFile, otherChunkFirst},
        {"gif as png", kImageCodecPngFile, gif},
        {"gif as jpeg", kImageCodecJpegFile, gif},
        {"png as jpeg", kImageCodecJpegFile, Png(4, 4)},
        {"jpeg as png", kImageCodecPngFile, Jpeg(8, 8)},
        {"jpeg data before its frame", kImageCodecJpegFile, scanFirst},
        {"jpeg without a marker", kImageCodecJpegFile, notAMarker},
        {"jpeg segment shorter than its length", kImageCodecJpegFile, shortSegment},
        {"another codec", kImageCodecPngStream, Png(4, 4)},
    };
    // Some inputs are only a few bytes long, yet kNeedMore would be wrong: no further data could
    // make them valid.
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.codec, c.bytes, c.bytes.size()).scan, EImageShapeScan::kInvalid) << c.what;
}

}  // namespace

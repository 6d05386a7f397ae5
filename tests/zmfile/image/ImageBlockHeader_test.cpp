/*
 * Writes raw pixel blocks and reads their headers back. A block is a header of sixteen 32-bit
 * words followed by the pixel rows; the tests check the words one by one, the parsed format, and
 * the refusal of shapes that do not fit their pixels.
 */
#include "zmfile/image/ImageBlockHeader.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"
#include "zmfile/ImageTestSupport.h"

namespace {

using namespace imagetest;

std::vector<uint8_t> WrittenBlock(const ImagePixelFormat& format, const std::vector<uint8_t>& pixels)
{
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    WriteRawImageDataBlock(out, format, pixels.data(), pixels.size());
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    // The bytes are copied out because the stream is local and gone on return.
    return std::vector<uint8_t>(data, data + size);
}

TEST(ImageBlockHeader, RawBlocksCarryTheirFormatAndPixels)
{
    ImagePixelFormat format;
    format.formatCode = 2;
    format.width = 1;
    format.height = 2;
    format.pitch = 4;
    format.luminance = true;
    format.extra[0] = 7;
    const std::vector<uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 99};  // one byte beyond the shape
    const std::vector<uint8_t> block = WrittenBlock(format, pixels);
    // 64 header bytes plus 2 rows of 4; the ninth pixel byte is not written.
    ASSERT_EQ(block.size(), 72u);
    // Word 0 is the size of the whole block, and words 4 to 7 are format code, width, height and
    // pitch. The opaque word is the inverse of alpha, so it is 1 here, and extra starts at word
    // 12.
    const uint32_t words[16] = {72, 0x31415926u, 1, 0xFFFFFFFFu, 2, 1, 2, 4, 0, 0, 1, 1, 7, 0, 0, 0};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(Word(block, i), words[i]) << "word " << i;  // flags: intensity, grey, then opaque
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 64, block.end()),
              std::vector<uint8_t>(pixels.begin(), pixels.end() - 1));

    BytesReader reader(block);
    ImageBlockHeader header;
    ReadImageDataHeader(reader.in, header);
    EXPECT_EQ(header.codec, kImageCodecRawPixels);
    EXPECT_EQ(header.format, format);

    // Any non-zero flag word is set; an opaque word of 0 means alpha.
    std::vector<uint8_t> flags = block;
    SetWord(flags, 9, 5);
    SetWord(flags, 11, 0);
    BytesReader again(flags);
    ReadImageDataHeader(again.in, header);
    EXPECT_TRUE(header.format.luminanceIsAlpha);
    EXPECT_TRUE(header.format.alpha);
}

TEST(ImageBlockHeader, RawBlocksOfNoShapeOrShortPixelsAreRefused)
{
    ImagePixelFormat format;
    format.formatCode = 2;
    format.width = 2;
    format.height = 2;
    format.pitch = 8;
    // Two rows of 8 need 16 bytes, so 15 is one short.
    EXPECT_EQ(ThrownFailure([&] { WrittenBlock(format, std::vector<uint8_t>(15)); }),
              "0x80004005: raw pixels shorter than their shape");
    format.pitch = 0;
    EXPECT_EQ(ThrownFailure([&] { WrittenBlock(format, std::vector<uint8_t>(16)); }),
              "0x80004005: raw pixels of an impossible shape");
    // Two rows of 0x40000000 bytes make 0x80000000, one more than a signed 32-bit size can hold.
    format.pitch = 0x40000000;
    EXPECT_EQ(ThrownFailure([&] { WrittenBlock(format, std::vector<uint8_t>(16)); }),
              "0x80004005: raw pixels of an impossible shape");
}

}  // namespace

/*
 * Compresses generated images into blocks, overwrites single header words, and then decodes the
 * result or expects a particular error code. A block is a 64-byte header of sixteen 32-bit words
 * followed by the codec's bytes, so a test can spoil one field and leave the rest valid. Types 0
 * and 1 are the PNG and JPEG streams the compressor writes; codecs 3 and 4 wrap complete files,
 * which decode to a different row and channel order. The later tests hold the direct-to-pixels
 * decoder against the node path and check reading a raw block out of a stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/ThrownCode.h"
#include "foundation/errors/IOException.h"
#include "zmfile/AllocationWatch.h"
#include "zmfile/ImageTestSupport.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/PngCodec.h"

namespace {

using namespace imagetest;

// Copies the samples out, so that two images can be compared by content with vector equality; the
// end of the range comes from the node's own data size.
std::vector<uint8_t> PixelsOf(const CCFImageBufferNode& node)
{
    return std::vector<uint8_t>(node.GetPixelData(), node.GetPixelData() + node.GetDataSize());
}

// JPEG is lossy and its exact output depends on the library version: ask
// only that every sample stays near and that most are very near.
void ExpectClose(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& original)
{
    // A fatal failure leaves this helper, not the calling test, and so keeps the loop from
    // indexing past the shorter buffer.
    ASSERT_EQ(decoded.size(), original.size());
    int worst = 0;
    double total = 0.0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const int difference = std::abs(int{decoded[i]} - int{original[i]});
        worst = std::max(worst, difference);
        total += difference;
    }
    // The two limits catch different faults. One sample off by 30 fails here however small the
    // mean is, while a uniform shift of 4 passes here and fails the mean.
    EXPECT_LE(worst, 24);
    // Two empty buffers give 0.0 / 0.0, which is NaN and fails the comparison, so an empty decode
    // does not count as close.
    EXPECT_LE(total / static_cast<double>(decoded.size()), 3.0);
}

// The pixel-format record words of a block (format code .. the four further fields).
std::array<uint32_t, 12> FormatWords(const std::vector<uint8_t>& block)
{
    // The record starts at word 4, after size, tag, version and codec, and its 12 words end the
    // header: 4 + 12 = 16 words, or 64 bytes.
    std::array<uint32_t, 12> words{};
    for (size_t i = 0; i < 12; ++i)
        words[i] = Word(block, 4 + i);
    return words;
}

TEST(ImageCompressor, EveryPixelFormatRoundTripsPngExactlyAndJpegClosely)
{
    const int32_t width = 37, height = 23;  // odd sizes catch stride mistakes
    // Indexed by bytes per pixel minus one, so the row order matters. Entry 7 of a row is block
    // word 11, the inverted alpha word: the one-byte and three-byte rows hold 1 there, the two
    // rows with alpha hold 0. Entry 5 is word 9, luminance-is-alpha, set for the one-byte format
    // alone.
    const std::array<uint32_t, 12> records[] = {
        {11, width, height, 0, 0, 1, 1, 1, 0, 0, 0, 0},
        {12, width, height, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {1, width, height, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {2, width, height, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int32_t type : {0, 1}) {
        for (int32_t bytesPerPixel = 1; bytesPerPixel <= 4; ++bytesPerPixel) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << bytesPerPixel << " bytes per pixel");
            auto image = MakeImage(width, height, bytesPerPixel);
            const std::vector<uint8_t> block = Compress(*image, type, 90.0f);
            // The size word counts the header as well as the codec bytes.
            EXPECT_EQ(Word(block, 0), block.size());
            EXPECT_EQ(Word(block, 1), 0x31415926u);
            EXPECT_EQ(Word(block, 2), 1u);
            EXPECT_EQ(Word(block, 3), static_cast<uint32_t>(type));
            EXPECT_EQ(FormatWords(block), records[bytesPerPixel - 1]);

            auto decoded = Decompress(block);
            EXPECT_EQ(decoded->GetPixelFormat(), bytesPerPixel);
            EXPECT_EQ(decoded->GetCompressionType(), type);
            int32_t w = 0, h = 0;
            decoded->GetSize(w, h);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            ASSERT_EQ(decoded->GetDataSize(), image->GetDataSize());
            if (type == 0)
                EXPECT_EQ(PixelsOf(*decoded), PixelsOf(*image));
            else
                ExpectClose(PixelsOf(*decoded), PixelsOf(*image));
        }
    }
}

TEST(ImageCompressor, ReadFormatGivesTheRecordAndLeavesTheCodecBytes)
{
    auto image = MakeImage(256, 64, 2);
    const std::vector<uint8_t> block = Compress(*image, 0, 50.0f);
    BytesReader reader(block);
    ImagePixelFormat format;
    ImageCompressor().ReadFormat(reader.in, format);
    EXPECT_EQ(format.formatCode, kImageFormatGreyAlpha);
    EXPECT_EQ(format.width, 256);
    EXPECT_EQ(format.height, 64);
    EXPECT_FALSE(format.luminanceIsAlpha);
    EXPECT_TRUE(format.luminance);
    EXPECT_TRUE(format.alpha);
    // Sixteen words of four bytes have been read. The stream must stop exactly here, because a
    // caller that goes on to decode takes the codec's bytes from this position.
    EXPECT_EQ(reader.stream.Tell(), 64);
}

// A one-channel image compresses to a single grey stream. Changing the format code alone asks for
// two channels without adding a second stream, so decoding can succeed only by filling alpha from
// the grey samples. An RGBA code over a single stream is an error instead, as the record checks
// further down show.
TEST(ImageCompressor, JpegGreyAlphaMaskReadsOneStreamAndCopiesGreyIntoAlpha)
{
    auto image = MakeImage(16, 8, 1);
    std::vector<uint8_t> block = Compress(*image, 1, 95.0f);
    SetWord(block, 4, kImageFormatGreyAlpha);  // luminance-is-alpha stays set
    auto decoded = Decompress(block);
    ASSERT_EQ(decoded->GetPixelFormat(), 2);
    // Both channels come from the same decoded image, so they must agree exactly even though JPEG
    // has altered the grey values.
    for (int32_t i = 0; i < decoded->GetPixelCount(); ++i)
        EXPECT_EQ(decoded->GetPixel(i)[1], decoded->GetPixel(i)[0]);
}

// The PNG stream holds one channel while the header asks for alpha, so the decoder has to supply
// the second. Word 9 chooses its source: set, alpha repeats the grey value; clear, alpha is 255.
TEST(ImageCompressor, GreyPngInABlockWithAlphaGainsAnAlphaChannel)
{
    auto image = MakeImage(9, 5, 1);
    std::vector<uint8_t> block = Compress(*image, 0, 50.0f);
    SetWord(block, 11, 0);  // the stored alpha word is inverted: 0 means alpha
    auto mask = Decompress(block);
    ASSERT_EQ(mask->GetPixelFormat(), 2);
    for (int32_t i = 0; i < mask->GetPixelCount(); ++i) {
        EXPECT_EQ(mask->GetPixel(i)[0], image->GetPixel(i)[0]);
        EXPECT_EQ(mask->GetPixel(i)[1], image->GetPixel(i)[0]);
    }

    SetWord(block, 9, 0);  // luminance-is-alpha clear: opaque
    // Word 11 is still 0 from the first half, so this block differs from the mask one in word 9
    // alone.
    auto opaque = Decompress(block);
    ASSERT_EQ(opaque->GetPixelFormat(), 2);
    EXPECT_EQ(opaque->GetPixel(7)[0], image->GetPixel(7)[0]);
    EXPECT_EQ(opaque->GetPixel(7)[1], 255);
}

// The fraction is dropped before the upper limit applies: 100.9 becomes 100 and is accepted, while
// 101 is refused.
TEST(ImageCompressor, QualityTruncatesAndMustLieWithinAHundred)
{
    auto image = MakeImage(8, 8, 3);
    EXPECT_NO_THROW(Compress(*image, 1, 100.9f));
    EXPECT_NO_THROW(Compress(*image, 1, 0.0f));
    // 1e20 does not fit a 32-bit integer, and converting it would be undefined behaviour in C++,
    // so it has to be rejected while it is still a float.
    for (float quality : {101.0f, -1.0f, 1e20f})
        EXPECT_EQ(ThrownCode([&] { Compress(*image, 1, quality); }), kErrorJpegCodec) << quality;
    // PNG ignores the quality.
    EXPECT_NO_THROW(Compress(*image, 0, 101.0f));
}

TEST(ImageCompressor, CompressRefusesUnknownTypesAndNodesWithoutPixels)
{
    auto image = MakeImage(4, 4, 3);
    EXPECT_EQ(ThrownCode([&] { Compress(*image, 2, 50.0f); }), kErrorUnknownCodec);
    CCFImageBufferNode empty;
    // The node has a size but no pixel data, so a check of the dimensions alone would let it
    // through. Both codecs answer with the generic code, not their own.
    empty.SetDimensions(4, 4);
    EXPECT_EQ(ThrownCode([&] { Compress(empty, 0, 50.0f); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { Compress(empty, 1, 50.0f); }), kErrorGeneric);
}

TEST(ImageCompressor, BadHeadersFailBeforeAnythingIsDecoded)
{
    auto image = MakeImage(6, 6, 3);
    const std::vector<uint8_t> good = Compress(*image, 0, 50.0f);
    struct Case {
        size_t word;
        uint32_t value;
        uint32_t code;
    };
    // Each case changes one word of a valid 6 x 6 PNG block. The codec word is signed: 0xFFFFFFFF
    // reads as -1 and gives the generic code, unlike the unknown positive values 2 and 7. A size
    // of 63 is the largest that cannot hold the 64-byte header.
    const Case cases[] = {
        {1, 0x31415927u, kErrorImageBlockTag},  // tag
        {3, 2, kErrorUnknownCodec},             // codec 2 was never defined
        {3, 7, kErrorUnknownCodec},
        {3, 0xFFFFFFFFu, kErrorGeneric},  // codec -1
        {2, 2, kErrorPngCodec},           // version
        {0, 63, kErrorImageBlockTag},     // shorter than its header
        {5, 7, kErrorPngCodec},           // width differs from the stream's
        {6, 5, kErrorPngCodec},           // height differs
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage of one from hiding the check of the next.
        std::vector<uint8_t> block = good;
        SetWord(block, c.word, c.value);
        CCFImageBufferNode node;
        node.SetCompressionType(77);
        BytesReader reader(block);
        EXPECT_EQ(ThrownCode([&] { ImageCompressor().DecompressCFImage(reader.in, node); }), c.code)
            << "word " << c.word << " = " << c.value;
        // Pixel format 0 shows that the failure left no image in the node, even where the mismatch
        // lies between the header and the PNG stream.
        EXPECT_EQ(node.GetPixelFormat(), 0);
    }

    // Reading just the format must refuse a wrong tag too, since it can be called without a
    // decode.
    std::vector<uint8_t> wrongTag = good;
    SetWord(wrongTag, 1, 0);
    BytesReader reader(wrongTag);
    ImagePixelFormat format;
    EXPECT_EQ(ThrownCode([&] { ImageCompressor().ReadFormat(reader.in, format); }), kErrorImageBlockTag);
}

TEST(ImageCompressor, JpegBlocksCheckTheirRecordAndStreams)
{
    auto image = MakeImage(10, 6, 3);
    const std::vector<uint8_t> good = Compress(*image, 1, 80.0f);
    struct Case {
        size_t word;
        uint32_t value;
        uint32_t code;
    };
    // A bad version is reported with the code of the block's codec: kErrorJpegCodec here,
    // kErrorPngCodec for the PNG block in the previous test. Shape and channel mismatches with the
    // stream give the generic code, whereas the PNG path reports a wrong width or height with its
    // own.
    const Case cases[] = {
        {2, 0, kErrorJpegCodec},                 // version
        {4, 5, kErrorJpegCodec},                 // format code
        {4, kImageFormatGrey, kErrorGeneric},    // one RGB stream where grey is expected
        {4, kImageFormatRGBA, kErrorJpegCodec},  // no second stream for alpha
        {5, 11, kErrorGeneric},                  // width differs from the stream's
        {5, 0, kErrorJpegCodec},                 // no pixels at all
        {6, 100000, kErrorJpegCodec},            // 100000 x 100000 is refused before allocating
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = good;
        SetWord(block, c.word, c.value);
        // A case holds one word, so the huge size needs its width set here as well. 100000 x
        // 100000 is 10000000000 pixels, which would wrap to 1410065408 in 32 bits, so the limit
        // must be tested on a wider product.
        if (c.value == 100000)
            SetWord(block, 5, 100000);
        EXPECT_EQ(ThrownCode([&] { Decompress(block); }), c.code) << "word " << c.word << " = " << c.value;
    }
}

// A header alone claiming the largest image the cap allows: the missing
// stream is found before the image is allocated or filled.
TEST(ImageCompressor, AJpegBlockWithoutItsStreamIsRefusedBeforeTheImageIsAllocated)
{
    for (int32_t bytesPerPixel : {1, 2, 3, 4}) {
        SCOPED_TRACE(bytesPerPixel);
        // The claimed images come to 128, 256, 192 and 256 MiB for 1 to 4 bytes per pixel, far
        // above the 1 MiB bound below.
        const int32_t width = bytesPerPixel <= 2 ? 16384 : 8192;
        const std::vector<uint8_t> block =
            MakeBlock(kImageCodecJpegStreams, PixelFormatForBytesPerPixel(bytesPerPixel, width, 8192), {});
        ASSERT_EQ(block.size(), 64u);
        CCFImageBufferNode node;
        uint32_t code = 0;
        size_t largest = 0;
        {
            // The block is built before the watch and the checks run after it ends, so the figure
            // covers the reader, the decode and the thrown error. It must be copied out before the
            // scope closes.
            CAllocationWatch watch;
            BytesReader reader(block);
            code = ThrownCode([&] { ImageCompressor().DecompressCFImage(reader.in, node); });
            largest = watch.Largest();
        }
        EXPECT_EQ(code, kErrorJpegCodec);
        EXPECT_LT(largest, size_t{1} << 20);
        EXPECT_EQ(node.GetDataSize(), 0);
    }
}

TEST(ImageCompressor, TruncatedBlocksFailAndNeverReadPastTheirBytes)
{
    for (int32_t type : {0, 1}) {
        auto image = MakeImage(40, 30, 4);
        const std::vector<uint8_t> block = Compress(*image, type, 75.0f);
        // The cuts fall inside the header, right after it, shortly into the codec bytes, halfway
        // and one byte short. Each must stay below the block's size, or nothing would be missing
        // and the first expectation would not throw. The 10-byte cut stops after that check, as it
        // has no complete header to correct.
        for (size_t keep : {size_t{10}, size_t{64}, size_t{100}, block.size() / 2, block.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << keep << " bytes");
            std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(keep));
            EXPECT_THROW(Decompress(cut), CIOException);  // the block claims more than the stream holds

            // The block's own size agrees with the cut: the codec sees short data.
            if (keep < 64)
                continue;
            SetWord(cut, 0, static_cast<uint32_t>(keep));
            if (type == 0) {
                EXPECT_EQ(ThrownCode([&] { Decompress(cut); }), kErrorPngCodec);
            } else {
                // A cut JPEG is closed with an end-of-image marker: it either
                // decodes (missing rows flat) or fails, without over-reading.
                try {
                    Decompress(cut);
                } catch (const CZVExceptionClass& e) {
                    // An exception of another type is not caught here and fails the test.
                    EXPECT_EQ(e.GetCode(), kErrorJpegCodec);
                }
            }
        }
    }
}

TEST(ImageCompressor, BlocksOfCompleteFilesDecodeBottomUpInBlueGreenRedOrder)
{
    auto image = MakeImage(12, 7, 3);
    const std::vector<uint8_t> pngFile = EncodePngStream(image->GetPixelData(), 12, 7, 3);
    const std::vector<uint8_t> jpegBlock = Compress(*image, 1, 95.0f);
    // Three channels without alpha make a single JPEG stream, so everything after the 64-byte
    // header is a complete file.
    const std::vector<uint8_t> jpegFile(jpegBlock.begin() + 64, jpegBlock.end());  // one RGB stream
    // The files hold red, green, blue rows from the top; image buffers want
    // the bottom row first and blue first.
    std::vector<uint8_t> shown;
    // Builds the expected buffer by starting at source row 6, pixel 72, and swapping the first and
    // third samples. The result has four bytes per pixel, so an opaque 255 is added to each.
    for (int32_t y = 6; y >= 0; --y) {
        for (int32_t x = 0; x < 12; ++x) {
            const uint8_t* pixel = image->GetPixel(y * 12 + x);
            shown.insert(shown.end(), {pixel[2], pixel[1], pixel[0], 255});
        }
    }
    const ImagePixelFormat format = PixelFormatForBytesPerPixel(3, 12, 7);

    for (auto [codec, file] : {std::pair{3, pngFile}, std::pair{4, jpegFile}}) {
        SCOPED_TRACE(codec);
        // A block around a download: size word 56, all-zero format.
        std::vector<uint8_t> downloaded = MakeBlock(codec, ImagePixelFormat{}, file);
        // 56 is less than the header itself, and a PNG stream block claiming 63 is refused, yet
        // these file blocks must decode. With an all-zero format the expected 12 x 7 can come from
        // the file alone.
        SetWord(downloaded, 0, 56);
        for (const std::vector<uint8_t>& block : {MakeBlock(codec, format, file), downloaded}) {
            auto decoded = Decompress(block);
            ASSERT_EQ(decoded->GetPixelFormat(), 4);
            // The node reports the stream types 0 and 1, not the file codecs 3 and 4.
            EXPECT_EQ(decoded->GetCompressionType(), codec == 3 ? 0 : 1);
            int32_t width = 0, height = 0;
            decoded->GetSize(width, height);
            EXPECT_EQ(width, 12);
            EXPECT_EQ(height, 7);
            if (codec == 3) {
                EXPECT_EQ(PixelsOf(*decoded), shown);
            } else {
                ExpectClose(PixelsOf(*decoded), shown);
            }
        }

        // A shape given must be the file's own.
        ImagePixelFormat other = format;
        // A height of 8 against the file's 7 must fail. Zeros mean that no shape was given, but a
        // shape that is given is enforced.
        other.height = 8;
        EXPECT_EQ(ThrownFailure([&] { Decompress(MakeBlock(codec, other, file)); }),
                  std::string(codec == 3 ? "0x80043C29" : "0x80043C2A") + ": a decoded file unlike its block's shape");
    }
}

// Decoding a block straight into pixels must give what the node path gives,
// byte for byte and failure for failure, whatever the target held before.
TEST(ImageCompressor, DecompressToPixelsMatchesTheNodePath)
{
    struct Result {
        std::string outcome;
        std::vector<uint8_t> pixels;
        ImagePixelFormat format;
    };
    // If decoding throws, the pixels stay empty and the format keeps its defaults, and that
    // becomes the expected result for a failing block.
    auto throughNode = [](const std::vector<uint8_t>& block) {
        Result result;
        result.outcome = OutcomeOf([&] {
            auto node = Decompress(block);
            CImageTrans::CFImageToPixels(*node, result.format, result.pixels);
        });
        return result;
    };

    auto rgb = MakeImage(37, 23, 3);
    std::vector<uint8_t> rgbSamples(rgb->GetPixelData(), rgb->GetPixelData() + rgb->GetDataSize());
    auto grey = MakeImage(17, 9, 1);
    std::vector<uint8_t> greySamples(grey->GetPixelData(), grey->GetPixelData() + grey->GetDataSize());
    std::vector<uint8_t> cmykSamples;
    // With i up to 44 the samples stay between 0 and 255, so none of the casts wraps.
    for (int32_t i = 0; i < 9 * 5; ++i)
        cmykSamples.insert(cmykSamples.end(), {uint8_t(i * 5), uint8_t(255 - i * 3), uint8_t(i * 2), uint8_t(200 + i)});
    const std::vector<uint8_t> colourJpeg = JpegFile(37, 23, JCS_RGB, 3, JCS_YCbCr, rgbSamples);
    const std::vector<uint8_t> greyJpeg = JpegFile(17, 9, JCS_GRAYSCALE, 1, JCS_GRAYSCALE, greySamples);
    const std::vector<uint8_t> cmykJpeg = JpegFile(9, 5, JCS_CMYK, 4, JCS_CMYK, cmykSamples);
    const std::vector<uint8_t> cutJpeg(colourJpeg.begin(), colourJpeg.begin() + colourJpeg.size() / 2);
    auto rgba = MakeImage(13, 7, 4);
    const std::vector<uint8_t> rgbaPng = EncodePngStream(rgba->GetPixelData(), 13, 7, 4);
    const std::vector<uint8_t> greyPng = EncodePngStream(grey->GetPixelData(), 17, 9, 1);
    std::vector<uint8_t> damagedPng = rgbaPng;
    // A PNG's signature and header chunk take the first 33 bytes, so the size stays readable and
    // the damage starts in the chunk after them.
    for (size_t i = 40; i < damagedPng.size(); ++i)
        damagedPng[i] ^= 0x5A;
    std::vector<uint8_t> wrongTag = MakeBlock(kImageCodecJpegFile, ImagePixelFormat{}, colourJpeg);
    SetWord(wrongTag, 1, 0);

    // The list mixes blocks that decode with blocks that fail at different stages: a height of 24
    // against the file's 23, corrupt data, a wrong tag, and 40 bytes where a header needs 64.
    const struct {
        const char* name;
        std::vector<uint8_t> block;
    } cases[] = {
        {"colour JPEG of odd sides", MakeBlock(kImageCodecJpegFile, ImagePixelFormat{}, colourJpeg)},
        {"grey JPEG", MakeBlock(kImageCodecJpegFile, ImagePixelFormat{}, greyJpeg)},
        {"CMYK JPEG", MakeBlock(kImageCodecJpegFile, ImagePixelFormat{}, cmykJpeg)},
        {"cut JPEG", MakeBlock(kImageCodecJpegFile, ImagePixelFormat{}, cutJpeg)},
        {"JPEG of its given shape", MakeBlock(kImageCodecJpegFile, PixelFormatForBytesPerPixel(3, 37, 23), colourJpeg)},
        {"JPEG unlike its given shape",
         MakeBlock(kImageCodecJpegFile, PixelFormatForBytesPerPixel(3, 37, 24), colourJpeg)},
        {"RGBA PNG", MakeBlock(kImageCodecPngFile, ImagePixelFormat{}, rgbaPng)},
        {"grey PNG", MakeBlock(kImageCodecPngFile, ImagePixelFormat{}, greyPng)},
        {"damaged PNG", MakeBlock(kImageCodecPngFile, ImagePixelFormat{}, damagedPng)},
        {"JPEG streams with alpha", Compress(*rgba, 1, 80.0f)},
        {"grey PNG stream", Compress(*grey, 0, 50.0f)},
        {"wrong tag", wrongTag},
        {"shorter than a header", std::vector<uint8_t>(40, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result expected = throughNode(c.block);
        // An empty target, one of the right size and one larger, all holding
        // stale bytes.
        for (size_t staleBytes : {size_t{0}, expected.pixels.size(), expected.pixels.size() + 4096}) {
            // For a block whose decode fails the expected pixels are empty, so the sizes are 0, 0
            // and 4096. The direct path must therefore clear old bytes on failure as well as
            // resize on success.
            Result result;
            result.pixels.assign(staleBytes, 0xAB);
            result.outcome = OutcomeOf([&] {
                ImageCompressor().DecompressToPixels(c.block.data(), c.block.size(), result.pixels, result.format);
            });
            EXPECT_EQ(result.outcome, expected.outcome);
            EXPECT_TRUE(result.pixels == expected.pixels) << staleBytes << " stale bytes";
            // The format is compared after success alone, so this test promises nothing about it
            // when decoding fails.
            if (expected.outcome == "ok") {
                EXPECT_EQ(result.format, expected.format);
            }
        }
    }
}

TEST(ImageDataBlock, ReadGivesTheBlockBytesAndChecksTheLength)
{
    auto image = MakeImage(5, 5, 1);
    std::vector<uint8_t> block = Compress(*image, 0, 50.0f);
    block.push_back(0xEE);  // whatever follows stays in the stream
    {
        BytesReader reader(block);
        // The length covers header and codec bytes but leaves out the extra 0xEE, which must not
        // appear in the result.
        const std::vector<uint8_t> read = ReadImageDataBlock(reader.in, static_cast<int32_t>(block.size() - 1));
        EXPECT_EQ(read, std::vector<uint8_t>(block.begin(), block.end() - 1));
    }
    {
        BytesReader reader(block);
        // 63 is one byte less than a header, so it is refused for its value although the stream
        // holds enough bytes.
        EXPECT_EQ(ThrownCode([&] { ReadImageDataBlock(reader.in, 63); }), kErrorImageBlockTag);
    }
    {
        BytesReader reader(block);
        // The largest 32-bit length passes the minimum but exceeds the stream, so the failure is a
        // read error and not a bad block.
        EXPECT_THROW(ReadImageDataBlock(reader.in, 0x7FFFFFFF), CIOException);
    }
}

}  // namespace

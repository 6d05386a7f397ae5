/*
 * Decodes PNG files written here with libpng and checks that palette, grey, alpha, 16-bit and
 * interlaced layouts all come out as blue, green, red, alpha with the bottom row first. A spec
 * describes a file, WritePng turns it into bytes, and a memory stream feeds them to the decoder.
 * PNG is lossless, so pixels are compared exactly. The failure test cuts or patches one small file
 * and expects the same error code each time, with a text that tells the stage, and an emptied
 * pixel block.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "foundation/ThrownCode.h"
#include "zmfile/ImageTestSupport.h"
#include "zmfile/image/PNGDecompressor.h"

namespace {

struct PngSpec {
    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colorType;
    bool interlaced;
    std::vector<png_color> palette;
    // May be shorter than the palette; the entries left over are opaque.
    std::vector<uint8_t> transparency;  // tRNS alphas of a palette
    std::vector<uint8_t> packedRows;    // height rows of the PNG's own row size
};

// libpng hands over the file in pieces, and the io pointer is the vector given to
// png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// Writes PNG files of layouts the system's encoder never makes.
std::vector<uint8_t> WritePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    // The spec must be one libpng accepts: the error handlers are the library's defaults and no
    // jump target is set here.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    // Writes the chunks that come before the image data, so the palette and its alphas must be set
    // by now.
    png_write_info(png, info);
    // Taken from the data because pixels may be smaller than a byte: three 1-bit pixels fill one
    // byte, two 16-bit RGB pixels twelve. The data must hold exactly height rows.
    const size_t rowBytes = spec.packedRows.size() / spec.height;
    // png_write_image goes over the image once per interlace pass, so it needs pointers to all
    // rows at once.
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.packedRows.data() + y * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Decoded {
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
};

Decoded Decode(CInputStream& in)
{
    Decoded decoded;
    PNGDecompressor().Decode(in, decoded.pixels, decoded.format);
    return decoded;
}

TEST(PNGDecompressor, EveryLayoutGivesBlueGreenRedAlphaBottomRowFirst)
{
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<uint8_t> pixels;
    };
    // In the palette case the bits 00 and 01 pick entries 0 and 1. Entry 0 is 10, 20, 30 with
    // alpha 128 and gives 30, 20, 10, 128; entry 1 has no alpha of its own and gets 255. In the
    // 16-bit case each sample comes out as its high byte, 0x1234 as 0x12.
    const Case cases[] = {
        {"palette of 2 bits with transparency",
         {2, 1, 2, PNG_COLOR_TYPE_PALETTE, false, {{10, 20, 30}, {40, 50, 60}}, {128}, {0b00'01'0000}},
         {30, 20, 10, 128, 60, 50, 40, 255}},
        {"grey of 1 bit",
         {3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {}, {}, {0b101'00000}},
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey and alpha", {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {}, {}, {77, 9}}, {77, 77, 77, 9}},
        {"RGB and alpha, two rows",
         {1, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
         {7, 6, 5, 8, 3, 2, 1, 4}},
        {"interlaced 16-bit RGB",
         {2, 2, 16, PNG_COLOR_TYPE_RGB, true, {}, {}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                                                       0x01, 0,    0x02, 0,    0x03, 0,  //
                                                       0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF,
                                                       0x00, 0x10, 0x00, 0x20, 0x00, 0x30}},
         {0x7F, 0x80, 0xFF, 255, 0x00, 0x00, 0x00, 255, 0x9A, 0x56, 0x12, 255, 0x03, 0x02, 0x01, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte per read, as a network stream may give them.
        CBytesSource source(WritePng(c.spec));
        CTrickleInputStream trickle(&source.stream);
        const Decoded decoded = Decode(trickle);
        ImagePixelFormat expected;
        expected.formatCode = 2;
        expected.width = static_cast<int32_t>(c.spec.width);
        expected.height = static_cast<int32_t>(c.spec.height);
        expected.pitch = expected.width * 4;
        // Set for every layout, even for grey or RGB files whose pixels are all opaque.
        expected.alpha = true;
        EXPECT_EQ(decoded.format, expected);
        EXPECT_EQ(decoded.pixels, c.pixels);

        // Into a block of the right size that holds stale bytes (interlaced
        // rows are written pass by pass): every byte is overwritten.
        CBytesSource again(WritePng(c.spec));
        Decoded reused;
        reused.pixels.assign(c.pixels.size(), 0xAB);
        PNGDecompressor().Decode(again.stream, reused.pixels, reused.format);
        EXPECT_EQ(reused.pixels, c.pixels);
    }
}

TEST(PNGDecompressor, DamagedOrOversizedFilesFailWithThePngCode)
{
    const std::vector<uint8_t> file = WritePng({4, 4, 8, PNG_COLOR_TYPE_GRAY, false, {}, {}, std::vector<uint8_t>(16)});
    auto failureOf = [](CInputStream& in) {
        // Not empty at the start, so the check below shows that the failed call cleared it.
        std::vector<uint8_t> pixels{1};
        ImagePixelFormat format;
        const std::string failure = ThrownFailure([&] { PNGDecompressor().Decode(in, pixels, format); });
        EXPECT_TRUE(pixels.empty());
        return failure;
    };
    auto codeOf = [&](const std::vector<uint8_t>& bytes) {
        CBytesSource source(bytes);
        return failureOf(source.stream);
    };
    // The signature and IHDR take 33 bytes, so 40 bytes end one short of the length and type of
    // the first IDAT chunk.
    EXPECT_EQ(codeOf(std::vector<uint8_t>(file.begin(), file.begin() + 40)), "0x80043C29: a damaged PNG header");
    // The last 20 bytes are the 12 of IEND and the final 8 of IDAT, its checksum and four bytes of
    // data. The header is whole, so the failure comes while rows are read.
    EXPECT_EQ(codeOf(std::vector<uint8_t>(file.begin(), file.end() - 20)), "0x80043C29: damaged PNG rows");
    EXPECT_EQ(codeOf({1, 2, 3}), "0x80043C29: a damaged PNG header");
    // A stream that fails at the same place must give the same error as a file that ends there.
    imagetest::CFailingInputStream failing(file, file.size() - 20);
    EXPECT_EQ(failureOf(failing), "0x80043C29: damaged PNG rows");

    // IHDR claiming 20000 x 20000 (with a valid checksum): refused before
    // 1.6 GB of pixels are made.
    std::vector<uint8_t> huge = file;
    // Width and height are big-endian at offsets 16 and 20, behind the signature and the chunk's
    // length and type. 0x4E20 is 20000; the upper two bytes are zero already.
    for (size_t at : {16, 20}) {
        huge[at + 2] = 0x4E;
        huge[at + 3] = 0x20;
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and is stored
    // behind them at 29, high byte first. With the old one the file would fail as damaged before
    // its shape mattered.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(codeOf(huge), "0x80043C29: a PNG shape beyond the image cap");
}

}  // namespace

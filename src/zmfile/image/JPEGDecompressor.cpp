/*
 * Pulls a JPEG through CJpegStreamReader one scanline at a time and lays the rows out bottom first
 * as four-byte pixels. Both Decode overloads differ only in the reader they make and share
 * DecodeRows, which empties the pixels on any failure. The reader must be driven in the order
 * header, start, rows, finish, and the size is checked between the first two, before pixel memory
 * is taken.
 */
#include "zmfile/image/JPEGDecompressor.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/JpegCodec.h"

void JPEGDecompressor::Decode(CInputStream& in, std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    CJpegStreamReader reader(in);
    DecodeRows(reader, pixels, format);
}

void JPEGDecompressor::Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    CJpegStreamReader reader(data, size);
    DecodeRows(reader, pixels, format);
}

void JPEGDecompressor::DecodeRows(CJpegStreamReader& reader, std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    try {
        // The format is assigned only when ReadRows returns, so after a failure it still holds the
        // caller's old value, while the pixels are cleared.
        format = ReadRows(reader, pixels);
    } catch (...) {
        pixels.clear();
        throw;
    }
}

ImagePixelFormat JPEGDecompressor::ReadRows(CJpegStreamReader& reader, std::vector<uint8_t>& pixels)
{
    const JpegStreamInfo header = reader.ReadHeader();
    ZV_CHECK(IsImageShapeAllowed(header.width, header.height, 4), kErrorJpegCodec, "a JPEG shape beyond the image cap");
    ZV_CHECK(header.components >= 1 && header.components <= 4, kErrorJpegCodec, "a JPEG of 1 to 4 components");
    const JpegOutputInfo output = reader.StartBgrxRows();
    // The cap was applied to the header's size, so the output must match it for the allocation
    // below to stay within that cap.
    ZV_CHECK(output.width == header.width && output.height == header.height, kErrorJpegCodec,
             "JPEG output of another size than its header");
    const bool grey = output.colorSpace == JCS_GRAYSCALE && output.components == 1;
    const bool cmyk = output.colorSpace == JCS_CMYK && output.components == 4;
    const bool colour = output.colorSpace == JCS_EXT_BGRX && output.components == 4;
    ZV_CHECK(grey || cmyk || colour, kErrorJpegCodec, "a JPEG colour space other than grey, colour or CMYK");

    const uint32_t width = output.width;
    const uint32_t height = output.height;
    const size_t pitch = size_t{width} * 4;
    // Every byte is written below, so a block of the right size is kept as
    // it is, with no clearing pass.
    pixels.resize(pitch * height);
    // Grey scanlines arrive as one byte per pixel and need a row of their own before expansion.
    // The other kinds already have four bytes and are read straight into place.
    std::vector<uint8_t> greyRow(grey ? width : 0);
    // Scanline i of the file is row height - 1 - i in memory.
    for (uint32_t line = 0; line < height; ++line) {
        // With a height of 3, scanline 0 goes to row 2, scanline 1 to row 1 and scanline 2 to row
        // 0.
        uint8_t* row = pixels.data() + size_t{height - 1 - line} * pitch;
        if (grey) {
            reader.ReadRow(greyRow.data());
            ConvertGreyRow(greyRow.data(), row, width);
        } else {
            reader.ReadRow(row);
            if (cmyk)
                ConvertCMYKRow(row, width);
        }
    }
    reader.FinishRows();

    ImagePixelFormat made;
    made.formatCode = kImageFormatRGBA;
    made.width = static_cast<int32_t>(width);
    made.height = static_cast<int32_t>(height);
    made.pitch = static_cast<int32_t>(pitch);
    return made;
}

void JPEGDecompressor::ConvertGreyRow(const uint8_t* grey, uint8_t* pixels, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, pixels += 4) {
        pixels[0] = pixels[1] = pixels[2] = grey[x];
        pixels[3] = 0xFF;
    }
}

void JPEGDecompressor::ConvertCMYKRow(uint8_t* pixels, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, pixels += 4) {
        // All four values are copied out first because the row is converted in place: writing blue
        // destroys C, which red still needs. For (255, 128, 0, 128) the result is blue 0, green
        // 64, red 128, with the division rounding down.
        const uint32_t c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
        pixels[0] = uint8_t(y * k / 255);
        pixels[1] = uint8_t(m * k / 255);
        pixels[2] = uint8_t(c * k / 255);
        pixels[3] = 0xFF;
    }
}

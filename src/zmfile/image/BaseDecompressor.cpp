/*
 * Widens 16-bit and 24-bit pixels to four bytes each, replacing the caller's buffer and pitch once
 * every row is converted. Pixels of 32 bits are left as they are, palette-sized depths raise an
 * error, and an unknown depth returns false.
 */
#include "zmfile/image/BaseDecompressor.h"

#include "foundation/errors/ZVException.h"

bool BaseDecompressor::ConvertTo32(std::vector<uint8_t>& pixels, ImagePixelFormat& format, int32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
        case 32:
            return true;
        case 16:
        case 24:
            break;
        case 1:
        case 4:
        case 8:
            ZV_THROW(kErrorGeneric, "pixels of fewer than 16 bits");
        default:
            return false;
    }
    const int64_t bytesPerPixel = bitsPerPixel / 8;
    ZV_CHECK(IsImageShapeAllowed(format.width, format.height, 4), kErrorGeneric, "pixels of an impossible shape");
    ZV_CHECK(format.pitch >= format.width * bytesPerPixel, kErrorGeneric, "a pitch shorter than a row");
    const size_t sourcePitch = size_t(format.pitch);
    const size_t width = size_t(format.width);
    const size_t height = size_t(format.height);
    // The last row needs no padding: at 24 bits, width 5, height 2 and pitch 16, 16 + 15 = 31
    // bytes are enough.
    ZV_CHECK(uint64_t(sourcePitch) * (height - 1) + width * size_t(bytesPerPixel) <= pixels.size(), kErrorGeneric,
             "fewer pixel bytes than their rows");

    std::vector<uint8_t> wide(width * height * 4);
    uint8_t* to = wide.data();
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* from = pixels.data() + y * sourcePitch;
        // Rows are read at the source pitch, but the output pointer runs on without a gap, so
        // padding is dropped.
        for (size_t x = 0; x < width; ++x, to += 4) {
            if (bitsPerPixel == 16) {
                // The word is read low byte first and split into 5, 6 and 5 bits. Scaling by 8 and
                // 4 makes the largest values 248 and 252, not 255.
                const uint32_t word = uint32_t(from[2 * x]) | uint32_t(from[2 * x + 1]) << 8;
                to[0] = uint8_t((word & 0x1F) * 8);
                to[1] = uint8_t(((word >> 5) & 0x3F) * 4);
                to[2] = uint8_t(((word >> 11) & 0x1F) * 8);
            } else {
                to[0] = from[3 * x];
                to[1] = from[3 * x + 1];
                to[2] = from[3 * x + 2];
            }
            to[3] = 0xFF;
        }
    }
    pixels.swap(wide);
    format.pitch = format.width * 4;
    return true;
}

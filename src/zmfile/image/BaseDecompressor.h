// The base of the whole-file image decoders, with the widening of 16-bit and
// 24-bit pixels to the 32-bit pixels image buffers hold.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/image/ImagePixelFormat.h"

class BaseDecompressor {
public:
    virtual ~BaseDecompressor() = default;

    // Makes pixels of bitsPerPixel bits, rows format.pitch bytes apart, into
    // 32-bit pixels: 32 leaves them as they are; 16 (5-6-5 little-endian
    // words, blue in the low bits) and 24 (three bytes kept in order) give a
    // new block of width x 4 bytes a row with byte 3 = 255, and the pitch
    // becomes width x 4. 1, 4 and 8 bits raise the generic failure; any other
    // depth answers false and leaves both alone. A shape that is not positive
    // or past kMaxImageBytes, a pitch too short for a row, or fewer bytes than
    // the rows need raise the generic failure.
    virtual bool ConvertTo32(std::vector<uint8_t>& pixels, ImagePixelFormat& format, int32_t bitsPerPixel);
};

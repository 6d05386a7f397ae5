// Decodes a complete PNG file read from a stream, of any colour type and bit
// depth, into 32-bit pixels: bytes blue, green, red, alpha, the bottom row
// first. Palettes and transparency chunks give alpha, grey is copied into the
// three colour bytes, 16-bit samples keep their high byte, and images without
// alpha get 255.
//
// Failures raise kErrorPngCodec: damaged or truncated data, a failing stream,
// and images whose pixels would exceed kMaxImageBytes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/Stream.h"
#include "zmfile/image/BaseDecompressor.h"

class PNGDecompressor : public BaseDecompressor {
public:
    // pixels: width x height x 4 bytes; format: {2, width, height, width x 4}
    // with the alpha flag set. The rows are written straight into pixels,
    // whose block is reused. On failure pixels are left empty.
    void Decode(CInputStream& in, std::vector<uint8_t>& pixels, ImagePixelFormat& format);

private:
    static ImagePixelFormat ReadRows(CInputStream& in, std::vector<uint8_t>& pixels);
};

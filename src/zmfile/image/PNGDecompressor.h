// Decodes a complete PNG file of any colour type and bit depth into RGBA
// (palettes and transparency chunks become alpha, grey becomes RGB, 16-bit
// samples keep their high byte, images without alpha get 255).
//
// Failures raise kErrorPngCodec: damaged or truncated data, and images whose
// RGBA pixels would exceed kMaxImageBytes. A stream that ends early raises
// CIOException.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/bytes/DataStream.h"
#include "zmfile/image/DecodedImage.h"

class PNGDecompressor {
public:
    CDecodedImage Decompress(const uint8_t* data, size_t size) const;
    // Reads length bytes of the stream, then decodes them.
    CDecodedImage Decompress(CDataInputStream& in, uint32_t length) const;
};

// Decodes a complete JPEG file (greyscale or colour) into RGBA with alpha
// 255; grey becomes RGB.
//
// Failures raise kErrorJpegCodec: damaged data, colour spaces other than grey
// and YCbCr/RGB, and images whose RGBA pixels would exceed kMaxImageBytes.
// Data that ends early gives the rows it has, the rest flat. A stream that
// ends early raises CIOException.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/bytes/DataStream.h"
#include "zmfile/image/DecodedImage.h"

class JPEGDecompressor {
public:
    CDecodedImage Decompress(const uint8_t* data, size_t size) const;
    // Reads length bytes of the stream, then decodes them.
    CDecodedImage Decompress(CDataInputStream& in, uint32_t length) const;
};

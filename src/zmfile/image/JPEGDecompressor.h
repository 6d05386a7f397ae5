// Decodes a complete JPEG file read from a stream into 32-bit pixels: bytes
// blue, green, red, alpha (255), the bottom row first. Grey, colour (YCbCr or
// RGB) and CMYK or YCCK files are read; CMYK is taken as stored by Adobe
// software, 255 meaning no ink.
//
// Failures raise kErrorJpegCodec: a file cut before its image data, damaged
// data, other colour spaces, and images whose pixels would exceed
// kMaxImageBytes. A file that ends or a stream that fails inside the image
// data gives the rows that arrived, the rest flat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytes/Stream.h"
#include "zmfile/image/BaseDecompressor.h"

class CJpegStreamReader;

class JPEGDecompressor : public BaseDecompressor {
public:
    // pixels: width x height x 4 bytes; format: {2, width, height, width x 4},
    // every flag clear. The rows are written straight into pixels, whose
    // block is reused. On failure pixels are left empty.
    void Decode(CInputStream& in, std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    // The same over a file held in memory, read in place.
    void Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, ImagePixelFormat& format);

    // One row of grey bytes as 32-bit pixels (v, v, v, 255).
    static void ConvertGreyRow(const uint8_t* grey, uint8_t* pixels, uint32_t width);
    // One row of CMYK pixels, in place: blue = Y x K / 255, green = M x K / 255,
    // red = C x K / 255, alpha 255.
    static void ConvertCMYKRow(uint8_t* pixels, uint32_t width);

private:
    static void DecodeRows(CJpegStreamReader& reader, std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    static ImagePixelFormat ReadRows(CJpegStreamReader& reader, std::vector<uint8_t>& pixels);
};

// The pixel-format record of an image: its format code, shape and flags, as
// image buffers hold it and as encoded image blocks carry it (48 bytes, twelve
// little-endian 32-bit values), with the bound on image sizes that every
// decoder applies before it allocates pixels.
#pragma once

#include <cstdint>

#include "foundation/bytes/DataStream.h"

enum EImageFormatCode : int32_t {
    kImageFormatRGB = 1,
    kImageFormatRGBA = 2,
    kImageFormatGrey = 11,
    kImageFormatGreyAlpha = 12,
};

struct ImagePixelFormat {
    int32_t formatCode = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t reserved = 0;
    bool luminanceIsAlpha = false;  // the grey values double as transparency
    bool luminance = false;         // grey rather than colour
    bool alpha = false;             // carries an alpha channel
    int32_t extra[4] = {};
    bool operator==(const ImagePixelFormat&) const = default;
};

constexpr int32_t kImagePixelFormatBytes = 48;

// The largest pixel block any image decoder makes: 256 MiB, an 8192 x 8192
// RGBA image. Shapes come from files, so they are checked before allocating.
constexpr int64_t kMaxImageBytes = int64_t{1} << 28;

// True when width and height are above 0 and width x height x bytes per
// pixel (in 64 bits) is within kMaxImageBytes.
constexpr bool IsImageShapeAllowed(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    return width > 0 && height > 0 && bytesPerPixel > 0 && width <= kMaxImageBytes && height <= kMaxImageBytes &&
           width * height <= kMaxImageBytes / bytesPerPixel;
}

// The record of an image of 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA)
// bytes per pixel with its width and height; pitch and the further fields 0.
// Any other bytes-per-pixel value gives a record with format code 0.
ImagePixelFormat PixelFormatForBytesPerPixel(int32_t bytesPerPixel, int32_t width, int32_t height);

// Reads the 48-byte form: format code, width, height, pitch, reserved, the
// luminance-is-alpha and luminance flags (set when non-zero), the alpha flag
// (stored inverted: set when the value is zero), the four further fields.
void ReadImageHeader(CDataInputStream& in, ImagePixelFormat& format);
// Writes the same form: the first two flags as 0 or 1, alpha as 1 when clear
// and 0 when set.
void WriteImageFormat(CDataOutputStream& out, const ImagePixelFormat& format);

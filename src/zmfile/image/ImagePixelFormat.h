// The pixel-format record of an image: its format code, shape and flags, as
// image buffers hold it and as encoded image blocks carry it (48 bytes, twelve
// little-endian 32-bit values); the compression settings an image buffer
// encodes with; and the bound on image sizes that every decoder applies
// before it allocates pixels.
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
    int32_t formatCode = 0;  // image buffers hold 2 only: 4 bytes per pixel
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes per row
    int32_t reserved = 0;
    // The intensity flag: every pixel's four bytes are equal, so the grey
    // values double as transparency.
    bool luminanceIsAlpha = false;
    // The grey flag: every pixel's first three bytes are equal.
    bool luminance = false;
    // Some pixel's fourth byte is not 255.
    bool alpha = false;
    int32_t extra[4] = {};
    bool operator==(const ImagePixelFormat&) const = default;
};

enum EImageCompressionType : int32_t {
    kImageCompressionNone = -1,
    kImageCompressionLossless = 0,  // PNG
    kImageCompressionJpeg = 1,
    kImageCompressionPalette = 2,  // known to stored settings; nothing encodes it
};

// How an image is encoded: the type, the JPEG quality and the size at which
// it is encoded (both percent, 0 to 100), the length of the encoded bytes, a
// factor on the image's sides applied before the size, and four reserved
// words that must stay 0. All zero when made.
struct ImageCompressionSettings {
    int32_t type = 0;
    float quality = 0.0f;
    float size = 0.0f;
    int32_t compressedBytes = 0;
    int32_t scaleFactor = 0;
    int32_t reserved[4] = {};
    bool operator==(const ImageCompressionSettings&) const = default;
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
// three flag words (ReadImageFlags), the four further fields.
void ReadImageFormatRecord(CDataInputStream& in, ImagePixelFormat& format);
// Writes the same form.
void WriteImageFormatRecord(CDataOutputStream& out, const ImagePixelFormat& format);
// The three flag words: luminance-is-alpha and luminance, set when not 0, and
// alpha stored inverted (set when the word is 0, as an opaque flag).
void ReadImageFlags(CDataInputStream& in, ImagePixelFormat& format);
// Writes them as 0 or 1, alpha as 1 when clear and 0 when set.
void WriteImageFlags(CDataOutputStream& out, const ImagePixelFormat& format);

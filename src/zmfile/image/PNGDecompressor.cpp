/*
 * Turns a PNG stream into bottom-up rows of four bytes per pixel, choosing the library transforms
 * from the header's colour type. Decode wraps ReadRows so that a failure at any step, even with
 * half the rows written, empties the pixel block before the exception goes on.
 */
#include "zmfile/image/PNGDecompressor.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/PngCodec.h"

void PNGDecompressor::Decode(CInputStream& in, std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    try {
        format = ReadRows(in, pixels);
    } catch (...) {
        pixels.clear();
        throw;
    }
}

ImagePixelFormat PNGDecompressor::ReadRows(CInputStream& in, std::vector<uint8_t>& pixels)
{
    CPngReader reader(in);
    const PngStreamInfo info = reader.ReadInfo();
    ZV_CHECK(IsImageShapeAllowed(info.width, info.height, 4), kErrorPngCodec, "a PNG shape beyond the image cap");

    uint32_t transforms =
        kPngExpandLowBitDepths | kPngStrip16 | kPngPaletteToRgb | kPngTransparencyToAlpha | kPngSwapRedBlue;
    if ((info.colorType & PNG_COLOR_MASK_COLOR) == 0)
        transforms |= kPngGreyToRgb;
    // A tRNS chunk already yields the fourth byte, so the filler is added only when the image has
    // neither alpha source. Grey without tRNS goes from 1 byte to 3, then to 4 here.
    if ((info.colorType & PNG_COLOR_MASK_ALPHA) == 0 && !info.hasTransparencyChunk)
        transforms |= kPngAddOpaqueAlpha;
    const size_t rowBytes = reader.SetTransforms(transforms);
    ZV_CHECK(rowBytes == size_t{info.width} * 4, kErrorPngCodec, "PNG rows of an unexpected width");

    // Every row is written, so a block of the right size is kept as it is.
    pixels.resize(rowBytes * info.height);
    reader.ReadRows(pixels.data(), rowBytes, true);

    ImagePixelFormat made;
    made.formatCode = kImageFormatRGBA;
    made.width = static_cast<int32_t>(info.width);
    made.height = static_cast<int32_t>(info.height);
    made.pitch = static_cast<int32_t>(rowBytes);
    made.alpha = true;
    return made;
}

#include "zmfile/image/PNGDecompressor.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/ImagePixelFormat.h"
#include "zmfile/image/PngCodec.h"
#include "zmfile/reader/ReadByteBlock.h"

CDecodedImage PNGDecompressor::Decompress(const uint8_t* data, size_t size) const
{
    CPngReader reader(data, size);
    const PngStreamInfo info = reader.ReadInfo();
    ZV_CHECK(IsImageShapeAllowed(info.width, info.height, 4), kErrorPngCodec, "a PNG shape beyond the image cap");

    uint32_t transforms = kPngExpandLowBitDepths | kPngStrip16 | kPngPaletteToRgb | kPngTransparencyToAlpha;
    if ((info.colorType & PNG_COLOR_MASK_COLOR) == 0)
        transforms |= kPngGreyToRgb;
    if ((info.colorType & PNG_COLOR_MASK_ALPHA) == 0 && !info.hasTransparencyChunk)
        transforms |= kPngAddOpaqueAlpha;
    const size_t rowBytes = reader.SetTransforms(transforms);
    ZV_CHECK(rowBytes == size_t{info.width} * 4, kErrorPngCodec, "PNG rows of an unexpected width");

    CDecodedImage image;
    image.width = static_cast<int32_t>(info.width);
    image.height = static_cast<int32_t>(info.height);
    image.pixels.resize(rowBytes * info.height);
    reader.ReadRows(image.pixels.data(), rowBytes);
    return image;
}

CDecodedImage PNGDecompressor::Decompress(CDataInputStream& in, uint32_t length) const
{
    const std::vector<uint8_t> bytes = ReadByteBlock(in, length);
    return Decompress(bytes.data(), bytes.size());
}

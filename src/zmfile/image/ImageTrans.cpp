/*
 * Expands a node's packed pixels to four bytes each and packs them again, with the format's flags
 * carrying the node's layout between the two directions. Both conversions check the shape first,
 * build the result in a local vector and touch the caller's objects last, so a failed check or
 * allocation changes nothing. The settings functions likewise test the compression type before
 * they write.
 */
#include "zmfile/image/ImageTrans.h"

#include <cstring>

#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

bool IsEncodingType(int32_t type)
{
    return type == kImageCompressionLossless || type == kImageCompressionJpeg;
}

}  // namespace

void CImageTrans::CFImageToPixels(const CCFImageBufferNode& node, ImagePixelFormat& format,
                                  std::vector<uint8_t>& pixels)
{
    const int32_t bytesPerPixel = node.GetPixelFormat();
    int32_t width = 0, height = 0;
    node.GetSize(width, height);
    // The shape is tested at 4 bytes per pixel, the size of the result, even for a 1-byte node:
    // 8192 x 8192 passes and 8192 x 8193 does not. It must come before the data-size test, because
    // it also bounds the 64-bit product there.
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || !IsImageShapeAllowed(width, height, 4) ||
        int64_t{node.GetDataSize()} < int64_t{width} * height * bytesPerPixel || node.GetPixelData() == nullptr)
        Zevro::ThrowCanonicalException();

    const ImagePixelFormat made = ExpandedFormat(bytesPerPixel, width, height);
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> expanded(count * 4);
    const uint8_t* from = node.GetPixelData();
    uint8_t* to = expanded.data();
    switch (bytesPerPixel) {
        case 1:
            for (size_t i = 0; i < count; ++i, to += 4) {
                to[0] = to[1] = to[2] = from[i];
                to[3] = 0xFF;
            }
            break;
        case 2:
            for (size_t i = 0; i < count; ++i, from += 2, to += 4) {
                to[0] = to[1] = to[2] = from[0];
                to[3] = from[1];
            }
            break;
        case 3:
            for (size_t i = 0; i < count; ++i, from += 3, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 0xFF;
            }
            break;
        default:
            std::memcpy(to, from, count * 4);
            break;
    }
    format = made;
    pixels.swap(expanded);
}

ImagePixelFormat CImageTrans::ExpandedFormat(int32_t bytesPerPixel, int32_t width, int32_t height)
{
    ImagePixelFormat made;
    made.width = width;
    made.height = height;
    // This product fits 32 bits for a width that has passed IsImageShapeAllowed; the function
    // makes no such test itself.
    made.pitch = width * 4;
    SetChannelsForFormat(bytesPerPixel, made);
    // Must follow SetChannelsForFormat, which stores the code of the node's layout, such as 11 for
    // grey. The flags still tell that the pixels came from grey, while the code describes the
    // expanded bytes.
    made.formatCode = kImageFormatRGBA;
    return made;
}

void CImageTrans::PixelsToCFImage(std::span<const uint8_t> pixels, const ImagePixelFormat& format,
                                  CCFImageBufferNode& node)
{
    ZV_CHECK(format.formatCode == kImageFormatRGBA, kErrorGeneric, "pixels other than 32-bit");
    if (!IsImageShapeAllowed(format.width, format.height, 4))
        Zevro::ThrowCanonicalException();
    const size_t count = size_t(format.width) * size_t(format.height);
    // Dividing the size avoids multiplying the count. Bytes beyond the shape are ignored, and the
    // format's pitch plays no part, so rows must follow each other without padding.
    ZV_CHECK(pixels.size() / 4 >= count, kErrorGeneric, "fewer pixel bytes than their shape");

    const int32_t bytesPerPixel = BytesPerPixelForFormat(format);
    std::vector<uint8_t> packed(count * size_t(bytesPerPixel));
    const uint8_t* from = pixels.data();
    uint8_t* to = packed.data();
    switch (bytesPerPixel) {
        case 1:
            for (size_t i = 0; i < count; ++i, from += 4)
                to[i] = from[0];
            break;
        case 2:
            // Two pixels (10, 10, 10, 200) and (20, 20, 20, 255) become the four bytes 10, 200,
            // 20, 255.
            for (size_t i = 0; i < count; ++i, from += 4, to += 2) {
                to[0] = from[0];
                to[1] = from[3];
            }
            break;
        case 3:
            for (size_t i = 0; i < count; ++i, from += 4, to += 3) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
            break;
        default:
            std::memcpy(to, from, count * 4);
            break;
    }
    // The node is first changed here, once packing is complete. It takes over the packed vector by
    // move, so the pixels are not copied a second time.
    node.SetDimensions(format.width, format.height);
    node.AdoptPixels(std::move(packed), bytesPerPixel);
}

void CImageTrans::SetChannelsForFormat(int32_t bytesPerPixel, ImagePixelFormat& format)
{
    // The zero shape is a throwaway: only the code and the three flags are copied, leaving the
    // caller's width, height and pitch alone.
    const ImagePixelFormat layout = PixelFormatForBytesPerPixel(bytesPerPixel, 0, 0);
    format.formatCode = layout.formatCode;
    format.luminanceIsAlpha = layout.luminanceIsAlpha;
    format.luminance = layout.luminance;
    format.alpha = layout.alpha;
}

int32_t CImageTrans::BytesPerPixelForFormat(const ImagePixelFormat& format)
{
    // The format code is not consulted, as it is 2 for expanded pixels of any layout. The flags
    // SetChannelsForFormat sets for 1, 2, 3 and 4 bytes lead back to the same numbers.
    if (format.luminance || format.luminanceIsAlpha)
        return format.alpha ? 2 : 1;
    return format.alpha ? 4 : 3;
}

void CImageTrans::SetCFImageInfo(const ImageCompressionSettings& settings, CCFImageBufferNode& node)
{
    if (!IsEncodingType(settings.type))
        Zevro::ThrowCanonicalException();
    node.SetCompressionA(settings.quality);
    node.SetCompressionB(settings.size);
    node.SetCompressionType(settings.type);
}

void CImageTrans::DescribeCFImage(const CCFImageBufferNode& node, ImageCompressionSettings& settings)
{
    // Read and tested before settings is reset, so a node of another type leaves the caller's
    // settings as they were.
    const int32_t type = node.GetCompressionType();
    if (!IsEncodingType(type))
        Zevro::ThrowCanonicalException();
    settings = ImageCompressionSettings{};
    settings.scaleFactor = 1;
    settings.quality = node.GetCompressionA();
    settings.size = node.GetCompressionB();
    settings.type = type;
}

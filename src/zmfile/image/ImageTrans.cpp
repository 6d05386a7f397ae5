#include "zmfile/image/ImageTrans.h"

#include "zmfile/cf/CanonicalException.h"

std::vector<uint8_t> CImageTrans::CFImageToPixels(const CCFImageBufferNode& node)
{
    const int32_t bytesPerPixel = node.GetPixelFormat();
    if (bytesPerPixel < 1 || bytesPerPixel > 4)
        Zevro::ThrowCanonicalException();
    const bool grey = bytesPerPixel <= 2;
    const uint8_t* from = node.GetPixelData();
    const auto count = static_cast<size_t>(node.GetPixelCount());
    std::vector<uint8_t> pixels(count * 4);
    uint8_t* to = pixels.data();
    for (size_t i = 0; i < count; ++i, from += bytesPerPixel, to += 4) {
        to[0] = from[0];
        to[1] = grey ? from[0] : from[1];
        to[2] = grey ? from[0] : from[2];
        to[3] = bytesPerPixel == 2 ? from[1] : bytesPerPixel == 4 ? from[3] : 255;
    }
    return pixels;
}

void CImageTrans::DescribeCFImage(const CCFImageBufferNode& node, CImageDescription& description)
{
    const int32_t type = node.GetCompressionType();
    if (type != 0 && type != 1)
        Zevro::ThrowCanonicalException();
    description.compressionType = type;
    description.quality = node.GetCompressionA();
    description.size = node.GetCompressionB();
}

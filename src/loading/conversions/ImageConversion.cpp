/*
 * Builds image components from canonical nodes and writes them back. Loading has three outcomes:
 * share a cached component's buffer, install the node's encoded bytes, or unpack pure pixels and
 * install them with their compression settings. Saving reads one of two pixel sets from the buffer
 * and packs it into a new node with those settings.
 */
#include "loading/conversions/ImageConversion.h"

#include <vector>

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageTrans.h"

namespace {

constexpr uint32_t kErrorMissingObject = 0xFFFFFFFFu;

}  // namespace

std::unique_ptr<CImage> CFToImage(const CCFImageBufferNode& node, IActivationHost* host, const CGUID& contentId,
                                  CAsset* cachedComponent)
{
    auto image = std::make_unique<CImage>();
    image->Initialize(host);
    CImageBuffer& buffer = *image->GetImageBuffer();
    if (!node.IsLossless()) {
        // With a cached component the node's own bytes are not read at all.
        if (cachedComponent) {
            image->ShareBufferFrom(cachedComponent, contentId);
            return image;
        }
        buffer.SetCompressedData(node.GetDataSize(), node.GetPixelData(), nullptr);
        return image;
    }
    ImagePixelFormat format;
    std::vector<uint8_t> pixels;
    // Fills both format and pixels, so it has to run before SetPixels uses them.
    CImageTrans::CFImageToPixels(node, format, pixels);
    buffer.SetPixels(format, pixels.data(), true);
    ImageCompressionSettings settings;
    CImageTrans::DescribeCFImage(node, settings);
    buffer.SetCompressionSettings(settings);
    return image;
}

std::unique_ptr<CCFImageBufferNode> CFImageBufferNodeFromBuffer(CImage& image, bool purePixels)
{
    CImageBuffer* buffer = image.GetImageBuffer();
    ZV_CHECK(buffer != nullptr, kErrorMissingObject, "image without a buffer");
    buffer->ComputeContentID();
    auto node = std::make_unique<CCFImageBufferNode>();
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    if (purePixels)
        buffer->GetPureBuffer(pixels, format);
    else
        buffer->GetRawBuffer(pixels, format);
    ZV_CHECK(format.formatCode == kImageFormatRGBA, kErrorGeneric, "image pixels not 32-bit");
    CImageTrans::PixelsToCFImage(pixels, format, *node);
    CImageTrans::SetCFImageInfo(buffer->GetCompressionSettings(), *node);
    // CFToImage chooses its branch by this flag: nonzero means pixels to unpack, 0 means encoded
    // data.
    node->SetLossless(purePixels ? 1 : 0);
    return node;
}

#include "loading/conversions/TextBufferConversion.h"

#include <algorithm>
#include <vector>

#include "foundation/values/ComponentTypes.h"
#include "loading/conversions/ConvertedComponent.h"

int32_t TextBufferBytesPerPixel(int32_t formatCode)
{
    switch (formatCode) {
        case 1:
            return 3;
        case 11:
        case 22:
            return 1;
        case 12:
            return 2;
        default:
            return 4;
    }
}

std::unique_ptr<CText> CFToText(const CCFTextBufferNode& /*node*/, IActivationHost* host)
{
    return CreateConvertedComponent<CText>(host, kTypeText);
}

std::unique_ptr<CCFTextBufferNode> CFTextBufferNodeFromBuffer(CText& text)
{
    auto node = std::make_unique<CCFTextBufferNode>();
    CImageBuffer* buffer = text.GetImageBuffer();
    if (!buffer)
        return node;
    if (text.GetPresentation())
        text.UpdateImage();
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    // A text's image is written as display pixels; asking for them when none
    // were written would make the placeholder instead.
    if (buffer->GetWidth() > 0)
        buffer->GetRawBuffer(pixels, format);
    else
        buffer->GetPureBuffer(pixels, format);
    // A text never rendered has no pixels to copy.
    if (pixels.empty() || format.width <= 0 || format.height <= 0)
        return node;
    const int32_t bytesPerPixel = TextBufferBytesPerPixel(format.formatCode);
    const int64_t count = int64_t{format.width} * format.height * bytesPerPixel;
    node->m_Width = format.width;
    node->m_Height = format.height;
    node->m_BytesPerPixel = bytesPerPixel;
    node->m_Pixels.assign(static_cast<size_t>(count), 0);
    // Never past the pixels held, whatever the format claims.
    const size_t copied = std::min(static_cast<size_t>(count), pixels.size());
    std::copy_n(pixels.begin(), copied, node->m_Pixels.begin());
    return node;
}

/*
 * Keeps one data block that is either raw pixels or an encoded image, told apart by the bytes per
 * pixel. Both ways of setting pixels first pass through PreparePixels, which needs the dimensions
 * to be set already, and fill in the count and format last.
 */
#include "zmfile/payloads/CFImageBufferNode.h"

#include <utility>

#include "zmfile/cf/CanonicalException.h"

using Zevro::ThrowCanonicalException;

void CCFImageBufferNode::SetDimensions(int32_t width, int32_t height)
{
    m_Data = {};
    m_BytesPerPixel = 0;
    m_PixelCount = 0;
    m_Width = width;
    m_Height = height;
}

size_t CCFImageBufferNode::PreparePixels(int32_t bytesPerPixel)
{
    // The reset comes before the check, so after a raise the pixel count is 0 and GetPixel rejects
    // every index.
    m_BytesPerPixel = 0;
    m_Data = {};
    m_PixelCount = 0;
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || !IsImageShapeAllowed(m_Width, m_Height, bytesPerPixel))
        ThrowCanonicalException();
    // Widening the first factor makes the whole product 64-bit.
    return static_cast<size_t>(int64_t{m_Width} * m_Height * bytesPerPixel);
}

void CCFImageBufferNode::AllocatePixels(int32_t bytesPerPixel)
{
    const size_t bytes = PreparePixels(bytesPerPixel);
    m_Data.resize(bytes);
    // Set only after the resize, so a failed allocation leaves the node without pixels.
    m_PixelCount = m_Width * m_Height;
    m_BytesPerPixel = bytesPerPixel;
}

void CCFImageBufferNode::AdoptPixels(std::vector<uint8_t> block, int32_t bytesPerPixel)
{
    const size_t bytes = PreparePixels(bytesPerPixel);
    // The old data is already gone here; a 2 x 2 image at 3 bytes needs a block of 12.
    if (block.size() < bytes)
        ThrowCanonicalException();
    block.resize(bytes);
    m_Data = std::move(block);
    m_PixelCount = m_Width * m_Height;
    m_BytesPerPixel = bytesPerPixel;
}

void CCFImageBufferNode::AdoptEncoded(std::vector<uint8_t> block)
{
    m_BytesPerPixel = 0;
    m_PixelCount = 0;
    m_Data = std::move(block);
}

uint8_t* CCFImageBufferNode::GetPixel(int32_t index)
{
    if (index < 0 || index >= m_PixelCount || m_BytesPerPixel < 1 || m_BytesPerPixel > 4)
        ThrowCanonicalException();
    return m_Data.data() + static_cast<size_t>(index) * static_cast<size_t>(m_BytesPerPixel);
}

void CCFImageBufferNode::CopyLuminanceToAlpha()
{
    if (m_Data.empty() || (m_BytesPerPixel != 2 && m_BytesPerPixel != 4))
        return;
    const size_t step = static_cast<size_t>(m_BytesPerPixel);
    // With step 4, byte 0 goes to byte 3, then byte 4 to byte 7.
    for (size_t at = 0; at + step <= m_Data.size(); at += step)
        m_Data[at + step - 1] = m_Data[at];
}

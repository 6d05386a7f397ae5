// The canonical-form node of an image buffer (node type 10): either the
// pixels of an image, or an encoded block (PNG or JPEG behind a 64-byte
// header) when bytes per pixel is 0, with the settings used to encode it.
//
// Pixels run row by row, width x bytes-per-pixel bytes a row, in the order of
// the image they came from (image buffers keep theirs bottom row first, with
// colour bytes blue, green, red); a pixel's bytes are grey[, alpha] or three
// colour bytes[, alpha], kept by position. The node keeps
// its pixel block consistent with its shape: while bytes per pixel is 1 to 4
// the data holds exactly width x height x bytes-per-pixel bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFNode.h"
#include "zmfile/image/ImagePixelFormat.h"

class CCFImageBufferNode : public CCFNode {
public:
    CCFImageBufferNode() : CCFNode(kCFNodeImageBuffer) {}
    ~CCFImageBufferNode() override = default;

    // 0 no pixels (empty or an encoded block), 1 grey, 2 grey and alpha,
    // 3 RGB, 4 RGBA.
    int32_t GetPixelFormat() const { return m_BytesPerPixel; }
    void GetSize(int32_t& width, int32_t& height) const
    {
        width = m_Width;
        height = m_Height;
    }
    // Frees the data (pixels or encoded block), then sets the shape.
    void SetDimensions(int32_t width, int32_t height);

    // Pixels for the current width and height. Both must be above 0 and the
    // block within kMaxImageBytes (shapes come from files: a hostile header
    // must not make a huge allocation), else CCanonicalException and the node
    // holds no data.
    void AllocGrey() { AllocatePixels(1); }
    void AllocGreyAlpha() { AllocatePixels(2); }
    void AllocRGB() { AllocatePixels(3); }
    void AllocRGBA() { AllocatePixels(4); }
    // Takes a pixel block of the given bytes per pixel (1 to 4) for the
    // current shape; the block must hold at least width x height x bytes per
    // pixel bytes (longer blocks are cut to that). Raises as the Alloc
    // operations, and for a short block or a bytes-per-pixel value outside 1..4.
    void AdoptPixels(std::vector<uint8_t> block, int32_t bytesPerPixel);
    // Takes an encoded block; bytes per pixel and the pixel count become 0.
    // The caller sets the encoded size.
    void AdoptEncoded(std::vector<uint8_t> block);

    // Address of one pixel; the index must be below the pixel count.
    uint8_t* GetPixel(int32_t index);
    // The data, whatever it holds; null when there is none.
    uint8_t* GetPixelData() { return m_Data.empty() ? nullptr : m_Data.data(); }
    const uint8_t* GetPixelData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    // Bytes of data held (pixels or encoded block).
    int32_t GetDataSize() const { return static_cast<int32_t>(m_Data.size()); }
    // width x height while pixels are held, else 0.
    int32_t GetPixelCount() const { return m_PixelCount; }

    // 0 PNG, 1 JPEG.
    void SetCompressionType(int32_t type) { m_CompressionType = type; }
    int32_t GetCompressionType() const { return m_CompressionType; }
    // JPEG quality, percent.
    void SetCompressionA(float quality) { m_Quality = quality; }
    float GetCompressionA() const { return m_Quality; }
    // The scale at which the image is encoded, percent.
    void SetCompressionB(float scale) { m_Scale = scale; }
    float GetCompressionB() const { return m_Scale; }
    // 1: the pixels are stored exactly; 0: as an encoded block.
    void SetLossless(uint8_t lossless) { m_Lossless = lossless; }
    uint8_t IsLossless() const { return m_Lossless; }
    void SetEncodedSize(int32_t size) { m_EncodedSize = size; }
    int32_t GetEncodedSize() const { return m_EncodedSize; }

    // With 2 or 4 bytes per pixel: every pixel's alpha becomes its first byte
    // (a grey mask that doubles as its own transparency).
    void CopyLuminanceToAlpha();

private:
    // Drops the data and checks the shape; returns the block size.
    size_t PreparePixels(int32_t bytesPerPixel);
    void AllocatePixels(int32_t bytesPerPixel);

    int32_t m_BytesPerPixel = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_CompressionType = 0;
    float m_Quality = 100.0f;
    float m_Scale = 100.0f;
    uint8_t m_Lossless = 0;
    int32_t m_EncodedSize = 0;
    std::vector<uint8_t> m_Data;
    int32_t m_PixelCount = 0;
};

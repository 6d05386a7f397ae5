/*
 * Copies an image's pixels into packed 32-bit levels in system memory and lends them to the
 * rasteriser. Create fills level 0 and, with mipmaps on, the smaller levels; Apply then goes by
 * m_LevelCount to unbind, bind a single image or define a mip chain. The rasteriser reads the
 * vectors in place, so their pixels must outlive the binding: Disable the stage before Release or
 * another Create.
 */
#include "render/soft/SWTexture.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "media/buffers/ImageBuffer.h"
#include "media/image/ImageResampling.h"
#include "render/soft/RasterizerBinding.h"

void CSWTexture::Create(CImageBuffer& image, int32_t /*kind*/)
{
    ReadImageSettings(image);
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    image.GetRawBuffer(pixels, format);
    const int32_t width = format.width;
    const int32_t height = format.height;
    ZV_CHECK(RoundUpPow2(width) == width && RoundUpPow2(height) == height, kErrorGeneric,
             "texture sides are not powers of two");
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The last row needs only its own pixels, not a full pitch: 64 x 64 at a pitch of 300 needs
    // 300 * 63 + 256 = 19156 bytes.
    ZV_CHECK(format.pitch >= static_cast<int32_t>(rowBytes) &&
                 pixels.size() >= static_cast<size_t>(format.pitch) * static_cast<size_t>(height - 1) + rowBytes,
             kErrorGeneric, "texture pixels shorter than their shape");

    // Comes after the checks, so an image they reject leaves the old levels in place.
    Release();
    std::vector<uint32_t>& base = m_Levels[0];
    base.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Row by row, to drop the padding of the pitch: SetTexture and SetMipImage are given no pitch.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(base.data() + static_cast<size_t>(row) * width,
                    pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(format.pitch), rowBytes);
    m_Width = width;
    m_Height = height;
    m_LevelCount = 1;
    if (HasMipMaps()) {
        // Each level from level 0, down to the level whose shorter side is 2.
        const std::span<const uint8_t> source(reinterpret_cast<const uint8_t*>(base.data()), base.size() * 4);
        const ImageBlockView view{source, width, height};
        std::vector<uint8_t> scaled;
        // A 256 x 64 image gets levels 1 to 5, the last 8 x 2; level 6 would have a side of 1, so
        // m_LevelCount ends at 6.
        for (int32_t level = 1; level < kMaxLevels && (std::min(width, height) >> level) >= 2; ++level) {
            const int32_t w = width >> level;
            const int32_t h = height >> level;
            ScaleImagePixelsAlloc(1, view, scaled, w, h, 4);
            m_Levels[level].resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            // The smaller size bounds the copy on both sides; pixels the scaler did not deliver
            // stay zero from the resize.
            std::memcpy(m_Levels[level].data(), scaled.data(), std::min(scaled.size(), m_Levels[level].size() * 4));
            m_LevelCount = level + 1;
        }
    }
    // Decoded images are made again from their compressed form on demand;
    // text and video pixels have no other copy.
    if (image.GetKind() == kBufferKindImage)
        image.ReleaseDisplayPixels();
}

void CSWTexture::Release()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    for (std::vector<uint32_t>& level : m_Levels)
        std::vector<uint32_t>().swap(level);
    m_Width = 0;
    m_Height = 0;
    m_LevelCount = 0;
}

const uint32_t* CSWTexture::GetLevel(int32_t level) const
{
    if (level < 0 || level >= kMaxLevels || m_Levels[level].empty())
        return nullptr;
    return m_Levels[level].data();
}

void CSWTexture::Apply(int32_t stage)
{
    ISoftRasterizer& rasterizer = m_Binding.Rasterizer();
    if (m_LevelCount <= 0) {
        rasterizer.SetTexture(stage, RasterCode::kTextureUnbind, 0, 0, nullptr);
        return;
    }
    if (m_LevelCount == 1) {
        rasterizer.SetTexture(stage, RasterCode::kTextureArgb8888, m_Width, m_Height, m_Levels[0].data());
        return;
    }
    // The level count is announced first, and each level below it must be given before the
    // definition ends.
    rasterizer.BeginTextureDefinition(stage, RasterCode::kTextureArgb8888, m_Width, m_Height, m_LevelCount);
    for (int32_t level = 0; level < m_LevelCount; ++level)
        rasterizer.SetMipImage(stage, level, m_Levels[level].data());
    rasterizer.EndTextureDefinition(stage);
    rasterizer.SetMipMapLodBias(stage, m_LodBias);
}

void CSWTexture::Disable(int32_t stage)
{
    m_Binding.Rasterizer().SetTexture(stage, RasterCode::kTextureUnbind, 0, 0, nullptr);
}

// Reading texels: point or bilinear, wrapped or clamped, and the mip level a
// polygon is drawn from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/raster/RasterTypes.h"
#include "platform/raster/RasterVector.h"

namespace raster {

// How coordinates outside the level find their texel.
enum class EAddressing { kWrapPowerOfTwo, kWrap, kClamp };

// One stage's texture on one level, ready for the pixels of a polygon.
// Coordinates become texels in fixed point with 8 bits of fraction; they are
// first kept within +-2^22 texels, where a float no longer tells texels
// apart anyway, so that the fixed point stays inside int32.
class TexelSampler {
public:
    TexelSampler() = default;
    TexelSampler(const TextureStage& stage, int32_t level)
        : m_Pixels(stage.levels[level].pixels),
          m_Width(stage.levels[level].width),
          m_Height(stage.levels[level].height),
          m_FixedWidth(static_cast<float>(m_Width) * 256.0f),
          m_FixedHeight(static_cast<float>(m_Height) * 256.0f),
          m_Bilinear(stage.bilinear),
          m_Addressing(stage.clamp ? EAddressing::kClamp
                       : ((m_Width & (m_Width - 1)) == 0 && (m_Height & (m_Height - 1)) == 0)
                           ? EAddressing::kWrapPowerOfTwo
                           : EAddressing::kWrap)
    {
    }

    bool Bilinear() const { return m_Bilinear; }
    EAddressing Addressing() const { return m_Addressing; }

    // The ARGB colour at (u, v), 0..1 across the level.
    uint32_t Sample(float u, float v) const
    {
        switch (m_Addressing) {
            case EAddressing::kWrapPowerOfTwo:
                return m_Bilinear ? SampleBilinear<EAddressing::kWrapPowerOfTwo>(u, v)
                                  : SamplePoint<EAddressing::kWrapPowerOfTwo>(u, v);
            case EAddressing::kWrap:
                return m_Bilinear ? SampleBilinear<EAddressing::kWrap>(u, v) : SamplePoint<EAddressing::kWrap>(u, v);
            default:
                return m_Bilinear ? SampleBilinear<EAddressing::kClamp>(u, v) : SamplePoint<EAddressing::kClamp>(u, v);
        }
    }

    // The texel under (u, v); the addressing must be the sampler's own.
    template <EAddressing kMode>
    uint32_t SamplePoint(float u, float v) const
    {
        const int32_t x = Address<kMode>(Fixed(u, m_FixedWidth, 0.0f) >> 8, m_Width);
        const int32_t y = Address<kMode>(Fixed(v, m_FixedHeight, 0.0f) >> 8, m_Height);
        return m_Pixels[static_cast<size_t>(y) * m_Width + x];
    }

    // The four texels around (u, v), weighted by nearness.
    template <EAddressing kMode>
    uint32_t SampleBilinear(float u, float v) const
    {
        const int32_t fu = Fixed(u, m_FixedWidth, 128.0f), fv = Fixed(v, m_FixedHeight, 128.0f);
        const int32_t x0 = fu >> 8, y0 = fv >> 8;
        const int32_t xa = Address<kMode>(x0, m_Width), xb = Address<kMode>(x0 + 1, m_Width);
        const uint32_t* rowA = m_Pixels + static_cast<size_t>(Address<kMode>(y0, m_Height)) * m_Width;
        const uint32_t* rowB = m_Pixels + static_cast<size_t>(Address<kMode>(y0 + 1, m_Height)) * m_Width;
        return raster::Bilinear(rowA[xa], rowA[xb], rowB[xa], rowB[xb], static_cast<uint32_t>(fu & 255),
                                static_cast<uint32_t>(fv & 255));
    }

private:
    // floor(coordinate * fixedSize - shift), fixedSize being the level's
    // size times 256; NaN gives the lower bound.
    static int32_t Fixed(float coordinate, float fixedSize, float shift)
    {
        constexpr float kLimit = 1073741824.0f;  // 2^22 texels in fixed point
        float scaled = coordinate * fixedSize - shift;
        scaled = scaled > -kLimit ? scaled : -kLimit;
        scaled = scaled < kLimit ? scaled : kLimit;
        const auto i = static_cast<int32_t>(scaled);  // within +-2^30 from the bounds above
        return i - static_cast<int32_t>(static_cast<float>(i) > scaled);
    }

    template <EAddressing kMode>
    static int32_t Address(int32_t i, int32_t size)
    {
        if constexpr (kMode == EAddressing::kClamp) {
            return i < 0 ? 0 : (i >= size ? size - 1 : i);
        } else if constexpr (kMode == EAddressing::kWrapPowerOfTwo) {
            return i & (size - 1);
        } else {
            const int32_t m = i % size;
            return m < 0 ? m + size : m;
        }
    }

    const uint32_t* m_Pixels = nullptr;
    int32_t m_Width = 1;
    int32_t m_Height = 1;
    float m_FixedWidth = 256.0f;
    float m_FixedHeight = 256.0f;
    bool m_Bilinear = false;
    EAddressing m_Addressing = EAddressing::kWrapPowerOfTwo;
};

// The level whose texels come closest to one per pixel for a polygon
// covering texelArea texels of level 0 on pixelArea pixels, moved by the
// stage's bias; 0 when the texture has no smaller levels.
int32_t ChooseMipLevel(const TextureStage& stage, double texelArea, double pixelArea);

}  // namespace raster

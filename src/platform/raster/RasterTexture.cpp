#include "platform/raster/RasterTexture.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/FloatToInt.h"

namespace raster {
namespace {

int32_t Address(int32_t i, int32_t size, bool clamp)
{
    if (clamp)
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    if ((size & (size - 1)) == 0)
        return i & (size - 1);
    int32_t m = i % size;
    return m < 0 ? m + size : m;
}

// A coordinate in texels, kept inside int32 so that wrapping stays defined.
float Texels(float coordinate, int32_t size)
{
    float t = coordinate * static_cast<float>(size);
    if (!(t > -1.0e9f))
        return -1.0e9f;  // also NaN
    return t < 1.0e9f ? t : 1.0e9f;
}

// Floor without a library call, for values Texels keeps inside int32.
int32_t FloorToInt(float v)
{
    int32_t i = FloatToInt(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t weight)  // weight 0..256 towards b
{
    uint32_t rb = (((a & 0x00FF00FFu) * (256 - weight) + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * (256 - weight) + ((b >> 8) & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

}  // namespace

uint32_t SampleTexture(const TextureStage& stage, int32_t level, float u, float v)
{
    const MipLevel& image = stage.levels[level];
    float tu = Texels(u, image.width);
    float tv = Texels(v, image.height);
    if (!stage.bilinear) {
        int32_t x = Address(FloorToInt(tu), image.width, stage.clamp);
        int32_t y = Address(FloorToInt(tv), image.height, stage.clamp);
        return image.pixels[static_cast<size_t>(y) * image.width + x];
    }
    tu -= 0.5f;
    tv -= 0.5f;
    int32_t x0 = FloorToInt(tu);
    int32_t y0 = FloorToInt(tv);
    uint32_t wu = std::min(static_cast<uint32_t>(FloatToInt((tu - static_cast<float>(x0)) * 256.0f)), 256u);
    uint32_t wv = std::min(static_cast<uint32_t>(FloatToInt((tv - static_cast<float>(y0)) * 256.0f)), 256u);
    int32_t xa = Address(x0, image.width, stage.clamp);
    int32_t xb = Address(x0 + 1, image.width, stage.clamp);
    const uint32_t* rowA = image.pixels + static_cast<size_t>(Address(y0, image.height, stage.clamp)) * image.width;
    const uint32_t* rowB = image.pixels + static_cast<size_t>(Address(y0 + 1, image.height, stage.clamp)) * image.width;
    return Lerp4(Lerp4(rowA[xa], rowA[xb], wu), Lerp4(rowB[xa], rowB[xb], wu), wv);
}

int32_t ChooseMipLevel(const TextureStage& stage, double texelArea, double pixelArea)
{
    if (stage.levelCount <= 1 || !(texelArea > 0) || !(pixelArea > 0))
        return 0;
    double lod = 0.5 * std::log2(texelArea / pixelArea) + stage.lodBias;
    if (!(lod > 0))
        return 0;
    int32_t level = FloatToInt(std::min(lod + 0.5, 64.0));
    return level < stage.levelCount ? level : stage.levelCount - 1;
}

}  // namespace raster

/*
 * Picks the mip level for a polygon from its texel and pixel areas.
 */
#include "platform/raster/RasterTexture.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/FloatToInt.h"

namespace raster {

int32_t ChooseMipLevel(const TextureStage& stage, double texelArea, double pixelArea)
{
    if (stage.levelCount <= 1 || !(texelArea > 0) || !(pixelArea > 0))
        return 0;
    // Halving turns the area ratio into a length ratio: 1024 texels on 64 pixels give log2(16) / 2
    // = 2 before the bias.
    double lod = 0.5 * std::log2(texelArea / pixelArea) + stage.lodBias;
    if (!(lod > 0))
        return 0;
    int32_t level = FloatToInt(std::min(lod + 0.5, 64.0));
    return level < stage.levelCount ? level : stage.levelCount - 1;
}

}  // namespace raster

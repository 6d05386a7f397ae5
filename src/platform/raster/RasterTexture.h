// Reading texels: point or bilinear, wrapped or clamped, and the mip level a
// polygon is drawn from.
#pragma once

#include <cstdint>

#include "platform/raster/RasterTypes.h"

namespace raster {

// The ARGB colour of the stage's texture at (u, v) on one level.
uint32_t SampleTexture(const TextureStage& stage, int32_t level, float u, float v);

// The level whose texels come closest to one per pixel for a polygon
// covering texelArea texels of level 0 on pixelArea pixels, moved by the
// stage's bias; 0 when the texture has no smaller levels.
int32_t ChooseMipLevel(const TextureStage& stage, double texelArea, double pixelArea);

}  // namespace raster

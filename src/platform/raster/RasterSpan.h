// The pixel pipeline (depth test, texture stages, fog, blending, writes)
// run along the rows of a triangle. A triangle's state picks one span
// shader: a short one for the common states (no fog, no blending, the first
// stage modulating the vertex colour with its texture or no texture at all)
// and the general one for everything else. Both give the same pixels.
#pragma once

#include <array>
#include <cstdint>

#include "platform/raster/RasterTexture.h"
#include "platform/raster/RasterTypes.h"

namespace raster {

// Values interpolated across a triangle: depth, 1 / w and the attributes
// divided by w, padded to a multiple of four so that stepping them runs as
// vector operations.
constexpr int kPlaneDepth = 0, kPlaneInvW = 1, kPlaneAttributes = 2;
constexpr int kPlaneCount = (kPlaneAttributes + kAttributeCount + 3) / 4 * 4;

// What is fixed for all the pixels of one triangle or line.
struct TriangleShading {
    const PixelState* state = nullptr;
    // Each textured stage's level, ready to sample.
    std::array<TexelSampler, kStages> samplers{};
    // True when the colour (red, green, blue, alpha) is the same at every
    // vertex: it is then taken as it stands instead of interpolated.
    bool constantColor = false;
    std::array<float, 4> color{};
};

// One row's run of covered pixels, first to last inclusive, with the planes'
// values at the first pixel and their steps from one pixel to the next.
struct Span {
    int32_t y = 0;
    int32_t first = 0;
    int32_t last = -1;
    const float* start = nullptr;
    const float* step = nullptr;
};

using SpanShader = void (*)(const TriangleShading& triangle, const Span& span);

SpanShader ChooseSpanShader(const TriangleShading& triangle);

// The general pipeline for one pixel at depth z, its attributes being
// attributesOverW times w (lines pass their attributes with w = 1).
void ShadePixel(const TriangleShading& triangle, int32_t x, int32_t y, float z, const float* attributesOverW, float w);

}  // namespace raster

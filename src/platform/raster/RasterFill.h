// Scan conversion: triangles and lines on the screen, and the pixel
// pipeline they feed (texture stages, fog, depth test, blending).
#pragma once

#include "platform/raster/RasterTypes.h"

namespace raster {

// Fills the pixels whose centres lie inside the triangle, with the top-left
// rule for centres on an edge, so that triangles sharing an edge cover each
// pixel once. Either winding; the caller culls.
void FillTriangle(const PixelState& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// A one-pixel line from a to b in a's colour, depth interpolated.
void DrawLine(const PixelState& state, const ScreenVertex& a, const ScreenVertex& b);

}  // namespace raster

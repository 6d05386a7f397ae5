// Clipping in clip space, before the division by w: the near plane (z >= 0),
// the far plane (z <= w) and bounds on x and y at guard times the viewport,
// so that a vertex behind the camera never reaches the division and screen
// positions stay within what the scan converter's fixed point holds.
#pragma once

#include "platform/raster/RasterTypes.h"

namespace raster {

constexpr int kMaxClipVertices = 16;

// Whether clipping leaves the vertex where it is (false for NaN positions).
inline bool InsideClipVolume(const ClipVertex& v, float guard)
{
    const float bound = guard * v.w;
    return v.z >= 0 && v.w - v.z >= 0 && v.x + bound >= 0 && bound - v.x >= 0 && v.y + bound >= 0 && bound - v.y >= 0;
}

// Clips the convex polygon held in vertices[0 .. count) in place and returns
// its new vertex count (0 when nothing is left).
int ClipPolygon(ClipVertex* vertices, int count, float guard);

// Clips the segment in place; false when nothing of it is left.
bool ClipSegment(ClipVertex& a, ClipVertex& b, float guard);

}  // namespace raster

/*
 * Cuts polygons and segments against six planes in turn, each pass working on what the last one
 * left. Signed distances decide which ends stay, and new vertices get their attributes
 * interpolated before the division by w, which keeps texture coordinates right in perspective.
 */
#include "platform/raster/RasterClip.h"

namespace raster {
namespace {

constexpr int kPlanes = 6;

// Zero or more is inside; the guard widens the four side planes but not near and far.
float Distance(int plane, const ClipVertex& v, float guard)
{
    switch (plane) {
        case 0:
            return v.z;
        case 1:
            return v.w - v.z;
        case 2:
            return v.x + guard * v.w;
        case 3:
            return guard * v.w - v.x;
        case 4:
            return v.y + guard * v.w;
        default:
            return guard * v.w - v.y;
    }
}

ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.w = a.w + (b.w - a.w) * t;
    for (int k = 0; k < kAttributeCount; ++k)
        r.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
    return r;
}

}  // namespace

// A plane adds at most one vertex to a convex polygon, so a triangle ends with at most 3 + 6 = 9.
int ClipPolygon(ClipVertex* vertices, int count, float guard)
{
    ClipVertex scratch[kMaxClipVertices];
    for (int plane = 0; plane < kPlanes && count > 0; ++plane) {
        int out = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = vertices[i];
            const ClipVertex& b = vertices[(i + 1) % count];
            float da = Distance(plane, a, guard), db = Distance(plane, b, guard);
            if (da >= 0 && out < kMaxClipVertices)
                scratch[out++] = a;
            // The edge crosses the plane here, so da - db is not 0: da = 1 and db = -3 give t =
            // 0.25.
            if ((da >= 0) != (db >= 0) && out < kMaxClipVertices)
                scratch[out++] = Between(a, b, da / (da - db));
        }
        // NaN positions fail every test and vanish here.
        for (int i = 0; i < out; ++i)
            vertices[i] = scratch[i];
        count = out;
    }
    return count >= 3 ? count : 0;
}

bool ClipSegment(ClipVertex& a, ClipVertex& b, float guard)
{
    for (int plane = 0; plane < kPlanes; ++plane) {
        float da = Distance(plane, a, guard), db = Distance(plane, b, guard);
        if (!(da >= 0) && !(db >= 0))
            return false;
        // t runs from a in both cases, and later planes measure the moved ends.
        if (da < 0)
            a = Between(a, b, da / (da - db));
        else if (db < 0)
            b = Between(a, b, da / (da - db));
    }
    return true;
}

}  // namespace raster

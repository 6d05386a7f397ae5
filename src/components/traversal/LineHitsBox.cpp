#include "components/traversal/LineHitsBox.h"

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Vector3.h"

namespace {

bool InHalfOpen(float value, float low, float high)
{
    return low <= value && value < high;
}

bool InClosed(float value, float low, float high)
{
    return low <= value && value <= high;
}

// The faces across axis a; b and c are the other two axes in the order the
// half-open test names them. The line meets the plane at component a = level
// where the other two components are pb, pc.
bool HitsFaces(const CVector3& o, const CVector3& d, const CVector3& m, const CVector3& M, int a, int b, int c,
               bool minimumFirst)
{
    if (d[a] == 0)
        return false;
    const auto meets = [&](float level, bool halfOpen) {
        const float s = level - o[a];
        const float pb = d[b] / d[a] * s + o[b];
        const float pc = d[c] / d[a] * s + o[c];
        // Non-finite values fail every comparison: no hit.
        if (halfOpen)
            return InHalfOpen(pb, m[b], M[b]) && InHalfOpen(pc, m[c], M[c]);
        return InClosed(pb, m[b], M[b]) && InClosed(pc, m[c], M[c]);
    };
    if (minimumFirst)
        return meets(m[a], true) || meets(M[a], false);
    return meets(M[a], true) || meets(m[a], false);
}

}  // namespace

bool LineHitsBox(const CVector3& origin, const CVector3& direction, const CBoundingBox& box, bool)
{
    if (box.IsEmpty())
        return false;
    const CVector3& m = box.GetMin();
    const CVector3& M = box.GetMax();
    return HitsFaces(origin, direction, m, M, 2, 0, 1, true) || HitsFaces(origin, direction, m, M, 0, 2, 1, false) ||
           HitsFaces(origin, direction, m, M, 1, 2, 0, false);
}

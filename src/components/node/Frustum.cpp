/*
 * Turns a world-to-clip matrix into six inward-facing planes and sorts boxes against them. The
 * planes are sums and differences of matrix columns, taken in double, scaled to unit normals in a
 * local array and stored only once all six have succeeded. Classify reads the stored planes and
 * changes nothing.
 */
#include "components/node/Frustum.h"

#include <cmath>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"

namespace {

// Column j of the matrix as a plane (m0j, m1j, m2j, m3j), in double.
struct CPlaneTerms {
    double a, b, c, d;
    CPlaneTerms operator+(const CPlaneTerms& o) const { return {a + o.a, b + o.b, c + o.c, d + o.d}; }
    CPlaneTerms operator-(const CPlaneTerms& o) const { return {a - o.a, b - o.b, c - o.c, d - o.d}; }
};

// Points are row vectors with the translation in the last row, so elements j, 4 + j, 8 + j and 12
// + j are the weights that give clip component j of a point (x, y, z, 1).
CPlaneTerms Column(const float* m, int j)
{
    return {m[j], m[4 + j], m[8 + j], m[12 + j]};
}

bool Normalized(const CPlaneTerms& terms, CFrustumPlane& plane)
{
    const double length = std::sqrt(terms.a * terms.a + terms.b * terms.b + terms.c * terms.c);
    // The negated comparison rejects a NaN length as well as a zero one.
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(terms.d))
        return false;
    const CVector3 normal(static_cast<float>(terms.a / length), static_cast<float>(terms.b / length),
                          static_cast<float>(terms.c / length));
    const float offset = static_cast<float>(terms.d / length);
    // Narrowing can overflow: 1e10 over a length of 1e-30 is a finite double but an infinite
    // float.
    if (!std::isfinite(offset))
        return false;
    plane.Normal.SetFrom(normal);
    plane.Offset = offset;
    return true;
}

}  // namespace

bool CFrustum::SetFromMatrix(const CMatrix44& viewProjection)
{
    const float* m = viewProjection.GetData();
    const CPlaneTerms x = Column(m, 0), y = Column(m, 1), z = Column(m, 2), w = Column(m, 3);
    // Clip space: -w < x < w, -w < y < w, 0 < z < w.
    const CPlaneTerms terms[kPlaneCount] = {w - y, w + y, w + x, w - x, w - z, z};
    CFrustumPlane planes[kPlaneCount];
    for (int i = 0; i < kPlaneCount; ++i)
        if (!Normalized(terms[i], planes[i]))
            return false;
    for (int i = 0; i < kPlaneCount; ++i) {
        m_Planes[i].Normal.SetFrom(planes[i].Normal);
        m_Planes[i].Offset = planes[i].Offset;
    }
    return true;
}

CFrustum::Containment CFrustum::Classify(const CBoundingBox& box) const
{
    const CVector3& lo = box.GetMin();
    const CVector3& hi = box.GetMax();
    bool intersecting = false;
    for (const CFrustumPlane& plane : m_Planes) {
        const CVector3& n = plane.Normal;
        // The corner furthest behind the plane, and the one furthest in front.
        const float nearX = n.x <= 0 ? hi.x : lo.x, farX = n.x <= 0 ? lo.x : hi.x;
        const float nearY = n.y <= 0 ? hi.y : lo.y, farY = n.y <= 0 ? lo.y : hi.y;
        const float nearZ = n.z <= 0 ? hi.z : lo.z, farZ = n.z <= 0 ? lo.z : hi.z;
        // If even the corner furthest behind is in front, this plane does not touch the box. With
        // normal (1, 0, 0), offset -2 and x from 1 to 3 this gives -1 and the far corner gives 1,
        // so the plane cuts the box.
        if (n.x * nearX + n.y * nearY + n.z * nearZ + plane.Offset > 0)
            continue;
        // NaN compares false: such a box counts as outside.
        if (!(n.x * farX + n.y * farY + n.z * farZ + plane.Offset > 0))
            return Containment::Outside;
        intersecting = true;
    }
    // Planes are tested one at a time, so a box near an edge of the volume can count as
    // intersecting although it lies wholly outside.
    return intersecting ? Containment::Intersecting : Containment::Inside;
}

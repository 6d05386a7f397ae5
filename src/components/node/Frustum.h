// The six planes of a camera's view volume, in world space, and the test of
// a box against them.
#pragma once

#include <cstdint>

#include "foundation/math/Vector3.h"

class CBoundingBox;
class CMatrix44;

// Inside where Normal . p + Offset > 0; the normal has unit length.
struct CFrustumPlane {
    CVector3 Normal;
    float Offset = 0.0f;
};

class CFrustum {
public:
    enum Plane { kTop, kBottom, kLeft, kRight, kFar, kNear, kPlaneCount };
    enum class Containment { Outside, Intersecting, Inside };

    // From a world-to-clip matrix (view x projection) with depth 0..1. False,
    // and the planes unchanged, when a plane comes out without a direction or
    // not finite (a singular or damaged matrix).
    bool SetFromMatrix(const CMatrix44& viewProjection);

    // The box (in world space) against each plane in order; outside one plane
    // ends the test. A box with a NaN corner is outside.
    Containment Classify(const CBoundingBox& box) const;

    const CFrustumPlane& GetPlane(int32_t index) const { return m_Planes[index]; }

private:
    CFrustumPlane m_Planes[kPlaneCount];
};

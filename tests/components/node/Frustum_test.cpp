/*
 * Builds a frustum from a simple box-shaped projection and checks its planes and how it sorts
 * boxes. SetFromMatrix derives the six planes and reports whether it could; Classify then measures
 * a box against them. Since the volume is -1 to 1 across and 0 to 1 deep, the expected answers can
 * be read from the coordinates.
 */
#include "components/node/Frustum.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"

namespace {

using Containment = CFrustum::Containment;

// The box -1..1 in x and y and 0..1 in z, seen through an orthographic projection.
CFrustum UnitVolume()
{
    CMatrix44 projection;
    projection.SetProjection(true, 0, 1, -1, -1, 1, 1);
    CFrustum frustum;
    EXPECT_TRUE(frustum.SetFromMatrix(projection));
    return frustum;
}

TEST(Frustum, PlanesFaceInwardsWithUnitNormals)
{
    const CFrustum frustum = UnitVolume();
    // The array follows the plane indices. A point is inside where normal · point + offset is not
    // negative: the first plane gives 1 - y, so y may go up to 1.
    const CVector3 normals[] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
        EXPECT_EQ(frustum.GetPlane(i).Normal, normals[i]) << i;
        EXPECT_FLOAT_EQ(frustum.GetPlane(i).Offset, i == CFrustum::kNear ? 0.0f : 1.0f) << i;
    }
}

TEST(Frustum, ClassifiesBoxesAndCountsBrokenOnesOutside)
{
    const CFrustum frustum = UnitVolume();
    struct Row {
        CBoundingBox box;
        Containment expected;
    };
    const Row rows[] = {
        {{{-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f}}, Containment::Inside},
        {{{0.5f, 0, 0.5f}, {1.5f, 0.1f, 0.6f}}, Containment::Intersecting},
        {{{2, 0, 0.5f}, {3, 0.1f, 0.6f}}, Containment::Outside},
        {{{0, 0, -2}, {0, 0, -1}}, Containment::Outside},
        {{{NAN, 0, 0.5f}, {0, 0, 0.5f}}, Containment::Outside},
        // An empty box (nothing below has geometry) never counts as outside.
        {CBoundingBox(), Containment::Inside},
    };
    for (const Row& row : rows)
        EXPECT_EQ(frustum.Classify(row.box), row.expected) << row.box.GetMin().ToString().ToUtf8();
}

TEST(Frustum, ADamagedMatrixLeavesThePlanesAsTheyWere)
{
    CFrustum frustum = UnitVolume();
    CMatrix44 damaged;
    // Element 0 scales x, so the left plane checked below is one the NaN would reach.
    damaged.GetData()[0] = NAN;
    EXPECT_FALSE(frustum.SetFromMatrix(damaged));
    CMatrix44 flat;
    flat.Zero();
    // A zero matrix gives normals of length 0, which cannot be made unit length.
    EXPECT_FALSE(frustum.SetFromMatrix(flat));
    EXPECT_EQ(frustum.GetPlane(CFrustum::kLeft).Normal, CVector3(1, 0, 0));
}

}  // namespace

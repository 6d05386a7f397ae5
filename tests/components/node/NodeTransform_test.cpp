#include "components/node/NodeTransform.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

void ExpectNear(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

CVector3 Through(const CMatrix44& matrix, CVector3 point)
{
    point.Transform(matrix, true);
    return point;
}

TEST(NodeTransform, ScalesAboutThePivotThenTurnsThenMoves)
{
    struct Row {
        CVector3 position, rotationDegrees, scale, pivot, point, expected;
    };
    const Row rows[] = {
        // The pivot lands on the position and the rest scales about it.
        {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}},
        // A quarter turn about y takes +x to -z (left-handed), after the scale.
        {{5, 6, 7}, {0, 90, 0}, {3, 1, 1}, {0, 0, 0}, {1, 0, 0}, {5, 6, 4}},
        {{5, 6, 7}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, 2}, {6, 6, 7}},
    };
    for (const Row& row : rows) {
        CNodeTransform transform;
        const CRotation rotation(row.rotationDegrees.x, row.rotationDegrees.y, row.rotationDegrees.z);
        transform.Update(row.position, rotation, row.scale, row.pivot, false);
        ExpectNear(Through(transform, row.point), row.expected);
    }
}

TEST(NodeTransform, RebuildsOnlyWhenAFactorChanged)
{
    CNodeTransform transform;
    EXPECT_TRUE(transform.IsIdentity());
    const CVector3 zero(0, 0, 0), one(1, 1, 1);
    EXPECT_FALSE(transform.Update(zero, CRotation(), one, zero, false));
    EXPECT_TRUE(transform.Update(zero, CRotation(), one, zero, true));

    // Moving only changes the translation; the other factors are kept.
    EXPECT_TRUE(transform.Update(zero, CRotation(0, 90, 0), CVector3(2, 2, 2), zero, false));
    EXPECT_TRUE(transform.Update(CVector3(1, 2, 3), CRotation(0, 90, 0), CVector3(2, 2, 2), zero, false));
    ExpectNear(Through(transform, CVector3(1, 0, 0)), CVector3(1, 2, 1));
    EXPECT_FALSE(transform.Update(CVector3(1, 2, 3), CRotation(0, 90, 0), CVector3(2, 2, 2), zero, false));

    // A NaN factor never equals its copy: rebuilt each time, nothing worse.
    const CVector3 nan(NAN, 0, 0);
    EXPECT_TRUE(transform.Update(nan, CRotation(), one, zero, false));
    EXPECT_TRUE(transform.Update(nan, CRotation(), one, zero, false));
    EXPECT_TRUE(std::isnan(transform.GetTranslation().x));
}

}  // namespace

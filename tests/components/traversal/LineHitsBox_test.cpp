#include "components/traversal/LineHitsBox.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/math/BoundingBox.h"

namespace {

TEST(LineHitsBox, LinesMeetTheUnitBoxOnlyThroughTheFacesThatClaimThem)
{
    const CBoundingBox unit(CVector3(0, 0, 0), CVector3(1, 1, 1));
    struct Row {
        const char* what;
        CVector3 origin, direction;
        bool hit;
    };
    const Row rows[] = {
        {"through the middle along z", {0.5f, 0.5f, -5}, {0, 0, 1}, true},
        {"slanted through the middle", {-1, -1, -1}, {1, 1, 1}, true},
        {"passing beside", {2, 0.5f, -5}, {0, 0, 1}, false},
        // Only the X faces can claim a line along x.
        {"along x inside", {-5, 0.5f, 0.5f}, {1, 0, 0}, true},
        {"along x above", {-5, 0.5f, 2}, {1, 0, 0}, false},
        {"along y inside", {0.5f, -5, 0.5f}, {0, 1, 0}, true},
        {"behind the origin", {5, 0.5f, 0.5f}, {1, 0, 0}, true},
        // Meets z = min.z exactly at x = max.x (half-open there) and then
        // leaves through y = max.y at x = max.x (half-open too): no face claims it.
        {"edge of the near face", {1, 0.5f, 0}, {0, 1, 1}, false},
        // Meets z = max.z at x = max.x, where the range is closed.
        {"edge of the far face", {1, 0.5f, 1}, {0, 1, 1}, true},
        {"along x on the far corner", {-5, 1, 1}, {1, 0, 0}, true},
        {"no direction", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, false},
        {"not a number", {0.5f, 0.5f, -5}, {NAN, 0, 1}, false},
        {"infinite", {0.5f, 0.5f, -5}, {INFINITY, 0, 1}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LineHitsBox(row.origin, row.direction, unit), row.hit) << row.what;
        EXPECT_EQ(LineHitsBox(row.origin, row.direction, unit, true), row.hit) << row.what << " (flag)";
    }
}

TEST(LineHitsBox, AnEmptyBoxIsNeverHit)
{
    EXPECT_FALSE(LineHitsBox(CVector3(0, 0, -5), CVector3(0, 0, 1), CBoundingBox()));
    // A single point is a box: a line through it along z meets both z faces
    // at the point, and the far one is closed.
    CBoundingBox point;
    point.AddPoint(CVector3(1, 2, 3));
    EXPECT_TRUE(LineHitsBox(CVector3(1, 2, -5), CVector3(0, 0, 1), point));
}

}  // namespace

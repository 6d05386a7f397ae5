/*
 * Checks the 4x4 matrix class and the bounding box that is transformed by it. Points are row
 * vectors: elements are stored row by row, translation sits in the last row, and in a product the
 * left matrix acts first. Results made of small whole numbers are compared exactly, and those that
 * go through trigonometry or division get a tolerance. Several tests also fix what a refused
 * operation does, which is to leave the matrix as it was.
 */
#include "foundation/math/Matrix44.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "foundation/errors/ZVException.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Rotation.h"

namespace {

// Element i is row i / 4, column i % 4. The tolerance is absolute, so it suits matrices whose
// elements are near 1 in size.
void ExpectNear(const CMatrix44& a, const CMatrix44& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.GetData()[i], b.GetData()[i], tolerance) << "element " << i;
}

void ExpectNear(const CVector3& a, const CVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

// Transform works in place, so the point is taken by value and the caller's vector stays as it
// was.
CVector3 TransformedPoint(const CMatrix44& m, CVector3 p)
{
    p.Transform(m, true);
    return p;
}

TEST(Matrix44, BasicsAndElementAccess)
{
    // With this filling, element (row, column) is row * 4 + column + 1, so (1, 2) is 7. A mix-up
    // of rows and columns would give 10.
    CMatrix44 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(CMatrix44().IsIdentity());
    EXPECT_FALSE(m.IsIdentity());
    EXPECT_EQ(m.GetElement(1, 2), 7);
    *m.GetElementAddress(3, 0) = 0.5f;
    EXPECT_EQ(m.GetTranslation(), CVector3(0.5f, 14, 15));
    EXPECT_EQ(m.GetRow1(), CVector3(5, 6, 7));
    // Both accessors throw for an index outside 0 to 3, on either axis, while IsMatrixIndex
    // answers the same question without throwing.
    EXPECT_THROW(m.GetElement(4, 0), CZVExceptionClass);
    EXPECT_THROW(m.GetElementAddress(0, -1), CZVExceptionClass);
    EXPECT_FALSE(IsMatrixIndex(0, 4));

    CMatrix44 t = m;
    t.Transpose();
    EXPECT_EQ(t.GetElement(2, 1), m.GetElement(1, 2));
    // Exact equality is fair here, as the elements are small whole numbers and 0.5, whose sums and
    // differences are not rounded.
    EXPECT_EQ((m + t - t), m);
    CMatrix44 z = m;
    z.Zero();
    EXPECT_EQ(m - m, z);
    EXPECT_NE(z, m);
}

TEST(Matrix44, ProductAppliesTheLeftMatrixFirst)
{
    const CMatrix44 translate = CMatrix44::MakeTranslation(CVector3(1, 0, 0));
    const CMatrix44 scale = CMatrix44::MakeScale(CVector3(2, 2, 2));
    // The origin moves to x = 1 and is then doubled to 2. In the other order scaling leaves the
    // origin alone and the move gives 1.
    EXPECT_EQ(TransformedPoint(translate * scale, CVector3(0, 0, 0)), CVector3(2, 0, 0));
    EXPECT_EQ(TransformedPoint(scale * translate, CVector3(0, 0, 0)), CVector3(1, 0, 0));

    CMatrix44 m;
    // Translate and Scale multiply on the right, so calls take effect in the order they are
    // written.
    m.Translate(CVector3(1, 0, 0));
    m.Scale(CVector3(2, 2, 2));
    EXPECT_EQ(TransformedPoint(m, CVector3(0, 0, 0)), CVector3(2, 0, 0));
    // The matrix maps x to 2x + 2. Squared, it takes 0 to 2 and then to 6; overwriting elements
    // while they are still being read would spoil this.
    m *= m;  // computed into a temporary
    EXPECT_EQ(TransformedPoint(m, CVector3(0, 0, 0)), CVector3(6, 0, 0));
    EXPECT_EQ(m, translate * scale * translate * scale);
}

TEST(Matrix44, RotationOrderIsZThenXThenY)
{
    const CRotation angles(30, 45, 60);
    // The CRotation was built from degrees but its members hold radians, which is what the
    // CVector3 overloads take, so no conversion is needed.
    CMatrix44 composed = CMatrix44::MakeRotation(CVector3(0, 0, angles.z));
    composed.Rotate(CVector3(angles.x, 0, 0));
    composed.Rotate(CVector3(0, angles.y, 0));
    ExpectNear(CMatrix44::MakeRotation(angles), composed, 1e-6f);

    // About Z by 90 degrees, X goes to Y.
    CVector3 x(1, 0, 0);
    x.Transform(CMatrix44::MakeRotation(CRotation(0, 0, 90)), false);
    EXPECT_NEAR(x.x, 0, 1e-6);
    EXPECT_NEAR(x.y, 1, 1e-6);

    CMatrix44 keep(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // SetRotation replaces the upper 3x3 and resets the bottom row to 0, 0, 0, 1, which drops the
    // translation. The fourth column of the first three rows, 4, 8 and 12, is kept.
    keep.SetRotation(CVector3(0, 0, 0));
    EXPECT_EQ(keep, CMatrix44(1, 0, 0, 4, 0, 1, 0, 8, 0, 0, 1, 12, 0, 0, 0, 1));
}

TEST(Matrix44, AffineInverse)
{
    CMatrix44 m = CMatrix44::MakeTranslation(CVector3(1, 2, 3)) * CMatrix44::MakeRotation(CVector3(0.3f, -1.1f, 2.0f));
    CMatrix44 inverse = m;
    // Invert works in place and returns the determinant of the matrix before inversion, which is 1
    // for a rotation with a translation.
    EXPECT_NEAR(inverse.Invert(), 1.0f, 1e-6);
    ExpectNear(m * inverse, CMatrix44(), 2e-6f);

    CMatrix44 scaled = CMatrix44::MakeScale(CVector3(2, 4, 0.5f));
    EXPECT_FLOAT_EQ(scaled.InvertAffine(), 4.0f);
    EXPECT_EQ(scaled, CMatrix44::MakeScale(CVector3(0.5f, 0.25f, 2)));

    CMatrix44 projective;
    *projective.GetElementAddress(3, 3) = 2;
    CMatrix44 before = projective;
    // An affine matrix needs 0, 0, 0, 1 in its last column. With 2 in the corner the inversion is
    // refused and reported as 0, although the determinant itself is 2.
    EXPECT_EQ(projective.Invert(), 0.0f);
    EXPECT_EQ(projective, before);

    CMatrix44 singular(1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 7, 8, 9, 1);
    before = singular;
    EXPECT_EQ(singular.Invert(), 0.0f);
    EXPECT_EQ(singular, before);
    // Nearly singular: the terms cancel to rounding noise.
    CMatrix44 nearly(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9.0f + 1.0f / 1048576, 0, 0, 0, 0, 1);
    before = nearly;
    // The last entry of the third row is one float step above 9, so the exact determinant is about
    // -3 / 1048576 against terms of up to about 100. The matrix is left alone but the result is
    // not 0, so a nonzero result does not prove that an inversion took place.
    EXPECT_NE(nearly.InvertAffine(), 0.0f);
    EXPECT_EQ(nearly, before);
}

TEST(Matrix44, Determinants)
{
    EXPECT_EQ(Determinant2x2(1, 2, 3, 4), -2);
    EXPECT_EQ(Determinant3x3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24);
    EXPECT_EQ(CMatrix44(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5).Determinant(), 120);
    EXPECT_EQ(CMatrix44(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).Determinant(), -1);
    // The rows are evenly spaced and so linearly dependent, and swapping two rows of the identity,
    // as in the line before, flips the sign.
    EXPECT_EQ(CMatrix44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16).Determinant(), 0);
}

TEST(Matrix44, Projection)
{
    auto project = [](const CMatrix44& m, CVector3 p) {
        // Transform does not divide by w, so w is worked out here from the fourth column and
        // applied afterwards.
        const float* e = m.GetData();
        float w = p.x * e[3] + p.y * e[7] + p.z * e[11] + e[15];
        p.Transform(m, true);
        return p / w;
    };
    CMatrix44 ortho;
    // The arguments after the flag are near, far, left, bottom, right and top. Depth maps to 0 at
    // the near plane and 1 at the far plane.
    ortho.SetProjection(true, 1, 11, -2, -1, 2, 1);
    ExpectNear(project(ortho, CVector3(-2, -1, 1)), CVector3(-1, -1, 0));
    ExpectNear(project(ortho, CVector3(2, 1, 11)), CVector3(1, 1, 1));

    CMatrix44 perspective;
    perspective.SetProjection(false, 1, 101, -1, -1, 1, 1);
    ExpectNear(project(perspective, CVector3(1, 1, 1)), CVector3(1, 1, 0));
    // At depth 101, w is 101 and x = -1 shrinks to -1/101. The window is measured at the near
    // plane, so at depth 1 it fills -1 to 1.
    ExpectNear(project(perspective, CVector3(-1, 0, 101)), CVector3(-1.0f / 101, 0, 1));

    CMatrix44 untouched(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const CMatrix44 before = untouched;
    untouched.SetProjection(true, 1, 10, 1, 0, 1, 1);   // right = left
    untouched.SetProjection(false, 10, 1, 0, 0, 1, 1);  // far below near
    EXPECT_EQ(untouched, before);
}

TEST(Matrix44, OrthonormalizeAndAlign)
{
    CMatrix44 skewed(9, 9, 9, 0, 0, 2, 0, 0, 0, 0, 3, 0, 5, 6, 7, 1);
    // Source and destination are the same object. Row 0 is not kept but rebuilt as row 1 x row 2,
    // so (9, 9, 9) becomes (1, 0, 0). With true, row 2 is negated and row 0 turns with it.
    skewed.Orthonormalize(skewed, false);
    EXPECT_EQ(skewed, CMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1));
    skewed.Orthonormalize(skewed, true);
    EXPECT_EQ(skewed.GetRow0(), CVector3(-1, 0, 0));
    EXPECT_EQ(skewed.GetRow2(), CVector3(0, 0, -1));

    CMatrix44 eye = CMatrix44::MakeTranslation(CVector3(0, 0, 5));
    eye.AlignToTarget(CMatrix44(), false);
    EXPECT_EQ(eye, CMatrix44::MakeTranslation(CVector3(0, 0, 5)));  // already facing away from the target
    CMatrix44 side = CMatrix44::MakeTranslation(CVector3(3, 0, 0));
    side.AlignToTarget(CMatrix44(), true);
    // Row 2 is the unit vector from the target to the matrix's own position, and row 0 is row 1 x
    // row 2, here (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_EQ(side.GetRow2(), CVector3(1, 0, 0));
    EXPECT_EQ(side.GetRow1(), CVector3(0, 1, 0));
    EXPECT_EQ(side.GetRow0(), CVector3(0, 0, -1));
}

TEST(BoundingBox, EmptyPointsAndUnion)
{
    CBoundingBox box;
    EXPECT_TRUE(box.IsEmpty());
    box.Transform(CMatrix44::MakeScale(CVector3(2, 2, 2)));
    EXPECT_TRUE(box.IsEmpty());
    box.AddPoint(CVector3(1, 2, 3));
    EXPECT_EQ(box.GetMin(), CVector3(1, 2, 3));
    EXPECT_EQ(box.GetMax(), CVector3(1, 2, 3));
    // The corners are not given as minimum and maximum, since y and z run downwards. The union
    // still takes the extremes per axis: y spans 2 to 5 and z spans -1 to 3.
    box.Union(CBoundingBox(CVector3(0, 5, 3), CVector3(2, 4, -1)));
    EXPECT_EQ(box.GetMin(), CVector3(0, 2, -1));
    EXPECT_EQ(box.GetMax(), CVector3(2, 5, 3));
    box.Union(CBoundingBox());
    EXPECT_EQ(box.GetMin(), CVector3(0, 2, -1));

    box.SetFlag(3);
    CBoundingBox copy(box);
    EXPECT_EQ(copy.GetFlag(), 3);
    copy.Reset();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetFlag(), 0);

    CVector3 corners[8];
    box.GetCorners(corners);
    EXPECT_EQ(corners[0], CVector3(0, 2, -1));
    // Index 5 is binary 101 and has the largest x and z but the smallest y, so the middle bit
    // selects y.
    EXPECT_EQ(corners[5], CVector3(2, 2, 3));
    EXPECT_EQ(corners[7], CVector3(2, 5, 3));
}

TEST(BoundingBox, TransformEnclosesTheTransformedCorners)
{
    CBoundingBox box(CVector3(-1, -1, -1), CVector3(1, 1, 1));
    box.Transform(CMatrix44::MakeRotation(CRotation(0, 0, 45)) * CMatrix44::MakeTranslation(CVector3(10, 0, 0)));
    // Turning the cube by 45 degrees widens its half-extent in x and y from 1 to the square root
    // of 2, and then the centre moves to x = 10.
    EXPECT_NEAR(box.GetMin().x, 10 - 1.4142135f, 1e-5);
    EXPECT_NEAR(box.GetMax().y, 1.4142135f, 1e-5);
    EXPECT_NEAR(box.GetMin().z, -1, 1e-6);

    CBoundingBox flat(CVector3(0, 0, 0), CVector3(1, 2, 0));
    // Mirroring swaps the ends of x, so minimum and maximum must be found anew. A box without
    // thickness in z is not empty.
    flat.Transform(CMatrix44::MakeScale(CVector3(-1, 1, 1)));
    EXPECT_EQ(flat.GetMin(), CVector3(-1, 0, 0));
    EXPECT_EQ(flat.GetMax(), CVector3(0, 2, 0));
}

}  // namespace

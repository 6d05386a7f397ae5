/*
 * Checks the two- and three-component vectors and the rotation type, which is a three-component
 * vector whose members hold radians. Arithmetic, transforms and text forms are compared with
 * values worked out by hand. The rotation tests pin where units change: constructors, Get and text
 * use degrees, while members, SetX and the radian calls do not. Rotations are also counted as
 * vectors in the class's live count.
 */
#include <gtest/gtest.h>

#include "foundation/math/Matrix44.h"
#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"

namespace {

// EXPECT_FLOAT_EQ allows 4 units in the last place, so the tolerance grows with the size of the
// expected value.
void ExpectVector(const CVector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vector3, ArithmeticAndProducts)
{
    CVector3 a(1, 2, 3), b(4, 5, 6);
    ExpectVector(a + b, 5, 7, 9);
    ExpectVector(b - a, 3, 3, 3);
    ExpectVector(a * 2, 2, 4, 6);
    ExpectVector(a / 2, 0.5f, 1, 1.5f);
    EXPECT_FLOAT_EQ(a.Dot(b), 32);
    // The first component is 2 * 6 - 3 * 5 = -3, and X x Y gives Z in the next line, which fixes
    // the sign convention.
    ExpectVector(a.Cross(b), -3, 6, -3);
    ExpectVector(CVector3(1, 0, 0).Cross(CVector3(0, 1, 0)), 0, 0, 1);
    EXPECT_FLOAT_EQ(CVector3(3, 0, 4).Length(), 5);
    EXPECT_FLOAT_EQ(a.DistanceSquared(b), 27);
    CVector3 c = a;
    c += b;
    c -= a;
    c *= 2;
    c /= 4;
    // Adding b and taking a away leaves b, and * 2 / 4 halves it to (2, 2.5, 3). Lerp by 0.5 then
    // goes half the way to its argument.
    ExpectVector(c, 2, 2.5f, 3);
    c.Lerp(CVector3(4, 4.5f, 5), 0.5f);
    ExpectVector(c, 3, 3.5f, 4);
    CVector3 lo(1, 5, 3);
    lo.SetMin(CVector3(2, 4, 3));
    ExpectVector(lo, 1, 4, 3);
    lo.SetMax(CVector3(0, 9, 3));
    ExpectVector(lo, 1, 9, 3);
}

TEST(Vector3, NormalizeLeavesTinyVectorsAlone)
{
    CVector3 zero, tiny(0.0000005f, 0, 0), v(3, 0, 4);
    // A zero vector must stay zero and not turn into NaN. A length of 0.0000005 is also below the
    // threshold, so callers can't assume that the result has length 1.
    zero.Normalize();
    tiny.Normalize();
    v.Normalize();
    ExpectVector(zero, 0, 0, 0);
    ExpectVector(tiny, 0.0000005f, 0, 0);
    ExpectVector(v, 0.6f, 0, 0.8f);
}

TEST(Vector3, IndexOutsideTheAxesGivesMarker)
{
    CVector3 v(1, 2, 3);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    // A bad index yields a fixed marker value and no exception. IsAxisIndex accepts 3, so passing
    // that check does not mean operator[] returns a component.
    EXPECT_EQ(v[3], 12345.0f);
    EXPECT_EQ(v[-1], 12345.0f);
    EXPECT_TRUE(IsAxisIndex(3));
    EXPECT_FALSE(IsAxisIndex(4));
    EXPECT_FALSE(IsAxisIndex(-1));
}

TEST(Vector3, TransformAsPointOrDirection)
{
    CMatrix44 m = CMatrix44::MakeScale(CVector3(2, 2, 2)) * CMatrix44::MakeTranslation(CVector3(1, 2, 3));
    CVector3 point(1, 1, 1), direction(1, 1, 1);
    // The scale acts first: 1 * 2 + 1 = 3 in x. As a direction the vector skips the translation
    // and gives 2.
    point.Transform(m, true);
    direction.Transform(m, false);
    ExpectVector(point, 3, 4, 5);
    ExpectVector(direction, 2, 2, 2);
}

TEST(Vector3, TextForms)
{
    EXPECT_EQ(CVector3(1, -2.5f, 0).ToString().ToU16String(), u"1.000000 -2.500000 0.000000");
    CVector3 v(7, 8, 9);
    // The result is the number of components read, and reading stops at the first text that is not
    // a number. Components that were not read keep their values, so z stays 9.
    EXPECT_EQ(v.FromString(CString(u"1 2")), 2);
    ExpectVector(v, 1, 2, 9);
    EXPECT_EQ(v.FromString(CString(u" 0.25 1e2 -3 ")), 3);
    ExpectVector(v, 0.25f, 100, -3);
    EXPECT_EQ(v.FromString(CString(u"")), 0);
    EXPECT_EQ(v.FromString(CString(u"x 1 2")), 0);
    ExpectVector(v, 0.25f, 100, -3);
    // Read from the 8-bit form: U+0131 narrows to '1'.
    EXPECT_EQ(v.FromString(CString(u"\u0131 2 3")), 3);
    EXPECT_EQ(v.x, 1);
}

TEST(Vector3, TemporariesKeepTheLiveCountBalanced)
{
    // Taken as a baseline, since other vectors may already be alive in the program.
    uint32_t before = g_ClassInfo_CVector3.GetLiveCount();
    {
        CVector3 a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
        CVector3 d = a + b - c;
        // Just a, b, c and d remain; the temporary a + b has been constructed and destroyed by
        // now.
        EXPECT_EQ(g_ClassInfo_CVector3.GetLiveCount(), before + 4);
        CRotation r;
        EXPECT_EQ(g_ClassInfo_CVector3.GetLiveCount(), before + 5);
    }
    EXPECT_EQ(g_ClassInfo_CVector3.GetLiveCount(), before);
}

TEST(Vector2, ArithmeticAndText)
{
    CVector2 a(1, 2), b(3, 5);
    EXPECT_EQ(a + b, CVector2(4, 7));
    EXPECT_EQ(b - a, CVector2(2, 3));
    EXPECT_EQ(a * 3, CVector2(3, 6));
    EXPECT_EQ(b / 2, CVector2(1.5f, 2.5f));
    CVector2 c = a;
    EXPECT_EQ(c += b, CVector2(4, 7));
    EXPECT_EQ(c, CVector2(4, 7));
    EXPECT_NE(c, a);
    EXPECT_EQ(a.ToString().ToU16String(), u"1.000000 2.000000");
    EXPECT_EQ(c.FromString(CString(u"-1.5")), 1);
    EXPECT_EQ(c, CVector2(-1.5f, 7));
}

TEST(Rotation, RadiansInsideDegreesOutside)
{
    CRotation r(90, 0, 0);
    EXPECT_FLOAT_EQ(r.x, 1.5707963f);
    EXPECT_EQ(r.ToString().ToU16String(), u"90.000000 0.000000 0.000000");
    float x, y, z;
    r.Get(x, y, z);
    EXPECT_FLOAT_EQ(x, 90);
    r.GetRadians(x, y, z);
    EXPECT_FLOAT_EQ(x, 1.5707963f);

    CRotation oneRadian;
    oneRadian.SetX(1.0f);
    // Converting to a plain vector gives degrees: 1 radian becomes 57.29578.
    CVector3 asVector(oneRadian);
    ExpectVector(asVector, 57.29578f, 0, 0);
    // Through a reference to its vector the rotation keeps its own text form.
    const CVector3& base = oneRadian;
    EXPECT_EQ(base.ToString().ToU16String(), u"57.295780 0.000000 0.000000");
}

TEST(Rotation, FromStringReadsDegrees)
{
    CRotation r;
    r.SetRadians(0.5f, 0.25f, 0.125f);
    EXPECT_EQ(r.FromString(CString(u"180 -90")), 2);
    EXPECT_FLOAT_EQ(r.x, 3.1415927f);
    EXPECT_FLOAT_EQ(r.y, -1.5707963f);
    // Compared exactly, because a trip through degrees and back could have changed the stored
    // radians.
    EXPECT_EQ(r.z, 0.125f);  // not supplied: unchanged
    EXPECT_TRUE(r.IsEqual(CRotation(r)));
    EXPECT_FALSE(r.IsEqual(CVector3(0, 0, 0)));
}

TEST(Rotation, FromDirectionTurnsZTowardsTheDirection)
{
    const CVector3 directions[] = {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(1, 2, -3), CVector3(0, 0, -1)};
    for (const CVector3& d : directions) {
        CRotation r;
        r.SetFromDirection(d);
        // A direction leaves the turn about itself open, and it is fixed at 0.
        EXPECT_EQ(r.z, 0.0f);
        CVector3 z(0, 0, 1);
        z.Transform(CMatrix44::MakeRotation(r), false);
        CVector3 expected = d;
        // Rotating a unit vector keeps its length, so the direction has to be normalised before
        // the comparison; (1, 2, -3) is not of length 1.
        expected.Normalize();
        EXPECT_NEAR(z.x, expected.x, 1e-6);
        EXPECT_NEAR(z.y, expected.y, 1e-6);
        EXPECT_NEAR(z.z, expected.z, 1e-6);
    }
}

}  // namespace

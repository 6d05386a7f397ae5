/*
 * Checks the interchangeable matrix product routines, the selection of one by processor features,
 * processor identification, and the ray tests against triangles and boxes. The product routines
 * must agree bit for bit, because the choice depends on the machine and must not change results.
 * The chosen routines are reached through g_MatrixRoutines, which has to be filled before it is
 * used. The ray tests run tables of cases that also record which outputs a miss still writes.
 */
#include "foundation/math/MatrixRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"
#include "foundation/math/ProcessorInfo.h"

namespace {

TEST(MatrixRoutines, EveryProductFormMatchesTheLoopFormToTheBit)
{
    // A fixed seed repeats the same rounds on the next run of the same build, so the round number
    // in a failure message leads back to its input.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const float special[] = {0.0f, -0.0f, 1e-40f, std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity()};
    for (int round = 0; round < 2000; ++round) {
        float a[16], b[16];
        for (int i = 0; i < 16; ++i) {
            // Magnitudes from far below 1 up to about 2^30 make the sums round, which is where a
            // different order of addition would show.
            a[i] = std::ldexp(mantissa(random), exponent(random));
            b[i] = std::ldexp(mantissa(random), exponent(random));
        }
        // Every tenth round plants one special value in a, moving both the place and the value.
        // Round 20 puts the denormal 1e-40 in a[4].
        if (round % 10 == 0)
            a[round % 16] = special[(round / 10) % 5];
        if (round % 3 == 0) {
            // Terms 0 and 2 cancel exactly and swamp terms 1 and 3, so any
            // other order of the sums gives another result.
            for (int r = 0; r < 4; ++r) {
                a[r * 4] = std::ldexp(mantissa(random), 60);
                a[r * 4 + 2] = -a[r * 4];
            }
            // Copies row 0 of b over row 2. As a[r * 4 + 2] is the negative of a[r * 4], products
            // 0 and 2 are then exact opposites in each column.
            std::memcpy(b + 8, b, 4 * sizeof(float));
        }
        float expected[16];
        MultiplyMatrixLoop(a, b, expected);
        for (const CNamedMultiplyRoutine& form : GetMultiplyRoutines()) {
            float out[16];
            form.routine(a, b, out);
            // Comparing bytes is stricter than ==: it tells -0 from 0 and lets equal NaN patterns
            // match, which the infinity among the special values can produce.
            ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0) << form.name << " round " << round;
        }
    }
}

TEST(MatrixRoutines, ProductSumsInWiderPrecision)
{
    // Single-precision sums would lose the 1 against 1e8.
    const float a[16] = {1e8f, 1, -1e8f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Element 0 is 1e8 * 1 + 1 * 1 - 1e8 * 1 + 0. Floats near 1e8 are 8 apart, so a float sum
    // would drop the 1 and end at 0, while a double holds each partial sum exactly.
    const float b[16] = {1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    for (const CNamedMultiplyRoutine& form : GetMultiplyRoutines()) {
        float out[16];
        form.routine(a, b, out);
        EXPECT_EQ(out[0], 1.0f) << form.name;
    }
}

TEST(MatrixRoutines, TableIsChosenFromTheProcessorFeatures)
{
    // SSE without SSE2 selects the loop form, and neither of them the unrolled form. The SSE2 form
    // needs its flag set, so it can't be picked for a processor that lacks those instructions.
    EXPECT_EQ(ChooseMultiplyRoutine(0), &MultiplyMatrixUnrolled);
    EXPECT_EQ(ChooseMultiplyRoutine(kProcessorMMX), &MultiplyMatrixUnrolled);
    EXPECT_EQ(ChooseMultiplyRoutine(kProcessorSSE), &MultiplyMatrixLoop);
#if defined(__x86_64__)
    EXPECT_EQ(ChooseMultiplyRoutine(kProcessorSSE | kProcessorSSE2), &MultiplyMatrixSSE2);
    // SSE2 belongs to the x86-64 base instruction set, so the table filled for the running machine
    // must hold this form.
    EXPECT_EQ(g_MatrixRoutines.Multiply, &MultiplyMatrixSSE2);
#endif
    EXPECT_EQ(g_MatrixRoutines.IntersectRayTriangle, &IntersectRayTriangle);
    EXPECT_EQ(g_MatrixRoutines.TransformBox, &TransformBox);
}

TEST(ProcessorInfo, IdentifiesThisProcessor)
{
#if defined(__x86_64__)
    CProcessorInfo info;
    // Fills the structure with a nonzero pattern first, so that a field IdentifyProcessor fails to
    // write stands out. The length check on vendor also shows that its terminator was written.
    std::memset(&info, 0x55, sizeof info);
    const int32_t features = IdentifyProcessor(&info);
    EXPECT_EQ(features, info.feature);
    EXPECT_EQ(info.checks, 15);
    EXPECT_EQ(info.feature & (kProcessorMMX | kProcessorSSE | kProcessorSSE2),
              kProcessorMMX | kProcessorSSE | kProcessorSSE2);
    // Each feature found in the processor must also be usable under the operating system.
    EXPECT_EQ(info.osSupport, info.feature);
    EXPECT_EQ(std::strlen(info.vendor), 12u);
    EXPECT_STREQ(info.modelName, ProcessorModelName(info.vendor, info.family, info.model));
    EXPECT_TRUE(HasMMX());
    EXPECT_TRUE(HasSSE());
    EXPECT_TRUE(HasSSE2());
    // The structure is optional: with null the call still returns the feature bits.
    EXPECT_EQ(IdentifyProcessor(nullptr), features);
#else
    CProcessorInfo info{};
    EXPECT_EQ(IdentifyProcessor(&info), 0);
    EXPECT_FALSE(HasSSE());
#endif
}

TEST(ProcessorInfo, ModelNames)
{
    struct Case {
        const char* vendor;
        int32_t family, model;
        const char* name;
    };
    // Vendor, family and model together select the name. A model without an entry gives "Unknown"
    // even in a known family, as AMD family 5 model 4 does, and so does an unknown vendor; the
    // result is a string in each case.
    const Case cases[] = {
        {"AuthenticAMD", 4, 9, "AMD Am486"},
        {"AuthenticAMD", 5, 3, "AMD K5"},
        {"AuthenticAMD", 5, 4, "Unknown"},
        {"AuthenticAMD", 5, 8, "AMD K6-2"},
        {"AuthenticAMD", 5, 15, "AMD K6-3"},
        {"AuthenticAMD", 6, 2, "AMD ATHLON"},
        {"GenuineIntel", 4, 6, "Unknown"},
        {"GenuineIntel", 4, 8, "INTEL 486DX4"},
        {"GenuineIntel", 6, 5, "INTEL Pentium-II"},
        {"GenuineIntel", 6, 10, "INTEL Pentium-III"},
        {"GenuineIntel", 6, 9, "Unknown"},
        {"GenuineIntel", 15, 0, "INTEL Pentium-4"},
        {"CyrixInstead", 9, 9, "Cyrix"},
        {"CentaurHauls", 6, 0, "Centaur"},
        {"AuthenticAMD", 143, 1, "Unknown"},
        {"SomethingNew", 6, 1, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ProcessorModelName(c.vendor, c.family, c.model), c.name) << c.vendor << " " << c.family;
}

// The triangle (-1, -1, 0), (1, -1, 0), (0, 1, 0): its normal is (0, 0, 4).
struct RayCase {
    const char* what;
    // The front face is hit when the direction runs against the normal. From z = 5 along (0, 0,
    // -2) the dot product with (0, 0, 4) is -8, so that case is a front hit; from z = -5 upwards
    // it is a back hit.
    bool acceptFacing, acceptBackfacing;
    CVector3 origin, direction;
    // The hit point is checked just for cases that expect true.
    bool result;
    float t;  // NaN: not written
};

TEST(RayTriangle, Cases)
{
    const float unwritten = std::nanf("");
    const CVector3 a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);
    // t counts lengths of the direction vector, so 5 units at (0, 0, -2) give 2.5. It is written
    // once the plane has been met, even when the result is false: -5 for a plane behind the
    // origin, 5 for a point outside the triangle. A refused face or a parallel ray off the plane
    // leaves it alone.
    const RayCase cases[] = {
        {"back face refused", true, false, CVector3(0, 0, -5), CVector3(0, 0, 1), false, unwritten},
        {"back face accepted", false, true, CVector3(0, 0, -5), CVector3(0, 0, 1), true, 5},
        {"plane behind the origin", true, true, CVector3(0, 0, -5), CVector3(0, 0, -1), false, -5},
        {"front face", true, false, CVector3(0, 0, 5), CVector3(0, 0, -2), true, 2.5f},
        {"front face refused", false, true, CVector3(0, 0, 5), CVector3(0, 0, -1), false, unwritten},
        {"outside the triangle", true, true, CVector3(2, 0, -5), CVector3(0, 0, 1), false, 5},
        {"through a corner", true, true, CVector3(1, -1, -5), CVector3(0, 0, 1), true, 5},
        {"slanted", true, true, CVector3(-1, 0, -1), CVector3(1, 0, 1), true, 1},
        {"parallel off the plane", true, true, CVector3(0, 0, 1), CVector3(1, 0, 0), false, unwritten},
        {"in the plane from inside", true, true, CVector3(0, -0.5f, 0), CVector3(1, 0, 0), true, 0},
        {"in the plane from outside", true, true, CVector3(-5, -0.5f, 0), CVector3(1, 0, 0), false, 0},
    };
    for (const RayCase& rc : cases) {
        SCOPED_TRACE(rc.what);
        CVector3 hit(7, 8, 9);
        // NaN marks t as untouched. It compares unequal even to itself, which is why isnan is used
        // below.
        float t = unwritten;
        EXPECT_EQ(IntersectRayTriangle(rc.acceptFacing, rc.acceptBackfacing, rc.origin, rc.direction, a, b, c, hit, t),
                  rc.result);
        if (std::isnan(rc.t))
            EXPECT_TRUE(std::isnan(t));
        else
            EXPECT_FLOAT_EQ(t, rc.t);
        if (rc.result) {
            CVector3 expected = rc.origin + rc.direction * rc.t;
            EXPECT_EQ(hit, expected);
        }
    }
    CVector3 hit;
    float t = 0;
    EXPECT_TRUE(
        g_MatrixRoutines.IntersectRayTriangle(false, true, CVector3(0, 0, -5), CVector3(0, 0, 1), a, b, c, hit, t));
    EXPECT_EQ(hit, CVector3(0, 0, 0));
    EXPECT_EQ(t, 5.0f);
}

TEST(RayTriangle, EdgesCountWithATolerance)
{
    // With A at the origin and edges along X and Y, the parametric
    // coordinates are the hit's x and y.
    const CVector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        float x, y;
        bool hit;
    };
    // The tolerance lies between 0.00005 and 0.0002. It applies to x, to y and to their sum:
    // 0.50004 + 0.5 = 1.00004 still hits, and 1.0002 misses.
    const Case cases[] = {
        {-0.00005f, 0.5f, true}, {-0.0002f, 0.5f, false}, {0.5f, -0.00005f, true},
        {0.5f, -0.0002f, false}, {0.50004f, 0.5f, true},  {0.5002f, 0.5f, false},
    };
    for (const Case& cs : cases) {
        CVector3 hit;
        float t;
        EXPECT_EQ(IntersectRayTriangle(true, true, CVector3(cs.x, cs.y, -1), CVector3(0, 0, 1), a, b, c, hit, t),
                  cs.hit)
            << cs.x << " " << cs.y;
    }
    CVector3 hit;
    float t;
    const CVector3 p(0.2f, 0.2f, 0);
    // Two equal corners give a triangle without area and a zero normal, and the result must be
    // false.
    EXPECT_FALSE(IntersectRayTriangle(true, true, CVector3(0, 0, -1), CVector3(0, 0, 1), p, p, c, hit, t))
        << "degenerate";
}

}  // namespace

namespace {

TEST(IntersectRayBox, MeetsTheBoxAheadWithinTheLimit)
{
    const CBoundingBox box(CVector3(-1, -1, -1), CVector3(1, 1, 1));
    struct Case {
        const char* what;
        CVector3 origin, direction;
        // Compared with the squared entry distance. From z = -10 the box begins 9 away, so 80
        // refuses the hit and 82 accepts it, with 81 between them.
        float limit;
        // When false the limit is ignored, which is why the first case hits with a limit of 1.
        bool check;
        bool hit;
    };
    const Case cases[] = {
        {"ahead", {0, 0, -10}, {0, 0, 1}, 1.0f, false, true},
        {"behind", {0, 0, 10}, {0, 0, 1}, 1e30f, false, false},
        {"beside", {5, 0, -10}, {0, 0, 1}, 1e30f, false, false},
        {"parallel outside", {0, 5, -10}, {1, 0, 0}, 1e30f, false, false},
        {"from inside", {0, 0, 0}, {0, 1, 0}, 0.5f, true, true},
        {"entry beyond the limit", {0, 0, -10}, {0, 0, 1}, 80.0f, true, false},
        {"entry within the limit", {0, 0, -10}, {0, 0, 1}, 82.0f, true, true},
        {"diagonal", {-5, -5, -5}, {0.57735f, 0.57735f, 0.57735f}, 1e30f, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectRayBox(c.origin, c.direction, c.limit, box, c.check), c.hit) << c.what;

    // An empty box is never hit by this ray, although the same ray passes through the origin; a
    // box with a NaN corner must also miss instead of slipping through the comparisons.
    EXPECT_FALSE(IntersectRayBox(CVector3(0, 0, -10), CVector3(0, 0, 1), 1e30f, CBoundingBox(), false));
    const CBoundingBox broken(CVector3(NAN, 0, 0), CVector3(1, 1, 1));
    EXPECT_FALSE(IntersectRayBox(CVector3(0, 0, -10), CVector3(0, 0, 1), 1e30f, broken, false));
}

}  // namespace

/*
 * Supplies the matrix product in several interchangeable forms, the ray tests against triangles
 * and boxes, and the transformation of a box by a matrix. During static initialisation the
 * processor's feature bits pick one product form, which replaces the loop form in
 * g_MatrixRoutines; the other two entries of the table stay as they are. The routines keep no
 * state of their own, working only on their arguments. The ray tests compute in double from float
 * inputs and leave as soon as a miss is certain.
 */
#include "foundation/math/MatrixRoutines.h"

#include <cfloat>
#include <utility>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"
#include "foundation/math/ProcessorInfo.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------
// Products. Each element is (t0 + t1) + (t2 + t3) with tk = a(r, k) b(k, c):
// the products are exact in double, and the one fixed order of the sums makes
// every form agree to the bit.

void MultiplyMatrixLoop(const float* a, const float* b, float* out)
{
    // Pairing the terms differently can change the result: for products 2^60, 1, -2^60 and 0 this
    // order gives 0, since the 1 is lost in the first sum, while adding the first and third first
    // would give 1.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double t[4];
            for (int k = 0; k < 4; ++k)
                t[k] = static_cast<double>(a[r * 4 + k]) * b[k * 4 + c];
            out[r * 4 + c] = static_cast<float>((t[0] + t[1]) + (t[2] + t[3]));
        }
    }
}

// Uses a, b and out of the function it is expanded in. The arguments are not parenthesized, so
// pass plain numbers and no expressions.
#define ZM_ELEMENT(r, c)                                                                                \
    out[r * 4 + c] = static_cast<float>(                                                                \
        (static_cast<double>(a[r * 4 + 0]) * b[0 + c] + static_cast<double>(a[r * 4 + 1]) * b[4 + c]) + \
        (static_cast<double>(a[r * 4 + 2]) * b[8 + c] + static_cast<double>(a[r * 4 + 3]) * b[12 + c]))
// The last element has no semicolon; the line that uses the macro supplies it.
#define ZM_ROW(r)     \
    ZM_ELEMENT(r, 0); \
    ZM_ELEMENT(r, 1); \
    ZM_ELEMENT(r, 2); \
    ZM_ELEMENT(r, 3)

void MultiplyMatrixUnrolled(const float* a, const float* b, float* out)
{
    ZM_ROW(0);
    ZM_ROW(1);
    ZM_ROW(2);
    ZM_ROW(3);
}

#undef ZM_ROW
#undef ZM_ELEMENT

#if defined(__x86_64__)
// Reads all of b first, and each row of a before storing the same row of out. Overlapping
// arguments would therefore pass unnoticed here yet break the loop and unrolled forms.
void MultiplyMatrixSSE2(const float* a, const float* b, float* out)
{
    // Rows of b widened to double, columns 0-1 and 2-3.
    __m128d lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        __m128 row = _mm_loadu_ps(b + k * 4);
        lo[k] = _mm_cvtps_pd(row);
        // The conversion widens only the two low floats, so the high pair is moved down first.
        hi[k] = _mm_cvtps_pd(_mm_movehl_ps(row, row));
    }
    for (int r = 0; r < 4; ++r) {
        __m128d a0 = _mm_set1_pd(a[r * 4 + 0]);
        __m128d a1 = _mm_set1_pd(a[r * 4 + 1]);
        __m128d a2 = _mm_set1_pd(a[r * 4 + 2]);
        __m128d a3 = _mm_set1_pd(a[r * 4 + 3]);
        __m128d sumLo = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, lo[0]), _mm_mul_pd(a1, lo[1])),
                                   _mm_add_pd(_mm_mul_pd(a2, lo[2]), _mm_mul_pd(a3, lo[3])));
        __m128d sumHi = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, hi[0]), _mm_mul_pd(a1, hi[1])),
                                   _mm_add_pd(_mm_mul_pd(a2, hi[2]), _mm_mul_pd(a3, hi[3])));
        // Each conversion back leaves two floats in the low half, and the two halves are joined
        // into one row. The unaligned store, like the load above, asks no alignment of the caller.
        _mm_storeu_ps(out + r * 4, _mm_movelh_ps(_mm_cvtpd_ps(sumLo), _mm_cvtpd_ps(sumHi)));
    }
}
#endif

// The strongest set is tested first, as a processor with SSE2 normally reports SSE too: both bits
// give the SSE2 form, no bits the unrolled one.
MatrixMultiplyRoutine ChooseMultiplyRoutine(int32_t processorFeatures)
{
#if defined(__x86_64__)
    if (processorFeatures & kProcessorSSE2)
        return MultiplyMatrixSSE2;
#endif
    if (processorFeatures & kProcessorSSE)
        return MultiplyMatrixLoop;
    return MultiplyMatrixUnrolled;
}

// The span refers to a static array, so it stays valid after the call.
std::span<const CNamedMultiplyRoutine> GetMultiplyRoutines()
{
    static const CNamedMultiplyRoutine kAll[] = {
        {"loop", MultiplyMatrixLoop},
        {"unrolled", MultiplyMatrixUnrolled},
#if defined(__x86_64__)
        {"sse2", MultiplyMatrixSSE2},
#endif
    };
    return kAll;
}

// ---------------------------------------------------------------------------
// Ray / triangle

namespace {

constexpr double kFacingEpsilon = static_cast<double>(0.000001f);
constexpr double kEdgeTolerance = static_cast<double>(0.0001f);

double Dot(const float* u, const float* v)
{
    return static_cast<double>(u[0]) * v[0] + static_cast<double>(u[1]) * v[1] + static_cast<double>(u[2]) * v[2];
}

}  // namespace

bool IntersectRayTriangle(bool acceptFacing, bool acceptBackfacing, const CVector3& origin, const CVector3& direction,
                          const CVector3& a, const CVector3& b, const CVector3& c, CVector3& hit, float& t)
{
    // Take a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) and a ray from (0.25, 0.25, 2) along (0, 0,
    // -1). The normal is (0, 0, 1), den is -1 and num is -2, so t = 2 and the point is (0.25,
    // 0.25, 0).
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const float n[3] = {
        static_cast<float>(static_cast<double>(e1[1]) * e2[2] - static_cast<double>(e2[1]) * e1[2]),
        static_cast<float>(static_cast<double>(e2[0]) * e1[2] - static_cast<double>(e1[0]) * e2[2]),
        static_cast<float>(static_cast<double>(e2[1]) * e1[0] - static_cast<double>(e1[1]) * e2[0]),
    };
    const float d[3] = {direction.x, direction.y, direction.z};
    const double den = Dot(n, d);
    // A negative den means the ray runs against the normal. Values within the epsilon pass both
    // filters, whatever the flags, and go on to the parallel case.
    if (!acceptFacing && den < -kFacingEpsilon)
        return false;
    if (!acceptBackfacing && den > kFacingEpsilon)
        return false;
    // Corners on one line or coinciding have no plane to hit.
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)
        return false;

    const float toOrigin[3] = {origin.x - a.x, origin.y - a.y, origin.z - a.z};
    const double num = -Dot(n, toOrigin);
    if (den > kFacingEpsilon || den < -kFacingEpsilon) {
        t = static_cast<float>(num / den);
    } else {
        // Parallel to the plane: no hit unless the ray lies in it, and then
        // the only well-defined point is the origin itself.
        if (num != 0.0)
            return false;
        t = 0.0f;
    }
    // Lets a start lying on the surface count despite rounding. t is in multiples of the
    // direction's length, and so is this margin.
    if (t < -0.0001f)
        return false;

    const float p[3] = {
        static_cast<float>(origin.x + static_cast<double>(t) * d[0]),
        static_cast<float>(origin.y + static_cast<double>(t) * d[1]),
        static_cast<float>(origin.z + static_cast<double>(t) * d[2]),
    };
    hit.x = p[0], hit.y = p[1], hit.z = p[2];

    // Solves w = s * e1 + q * e2 for the point's coordinates in the triangle. In the example above
    // uu = vv = 1, uv = 0 and det = -1, which gives s = q = 0.25.
    const float w[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
    const double uu = Dot(e1, e1), uv = Dot(e1, e2), vv = Dot(e2, e2);
    const double wu = Dot(w, e1), wv = Dot(w, e2);
    const double det = uv * uv - uu * vv;
    if (det == 0.0)
        return false;  // too small to tell its sides apart
    const double inverse = static_cast<float>(1.0 / det);
    const double s = (uv * wv - vv * wu) * inverse;
    const double q = (uv * wu - uu * wv) * inverse;
    // s + q <= 1 is the edge from b to c; the other two edges are s = 0 and q = 0.
    return s >= -kEdgeTolerance && s <= 1.0 + kEdgeTolerance && q >= -kEdgeTolerance && s + q <= 1.0 + kEdgeTolerance;
}

// ---------------------------------------------------------------------------
// Ray / box

bool IntersectRayBox(const CVector3& origin, const CVector3& direction, float maxDistanceSquared,
                     const CBoundingBox& box, bool checkDistance)
{
    if (box.IsEmpty())
        return false;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {box.GetMin().x, box.GetMin().y, box.GetMin().z};
    const float hi[3] = {box.GetMax().x, box.GetMax().y, box.GetMax().z};
    // The ray is clipped against one pair of planes after another, and enter..leave is what
    // remains. Starting at 0 leaves out everything behind the origin: a box there gives a negative
    // leave and fails.
    double enter = 0.0;
    double leave = DBL_MAX;
    for (int axis = 0; axis < 3; ++axis) {
        // Written so that NaN anywhere fails the test.
        if (!(lo[axis] <= hi[axis]))
            return false;
        // A ray parallel to this pair of planes never crosses them, so it either stays between
        // them or misses. This also avoids dividing by zero.
        if (d[axis] == 0.0f) {
            if (!(o[axis] >= lo[axis] && o[axis] <= hi[axis]))
                return false;
            continue;
        }
        const double inverse = 1.0 / d[axis];
        double t0 = (static_cast<double>(lo[axis]) - o[axis]) * inverse;
        double t1 = (static_cast<double>(hi[axis]) - o[axis]) * inverse;
        // With a negative direction the upper plane is reached first.
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter)
            enter = t0;
        if (t1 < leave)
            leave = t1;
        if (!(enter <= leave))
            return false;
    }
    if (!checkDistance)
        return true;
    double lengthSquared = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        lengthSquared += static_cast<double>(d[axis]) * d[axis];
    // enter counts direction lengths, hence the factor: direction (2, 0, 0) and a box from x = 4
    // give enter = 2 and a squared distance of 4 * 4 = 16. The limit itself is already too far.
    return enter * enter * lengthSquared < maxDistanceSquared;
}

// ---------------------------------------------------------------------------
// Box transform

void TransformBox(CVector3& min, CVector3& max, const CMatrix44& matrix)
{
    // Column 3 of the matrix is not read, so there is no division by w and a projection is not
    // handled. A box of -1..1 turned 45 degrees about Z grows to about -1.414..1.414 in x and y.
    const float* m = matrix.GetData();
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};
    float newMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float newMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The bits of i choose the corner: i = 5 takes the high x, the low y and the high z.
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1) ? hi[0] : lo[0];
        const double y = (i & 2) ? hi[1] : lo[1];
        const double z = (i & 4) ? hi[2] : lo[2];
        for (int c = 0; c < 3; ++c) {
            const float v = static_cast<float>(x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c]);
            if (newMin[c] > v)
                newMin[c] = v;
            if (newMax[c] < v)
                newMax[c] = v;
        }
    }
    min.x = newMin[0], min.y = newMin[1], min.z = newMin[2];
    max.x = newMax[0], max.y = newMax[1], max.z = newMax[2];
}

// ---------------------------------------------------------------------------
// The table

constinit CMatrixRoutines g_MatrixRoutines = {MultiplyMatrixLoop, IntersectRayTriangle, TransformBox};

namespace {

int32_t PresentFeatures()
{
    CProcessorInfo info{};
    IdentifyProcessor(&info);
    // A set counts only if all three masks have its bit. Where identification leaves the record
    // alone, the zeroed info gives 0 and thus the unrolled form.
    return info.feature & info.osSupport & info.checks;
}

// Chosen once during static initialisation, before any thread starts.
const bool g_RoutinesChosen = [] {
    // The table is constant-initialised, so products made by static initialisers that run earlier
    // already find a usable routine.
    g_MatrixRoutines.Multiply = ChooseMultiplyRoutine(PresentFeatures());
    return true;
}();

}  // namespace

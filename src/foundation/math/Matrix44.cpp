/*
 * Builds, combines, compares and inverts 4x4 transforms held as sixteen floats, row after row. The
 * Make and Set functions write elements directly, while Translate, Scale and Rotate build a
 * temporary matrix and multiply by it through the routine table g_MatrixRoutines. Determinants and
 * inverses are worked out in double and rounded to float when stored or returned. Inverting a
 * singular matrix or projecting an empty volume leaves the matrix as it was, without an error; an
 * index out of range in the checked element access does raise one.
 */
#include "foundation/math/Matrix44.h"

#include <cmath>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "foundation/math/MatrixRoutines.h"

namespace {

// Element (r, c) lies at index r * 4 + c, so the ones of the diagonal are at 0, 5, 10 and 15.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

CMatrix44::CMatrix44()
{
    SetIdentity();
}

CMatrix44::CMatrix44(const CMatrix44& other)
{
    CopyElements(other);
}

CMatrix44::CMatrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                     float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    : m_Element{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
{
}

CMatrix44& CMatrix44::operator=(const CMatrix44& other)
{
    if (this != &other)
        CopyElements(other);
    return *this;
}

// Copies the element array and not the whole object: the virtual destructor gives the class a
// hidden pointer that a raw copy must not touch. memmove also lets other be this matrix.
void CMatrix44::CopyElements(const CMatrix44& other)
{
    std::memmove(m_Element, other.m_Element, sizeof m_Element);
}

void CMatrix44::SetIdentity()
{
    std::memcpy(m_Element, kIdentity, sizeof m_Element);
}

void CMatrix44::Zero()
{
    std::memset(m_Element, 0, sizeof m_Element);
}

// The matrix is built on the first call, so other static initialisers can use it whatever order
// they run in.
const CMatrix44& CMatrix44::Identity()
{
    static const CMatrix44 identity;
    return identity;
}

// Compares as floats, not as bytes: 0 equals -0, and a matrix holding a NaN is not even equal to
// itself.
bool CMatrix44::operator==(const CMatrix44& other) const
{
    for (int i = 0; i < 16; ++i)
        if (m_Element[i] != other.m_Element[i])
            return false;
    return true;
}

CMatrix44 CMatrix44::operator+(const CMatrix44& other) const
{
    CMatrix44 result(*this);
    return result += other;
}

CMatrix44 CMatrix44::operator-(const CMatrix44& other) const
{
    CMatrix44 result(*this);
    return result -= other;
}

CMatrix44& CMatrix44::operator+=(const CMatrix44& other)
{
    for (int i = 0; i < 16; ++i)
        m_Element[i] += other.m_Element[i];
    return *this;
}

CMatrix44& CMatrix44::operator-=(const CMatrix44& other)
{
    for (int i = 0; i < 16; ++i)
        m_Element[i] -= other.m_Element[i];
    return *this;
}

// The product goes into a fresh matrix, which meets the routine's rule that its output overlaps
// neither input, even for m * m.
CMatrix44 CMatrix44::operator*(const CMatrix44& other) const
{
    CMatrix44 result;
    g_MatrixRoutines.Multiply(m_Element, other.m_Element, result.m_Element);
    return result;
}

CMatrix44& CMatrix44::operator*=(const CMatrix44& other)
{
    // The routine still reads its inputs while it writes, so the product is collected here first.
    // This also makes m *= m work.
    float product[16];
    g_MatrixRoutines.Multiply(m_Element, other.m_Element, product);
    std::memcpy(m_Element, product, sizeof m_Element);
    return *this;
}

float CMatrix44::GetElement(const int32_t& row, const int32_t& column) const
{
    // Without the check a bad column would silently reach another row: (0, 5) is index 5, which is
    // element (1, 1).
    ZV_CHECK(IsMatrixIndex(row, column), kErrorGeneric);
    return At(row, column);
}

// The pointer leads into this matrix, so writes through it change the matrix and it is good only
// as long as the matrix lives.
float* CMatrix44::GetElementAddress(const int32_t& row, const int32_t& column)
{
    ZV_CHECK(IsMatrixIndex(row, column), kErrorGeneric);
    return &At(row, column);
}

CMatrix44 CMatrix44::MakeTranslation(const CVector3& v)
{
    CMatrix44 result;
    result.SetRow3(v);
    return result;
}

// Drops any rotation or scale the matrix held; Translate is the one that keeps them and adds a
// step.
void CMatrix44::SetTranslation(const CVector3& v)
{
    SetIdentity();
    SetRow3(v);
}

CMatrix44 CMatrix44::MakeScale(const CVector3& v)
{
    CMatrix44 result;
    result.SetScale(v);
    return result;
}

void CMatrix44::SetScale(const CVector3& v)
{
    SetIdentity();
    At(0, 0) = v.x, At(1, 1) = v.y, At(2, 2) = v.z;
}

CMatrix44 CMatrix44::MakeRotation(const CVector3& radians)
{
    CMatrix44 result;
    result.SetRotation(radians);
    return result;
}

// For Z = 90 degrees alone, row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0), so the X axis turns onto
// Y. Since column 3 of rows 0-2 is left alone, the result is affine only if those elements were
// already 0.
void CMatrix44::SetRotation(const CVector3& radians)
{
    // Rz x Rx x Ry: about Z first, then X, then Y.
    const double sx = std::sin(radians.x), cx = std::cos(radians.x);
    const double sy = std::sin(radians.y), cy = std::cos(radians.y);
    const double sz = std::sin(radians.z), cz = std::cos(radians.z);
    const double r[3][3] = {
        {cz * cy + sx * sy * sz, sz * cx, sx * sz * cy - sy * cz},
        {sx * sy * cz - sz * cy, cz * cx, sy * sz + sx * cz * cy},
        {sy * cx, -sx, cy * cx},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            At(i, j) = static_cast<float>(r[i][j]);
    At(3, 0) = 0, At(3, 1) = 0, At(3, 2) = 0, At(3, 3) = 1;
}

// On an affine matrix this just adds v to row 3, unaffected by the rotation: (1, 2, 3) moved by
// (10, 0, 0) gives (11, 2, 3).
void CMatrix44::Translate(const CVector3& v)
{
    *this *= MakeTranslation(v);
}

void CMatrix44::TranslateXYZ(float x, float y, float z)
{
    Translate(CVector3(x, y, z));
}

// The translation is scaled too, since this step applies last: row 3 of (1, 2, 3) scaled by 2
// becomes (2, 4, 6). Rotate turns row 3 about the origin in the same way.
void CMatrix44::Scale(const CVector3& v)
{
    *this *= MakeScale(v);
}

void CMatrix44::Rotate(const CVector3& radians)
{
    *this *= MakeRotation(radians);
}

void CMatrix44::Transpose()
{
    // The inner loop starts right of the diagonal so that each pair is swapped once; a full range
    // would swap everything back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            float t = At(r, c);
            At(r, c) = At(c, r);
            At(c, r) = t;
        }
}

// The comparison is exact, so a column 3 that is off by mere rounding counts as not affine and
// makes Invert refuse.
bool CMatrix44::IsAffine() const
{
    return At(0, 3) == 0 && At(1, 3) == 0 && At(2, 3) == 0 && At(3, 3) == 1;
}

float CMatrix44::InvertAffine()
{
    auto m = [this](int r, int c) { return static_cast<double>(At(r, c)); };
    const double products[6] = {
        m(0, 0) * m(1, 1) * m(2, 2),  m(0, 1) * m(1, 2) * m(2, 0),  m(0, 2) * m(1, 0) * m(2, 1),
        -m(0, 2) * m(1, 1) * m(2, 0), -m(0, 1) * m(1, 0) * m(2, 2), -m(0, 0) * m(1, 2) * m(2, 1),
    };
    // Positive and negative terms are summed apart, so positive - negative is the total of their
    // magnitudes. The test below compares the determinant with that total and not with a fixed
    // limit, which lets a uniformly tiny but regular matrix still be inverted.
    double positive = 0, negative = 0;
    for (double p : products)
        (p >= 0 ? positive : negative) += p;
    const float det = static_cast<float>(positive + negative);
    // Singular, or so nearly that the terms cancel to rounding noise.
    if (det == 0.0f || std::fabs(det / (positive - negative)) < static_cast<double>(1e-7f))
        return det;

    // The inverse is the transposed cofactor matrix over the determinant. A scale of 2 has
    // determinant 8, so i[0][0] = (2 * 2 - 0) / 8 = 0.5.
    const double inv = 1.0 / det;
    float i[3][3];
    i[0][0] = static_cast<float>((m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) * inv);
    i[1][0] = static_cast<float>(-(m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) * inv);
    i[2][0] = static_cast<float>((m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) * inv);
    i[0][1] = static_cast<float>(-(m(0, 1) * m(2, 2) - m(0, 2) * m(2, 1)) * inv);
    i[1][1] = static_cast<float>((m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * inv);
    i[2][1] = static_cast<float>(-(m(0, 0) * m(2, 1) - m(0, 1) * m(2, 0)) * inv);
    i[0][2] = static_cast<float>((m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * inv);
    i[1][2] = static_cast<float>(-(m(0, 0) * m(1, 2) - m(0, 2) * m(1, 0)) * inv);
    i[2][2] = static_cast<float>((m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * inv);
    // The new translation is the old one, negated and taken through the inverted 3x3 part: with
    // scale 2 and translation (4, 0, 0) it is (-2, 0, 0).
    float row3[3];
    for (int c = 0; c < 3; ++c)
        row3[c] = static_cast<float>(-(m(3, 0) * i[0][c] + m(3, 1) * i[1][c] + m(3, 2) * i[2][c]));

    // Writing starts only here, because m reads the live elements and both steps above need the
    // old values.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            At(r, c) = i[r][c];
        At(r, 3) = 0;
    }
    At(3, 0) = row3[0], At(3, 1) = row3[1], At(3, 2) = row3[2], At(3, 3) = 1;
    return det;
}

// A result of 0 covers both a matrix that is not affine and one that is exactly singular. A nearly
// singular one returns its small determinant although it was not inverted.
float CMatrix44::Invert()
{
    return IsAffine() ? InvertAffine() : 0.0f;
}

void CMatrix44::SetProjection(const bool& orthographic, const float& zNear, const float& zFar, const float& left,
                              const float& bottom, const float& right, const float& top)
{
    const float w = right - left, h = top - bottom, d = zFar - zNear;
    // Written with negations so that a NaN bound is refused as well.
    if (!(w > 0) || !(h > 0) || !(d > 0))
        return;
    const double invW = 1.0 / w;
    const double invH = static_cast<float>(1.0 / h);
    const double invD = static_cast<float>(1.0 / d);
    const double sumX = static_cast<double>(left) + right, sumY = static_cast<double>(bottom) + top;
    SetIdentity();
    if (orthographic) {
        At(0, 0) = static_cast<float>(2 * invW);
        At(1, 1) = static_cast<float>(2 * invH);
        At(2, 2) = static_cast<float>(invD);
        At(3, 0) = static_cast<float>(-sumX * invW);
        At(3, 1) = static_cast<float>(-sumY * invH);
        // Equals -zNear / d, so depth zNear maps to 0 and zFar to 1. For 1 and 11 the scale is 0.1
        // and the offset -0.1.
        At(3, 2) = static_cast<float>(1 - zFar * invD);
        At(3, 3) = 1;
    } else {
        At(0, 0) = static_cast<float>(2 * zNear * invW);
        At(1, 1) = static_cast<float>(2 * zNear * invH);
        At(2, 0) = static_cast<float>(-sumX * invW);
        At(2, 1) = static_cast<float>(-sumY * invH);
        At(2, 2) = static_cast<float>(zFar * invD);
        // Copies the point's z into w, and the later division by w gives the perspective. With
        // depths 1 and 11, z = 11 yields (1.1 * 11 - 1.1) / 11 = 1.
        At(2, 3) = 1;
        At(3, 2) = static_cast<float>(-static_cast<double>(zNear) * zFar * invD);
        At(3, 3) = 0;
    }
}

void CMatrix44::Orthonormalize(const CMatrix44& source, bool negateZ)
{
    // Both source rows are copied before any row is written, which is what allows the source to be
    // this matrix.
    CVector3 zAxis = source.Row(2);
    if (negateZ)
        zAxis *= -1.0f;
    CVector3 yAxis = source.Row(1);
    CVector3 xAxis = yAxis.Cross(zAxis);
    SetRowXYZ(0, xAxis.Normalize());
    SetRowXYZ(1, yAxis.Normalize());
    SetRowXYZ(2, zAxis.Normalize());
}

// Only the three axes are rewritten; the position in row 3 and column 3 stay. With up (0, 1, 0)
// and D (0, 0, 1) the side is (1, 0, 0).
void CMatrix44::AlignToTarget(const CMatrix44& target, bool keepDirection)
{
    // D points from the target to this matrix's position, U is the target's
    // up row and S the side: the rows become (S, U, D).
    CVector3 dir = GetTranslation() - target.GetTranslation();
    dir.Normalize();
    CVector3 up = target.Row(1);
    CVector3 side = up.Cross(dir);
    if (keepDirection) {
        // D is kept exactly and the up row tilts to be perpendicular to it.
        up = dir.Cross(side);
        side.Normalize();
        up.Normalize();
    } else {
        // Here the target's up is kept and D is bent to be perpendicular to it.
        dir = side.Cross(up);
        side.Normalize();
        up.Normalize();
        dir.Normalize();
    }
    SetRowXYZ(0, side);
    SetRowXYZ(1, up);
    SetRowXYZ(2, dir);
}

// Expands along row 0 with alternating signs; minor k leaves out row 0 and column k.
float CMatrix44::Determinant() const
{
    const float* m = m_Element;
    const float minor0 = Determinant3x3(m[5], m[6], m[7], m[9], m[10], m[11], m[13], m[14], m[15]);
    const float minor1 = Determinant3x3(m[4], m[6], m[7], m[8], m[10], m[11], m[12], m[14], m[15]);
    const float minor2 = Determinant3x3(m[4], m[5], m[7], m[8], m[9], m[11], m[12], m[13], m[15]);
    const float minor3 = Determinant3x3(m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]);
    return static_cast<float>(static_cast<double>(m[0]) * minor0 - static_cast<double>(m[1]) * minor1 +
                              static_cast<double>(m[2]) * minor2 - static_cast<double>(m[3]) * minor3);
}

// The product of two floats is exact in double, so nothing is rounded before the subtraction.
float Determinant2x2(const float& a, const float& b, const float& c, const float& d)
{
    return static_cast<float>(static_cast<double>(a) * d - static_cast<double>(b) * c);
}

float Determinant3x3(const float& m00, const float& m01, const float& m02, const float& m10, const float& m11,
                     const float& m12, const float& m20, const float& m21, const float& m22)
{
    const double d0 = static_cast<double>(m11) * m22 - static_cast<double>(m12) * m21;
    const double d1 = static_cast<double>(m10) * m22 - static_cast<double>(m12) * m20;
    const double d2 = static_cast<double>(m10) * m21 - static_cast<double>(m11) * m20;
    return static_cast<float>(m00 * d0 - m01 * d1 + m02 * d2);
}

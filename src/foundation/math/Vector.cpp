/*
 * Does the arithmetic and text conversion for two- and three-component vectors and for rotations.
 * A rotation reuses the vector's x, y and z to hold radians, so plain vector arithmetic on it
 * works in radians, while its text form and its conversion to a vector go through degrees. The
 * text readers return the count that ScanNarrowForm reports. Vectors are scanned straight into
 * their components, but a rotation is scanned into temporaries and converted afterwards.
 */
#include <cmath>

#include "foundation/math/Matrix44.h"
#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"
#include "foundation/text/ValueText.h"

// ---------------------------------------------------------------------------
// CVector2

CString CVector2::ToString() const
{
    return CString::Formatted(u"%.6f %.6f", x, y);
}

int32_t CVector2::FromString(const CString& text)
{
    return ScanNarrowForm(text, u"%f %f", &x, &y);
}

// ---------------------------------------------------------------------------
// CVector3

CVector3::CVector3(const CRotation& rotation)
{
    // This is the rotation's own Get, which converts to degrees: an X angle of about 1.5708
    // radians arrives as about 90.
    rotation.Get(x, y, z);
}

CVector3& CVector3::operator+=(const CVector3& o)
{
    x += o.x, y += o.y, z += o.z;
    return *this;
}

CVector3& CVector3::operator-=(const CVector3& o)
{
    x -= o.x, y -= o.y, z -= o.z;
    return *this;
}

CVector3& CVector3::operator*=(float s)
{
    x *= s, y *= s, z *= s;
    return *this;
}

CVector3& CVector3::operator/=(float s)
{
    // With a zero divisor the reciprocal is infinite, so nonzero components become infinite and
    // zero components become NaN.
    return *this *= 1.0f / s;
}

float CVector3::operator[](int32_t index) const
{
    switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            return 12345.0f;
    }
}

float CVector3::Dot(const CVector3& o) const
{
    return x * o.x + y * o.y + z * o.z;
}

CVector3 CVector3::Cross(const CVector3& o) const
{
    // The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapping
    // them gives (0,0,-1).
    return CVector3(y * o.z - o.y * z, o.x * z - x * o.z, o.y * x - y * o.x);
}

float CVector3::LengthSquared() const
{
    return x * x + y * y + z * z;
}

float CVector3::Length() const
{
    return std::sqrt(LengthSquared());
}

float CVector3::DistanceSquared(const CVector3& o) const
{
    float dx = x - o.x, dy = y - o.y, dz = z - o.z;
    return dx * dx + dy * dy + dz * dz;
}

float CVector3::Distance(const CVector3& o) const
{
    return std::sqrt(DistanceSquared(o));
}

CVector3& CVector3::Normalize()
{
    float length = Length();
    // Callers can't assume unit length afterwards: a vector this short, or one whose length is
    // NaN, fails the test and stays as it was.
    if (length > 0.000001f)
        *this *= 1.0f / length;
    return *this;
}

void CVector3::SetMin(const CVector3& o)
{
    // Each component is decided separately, so (1,5,0) with (3,2,4) becomes (1,2,0), which is
    // neither input. A NaN in the argument fails the comparison and is ignored.
    if (o.x < x)
        x = o.x;
    if (o.y < y)
        y = o.y;
    if (o.z < z)
        z = o.z;
}

void CVector3::SetMax(const CVector3& o)
{
    if (o.x > x)
        x = o.x;
    if (o.y > y)
        y = o.y;
    if (o.z > z)
        z = o.z;
}

void CVector3::Lerp(const CVector3& other, float t)
{
    // t is not clamped, so values outside 0 to 1 extrapolate. From 2 towards 10 with t = 0.25 this
    // gives 2 + 2.5 - 0.5 = 4.
    x = x + other.x * t - x * t;
    y = y + other.y * t - y * t;
    z = z + other.z * t - z * t;
}

void CVector3::Transform(const CMatrix44& matrix, bool isPoint)
{
    const float* m = matrix.GetData();
    double w = isPoint ? 1.0 : 0.0;
    // The old components are copied first because x is overwritten before y and z are computed
    // from it. Working in double leaves the rounding to float until each sum is complete.
    double px = x, py = y, pz = z;
    x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8] + w * m[12]);
    y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9] + w * m[13]);
    z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10] + w * m[14]);
}

CString CVector3::ToString() const
{
    return CString::Formatted(u"%.6f %.6f %.6f", x, y, z);
}

int32_t CVector3::FromString(const CString& text)
{
    return ScanNarrowForm(text, u"%f %f %f", &x, &y, &z);
}

// ---------------------------------------------------------------------------
// CRotation

CRotation::CRotation(float xDegrees, float yDegrees, float zDegrees)
{
    SetDegrees(xDegrees, yDegrees, zDegrees);
}

CRotation& CRotation::operator=(const CRotation& other)
{
    if (this != &other)
        x = other.x, y = other.y, z = other.z;
    return *this;
}

CString CRotation::ToString() const
{
    float dx, dy, dz;
    GetDegrees(dx, dy, dz);
    return CString::Formatted(u"%.6f %.6f %.6f", dx, dy, dz);
}

int32_t CRotation::FromString(const CString& text)
{
    float dx, dy, dz;
    // The temporaries start from the current angles, so each holds a defined value even if the
    // scan stops early. For "90 45" the count is 2: x and y are set and z keeps its exact radians.
    GetDegrees(dx, dy, dz);
    int32_t read = ScanNarrowForm(text, u"%f %f %f", &dx, &dy, &dz);
    // Only angles that were read change: degrees -> radians -> degrees would
    // otherwise disturb the others by rounding.
    if (read >= 1)
        SetXDegrees(dx);
    if (read >= 2)
        SetYDegrees(dy);
    if (read >= 3)
        SetZDegrees(dz);
    return read;
}

bool CRotation::IsEqual(const CRotation& other) const
{
    // Exact comparison of the stored radians, without tolerance or wrapping: 0 and 360 degrees are
    // different.
    return x == other.x && y == other.y && z == other.z;
}

bool CRotation::IsEqual(const CVector3& other) const
{
    // The vector's components are taken as radians, unlike those of a vector constructed from a
    // rotation, which are degrees.
    return x == other.x && y == other.y && z == other.z;
}

void CRotation::Get(float& xDegrees, float& yDegrees, float& zDegrees) const
{
    GetDegrees(xDegrees, yDegrees, zDegrees);
}

void CRotation::Set(const float& xDegrees, const float& yDegrees, const float& zDegrees)
{
    SetDegrees(xDegrees, yDegrees, zDegrees);
}

void CRotation::GetDegrees(float& xDegrees, float& yDegrees, float& zDegrees) const
{
    xDegrees = x * kRadiansToDegrees;
    yDegrees = y * kRadiansToDegrees;
    zDegrees = z * kRadiansToDegrees;
}

void CRotation::SetDegrees(const float& xDegrees, const float& yDegrees, const float& zDegrees)
{
    x = xDegrees * kDegreesToRadians;
    y = yDegrees * kDegreesToRadians;
    z = zDegrees * kDegreesToRadians;
}

void CRotation::GetRadians(float& xRadians, float& yRadians, float& zRadians) const
{
    xRadians = x, yRadians = y, zRadians = z;
}

void CRotation::SetRadians(const float& xRadians, const float& yRadians, const float& zRadians)
{
    x = xRadians, y = yRadians, z = zRadians;
}

void CRotation::SetFromDirection(const CVector3& d)
{
    double dx = d.x, dy = d.y, dz = d.z;
    // The negative sign makes an upward direction a negative X angle: (0,1,0) gives about -1.5708.
    // The square root is never negative, so the angle stays within a quarter turn either way. Only
    // ratios matter, so the direction needn't be normalized.
    x = static_cast<float>(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
    // Measured from +Z towards +X, so (1,0,0) gives about 1.5708. For a vertical direction both
    // arguments are zero and atan2 returns a zero or half-turn angle, depending on their signs,
    // rather than failing.
    y = static_cast<float>(std::atan2(dx, dz));
    // A direction doesn't determine the turn about itself, so any earlier Z angle is discarded.
    z = 0.0f;
}

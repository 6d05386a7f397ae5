// The system's single-precision triple: positions, directions, scales, model
// vertices, box corners, attribute and script values.
#pragma once

#include "foundation/errors/ClassInfo.h"
#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"

class CMatrix44;
class CRotation;

// Shared property values hold these one by one on the heap: pool cells.
class CVector3 : public CPooledAllocation<CVector3> {
public:
    CVector3() = default;
    CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    CVector3(const CVector3&) = default;
    // A rotation read as a vector gives its angles in degrees.
    CVector3(const CRotation& rotation);
    // Virtual because a rotation, which derives from this, has its own text
    // form and may be destroyed through a pointer to its vector.
    virtual ~CVector3() = default;

    CVector3& operator=(const CVector3&) = default;
    void SetFrom(const CVector3& other) { x = other.x, y = other.y, z = other.z; }
    void Set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }
    void Get(float& outX, float& outY, float& outZ) const { outX = x, outY = y, outZ = z; }

    bool operator==(const CVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CVector3& o) const { return !(*this == o); }

    CVector3 operator+(const CVector3& o) const { return CVector3(x + o.x, y + o.y, z + o.z); }
    CVector3 operator-(const CVector3& o) const { return CVector3(x - o.x, y - o.y, z - o.z); }
    CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
    // Multiplies by the reciprocal; a zero divisor gives infinities, no test.
    CVector3 operator/(float s) const { return *this * (1.0f / s); }
    CVector3& operator+=(const CVector3& o);
    CVector3& operator-=(const CVector3& o);
    CVector3& operator*=(float s);
    CVector3& operator/=(float s);
    // 0, 1, 2 give x, y, z; any other index gives 12345.0.
    float operator[](int32_t index) const;

    float Dot(const CVector3& o) const;
    CVector3 Cross(const CVector3& o) const;
    float Length() const;
    float LengthSquared() const;
    float Distance(const CVector3& o) const;
    float DistanceSquared(const CVector3& o) const;
    // Leaves vectors of length 0.000001 or less unchanged.
    CVector3& Normalize();
    void SetMin(const CVector3& o);
    void SetMax(const CVector3& o);
    // this := this + other t - this t
    void Lerp(const CVector3& other, float t);
    // Row-vector transform: a point takes the matrix's translation row, a
    // direction does not.
    void Transform(const CMatrix44& matrix, bool isPoint);

    // "%.6f %.6f %.6f"
    virtual CString ToString() const;
    // Reads "%f %f %f" from the 8-bit form of the text straight into x, y, z;
    // returns how many numbers were read (the others keep their values).
    virtual int32_t FromString(const CString& text);

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

private:
    [[no_unique_address]] CInstanceCounter<g_ClassInfo_CVector3, CVector3> m_Instance;
};

// True for 0..3 (the script layer's own index test).
inline bool IsAxisIndex(int32_t index)
{
    return index >= 0 && index <= 3;
}

// Two-component single-precision vector: texture offsets and sizes, 2-vector
// attribute values.
#pragma once

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"

// Shared property values hold these one by one on the heap: pool cells.
class CVector2 : public CPooledAllocation<CVector2> {
public:
    CVector2() = default;
    CVector2(float x_, float y_) : x(x_), y(y_) {}

    void CopyFrom(const CVector2& other) { *this = other; }
    void Get(float& outX, float& outY) const
    {
        outX = x;
        outY = y;
    }

    bool operator==(const CVector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CVector2& o) const { return !(*this == o); }

    CVector2 operator+(const CVector2& o) const { return CVector2(x + o.x, y + o.y); }
    CVector2 operator-(const CVector2& o) const { return CVector2(x - o.x, y - o.y); }
    CVector2 operator*(float s) const { return CVector2(x * s, y * s); }
    // Multiplies by the reciprocal; a zero divisor gives infinities, no test.
    CVector2 operator/(float s) const { return *this * (1.0f / s); }
    // The compound forms hand back a copy of the result.
    CVector2 operator+=(const CVector2& o) { return *this = *this + o; }
    CVector2 operator-=(const CVector2& o) { return *this = *this - o; }
    CVector2 operator*=(float s) { return *this = *this * s; }
    CVector2 operator/=(float s) { return *this = *this / s; }

    // "%.6f %.6f"
    CString ToString() const;
    // Reads "%f %f" from the 8-bit form of the text; returns how many numbers
    // were read (components not read keep their values).
    int32_t FromString(const CString& text);

    float x = 0.0f;
    float y = 0.0f;
};

// Axis-aligned box of nodes and models. The empty box has its corners at the
// opposite extremes of the float range, so the first point added sets both.
#pragma once

#include <cstdint>

#include "foundation/math/Vector3.h"

class CMatrix44;

class CBoundingBox {
public:
    CBoundingBox();
    CBoundingBox(const CBoundingBox& other) = default;
    // The box spanned by two points, in any order.
    CBoundingBox(const CVector3& a, const CVector3& b);
    CBoundingBox& operator=(const CBoundingBox& other) = default;

    void Reset();
    bool IsEmpty() const;
    void AddPoint(const CVector3& point);
    void Union(const CBoundingBox& other);
    const CVector3& GetMin() const { return m_Min; }
    const CVector3& GetMax() const { return m_Max; }
    CVector3& GetMin() { return m_Min; }
    CVector3& GetMax() { return m_Max; }
    // The box around the transformed corners; an empty box stays empty.
    void Transform(const CMatrix44& matrix);
    // Corner i takes x from the maximum when bit 0 of i is set, y by bit 1,
    // z by bit 2.
    void GetCorners(CVector3 (&corners)[8]) const;

    // A mark the node code keeps with the box; no box operation reads it.
    uint8_t GetFlag() const { return m_Flag; }
    void SetFlag(uint8_t flag) { m_Flag = flag; }

private:
    CVector3 m_Min;
    CVector3 m_Max;
    uint8_t m_Flag = 0;
};

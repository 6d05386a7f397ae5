// 4x4 single-precision transform, row-major, used with row vectors:
// p' = p M, the translation is row 3, and A x B applies A first.
//
// Products go through the routine table of MatrixRoutines.h.
#pragma once

#include <cstdint>

#include "foundation/math/Vector3.h"

class CRotation;

class CMatrix44 {
public:
    CMatrix44();  // identity
    CMatrix44(const CMatrix44& other);
    // Sixteen elements given row by row.
    CMatrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
              float m21, float m22, float m23, float m30, float m31, float m32, float m33);
    virtual ~CMatrix44() = default;

    CMatrix44& operator=(const CMatrix44& other);
    void CopyElements(const CMatrix44& other);
    void SetIdentity();
    void Zero();
    static const CMatrix44& Identity();

    bool operator==(const CMatrix44& other) const;  // exact
    bool operator!=(const CMatrix44& other) const { return !(*this == other); }
    bool IsIdentity() const { return *this == Identity(); }

    CMatrix44 operator+(const CMatrix44& other) const;
    CMatrix44 operator-(const CMatrix44& other) const;
    CMatrix44& operator+=(const CMatrix44& other);
    CMatrix44& operator-=(const CMatrix44& other);
    // this x other: this transform first, then the other.
    CMatrix44 operator*(const CMatrix44& other) const;
    CMatrix44 Multiply(const CMatrix44& other) const { return *this * other; }
    CMatrix44& operator*=(const CMatrix44& other);

    // Element (row, column); indices outside 0..3 raise the generic failure.
    float GetElement(const int32_t& row, const int32_t& column) const;
    float* GetElementAddress(const int32_t& row, const int32_t& column);
    const float* GetData() const { return m_Element; }
    float* GetData() { return m_Element; }

    CVector3 GetRow0() const { return Row(0); }
    CVector3 GetRow1() const { return Row(1); }
    CVector3 GetRow2() const { return Row(2); }
    CVector3 GetTranslation() const { return Row(3); }

    static CMatrix44 MakeTranslation(const CVector3& v);
    void SetTranslation(const CVector3& v);
    static CMatrix44 MakeScale(const CVector3& v);
    void SetScale(const CVector3& v);
    // Rotation about Z, then X, then Y by the angles in radians (a CRotation
    // is passed as the vector of its radians).
    static CMatrix44 MakeRotation(const CVector3& radians);
    // Writes the 3x3 part and row 3; column 3 of rows 0-2 stays.
    void SetRotation(const CVector3& radians);

    // this := this x the transform, so the new step applies last.
    void Translate(const CVector3& v);
    void TranslateXYZ(float x, float y, float z);
    void Scale(const CVector3& v);
    void Rotate(const CVector3& radians);

    void Transpose();
    bool IsAffine() const;
    // Inverts in place and returns the determinant of the 3x3 part; a
    // singular matrix is left unchanged.
    float InvertAffine();
    // The affine inverse, or 0 with the matrix unchanged when not affine.
    float Invert();
    // Orthographic or perspective projection mapping depth near..far to
    // 0..1; unchanged when the volume is empty or inverted.
    void SetProjection(const bool& orthographic, const float& zNear, const float& zFar, const float& left,
                       const float& bottom, const float& right, const float& top);
    // Rows 0-2 := normalized (Y x Z, Y, Z) from the source's rows 1 and 2,
    // Z negated when asked. The source may be this matrix.
    void Orthonormalize(const CMatrix44& source, bool negateZ);
    // Orients rows 0-2 to look from this matrix's translation away from the
    // target's (see the .cpp).
    void AlignToTarget(const CMatrix44& target, bool keepDirection);
    float Determinant() const;

private:
    float& At(int r, int c) { return m_Element[r * 4 + c]; }
    float At(int r, int c) const { return m_Element[r * 4 + c]; }
    CVector3 Row(int r) const { return CVector3(At(r, 0), At(r, 1), At(r, 2)); }
    void SetRow3(const CVector3& v) { At(3, 0) = v.x, At(3, 1) = v.y, At(3, 2) = v.z; }
    void SetRowXYZ(int r, const CVector3& v) { At(r, 0) = v.x, At(r, 1) = v.y, At(r, 2) = v.z; }

    float m_Element[16];
};

inline bool IsMatrixIndex(int32_t row, int32_t column)
{
    return row >= 0 && row <= 3 && column >= 0 && column <= 3;
}

// a d - b c
float Determinant2x2(const float& a, const float& b, const float& c, const float& d);
// Nine values, rows one after the other.
float Determinant3x3(const float& m00, const float& m01, const float& m02, const float& m10, const float& m11,
                     const float& m12, const float& m20, const float& m21, const float& m22);

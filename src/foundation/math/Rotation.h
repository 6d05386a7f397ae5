// Euler angles about the X, Y and Z axes, kept in radians; the accessors in
// degrees and the text form use degrees.
#pragma once

#include "foundation/math/Vector3.h"

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

class CRotation : public CVector3 {
public:
    CRotation() = default;
    CRotation(const CRotation& other) : CVector3(static_cast<const CVector3&>(other)) {}
    // From three angles in degrees.
    CRotation(float xDegrees, float yDegrees, float zDegrees);
    ~CRotation() override = default;

    CRotation& operator=(const CRotation& other);

    // "%.6f %.6f %.6f" of the angles in degrees.
    CString ToString() const override;
    // Reads "%f %f %f" degrees from the 8-bit form of the text; angles the
    // text does not supply keep their values. Returns how many were read.
    int32_t FromString(const CString& text) override;

    virtual bool IsEqual(const CRotation& other) const;
    virtual bool IsEqual(const CVector3& other) const;

    virtual void SetXDegrees(const float& degrees) { x = degrees * kDegreesToRadians; }
    virtual void SetYDegrees(const float& degrees) { y = degrees * kDegreesToRadians; }
    virtual void SetZDegrees(const float& degrees) { z = degrees * kDegreesToRadians; }
    virtual void SetX(const float& radians) { x = radians; }
    virtual void SetY(const float& radians) { y = radians; }
    virtual void SetZ(const float& radians) { z = radians; }
    virtual float GetXDegrees() const { return x * kRadiansToDegrees; }
    virtual float GetYDegrees() const { return y * kRadiansToDegrees; }
    virtual float GetZDegrees() const { return z * kRadiansToDegrees; }
    virtual float GetX() const { return x; }
    virtual float GetY() const { return y; }
    virtual float GetZ() const { return z; }
    // Get and Set work in degrees.
    virtual void Get(float& xDegrees, float& yDegrees, float& zDegrees) const;
    virtual void Set(const float& xDegrees, const float& yDegrees, const float& zDegrees);
    virtual void GetDegrees(float& xDegrees, float& yDegrees, float& zDegrees) const;
    virtual void SetDegrees(const float& xDegrees, const float& yDegrees, const float& zDegrees);
    virtual void GetRadians(float& xRadians, float& yRadians, float& zRadians) const;
    virtual void SetRadians(const float& xRadians, const float& yRadians, const float& zRadians);
    // Angles that turn the +Z axis towards the direction.
    virtual void SetFromDirection(const CVector3& direction);
};

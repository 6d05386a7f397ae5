// The Camera wrapper: the camera's properties; FogType is reached only
// through the property container.
#pragma once

#include <cstdint>

#include "components/wrappers/ComponentPropertyAccessor.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector3.h"

class CCamera;

// Adds the camera's own calls to the transform calls of its base. The base and m_Camera refer to
// one and the same object.
class ICamera : public CComponentPropertyAccessor {
public:
    // A node that is no camera is accepted: the transform calls work on it and the camera calls
    // raise an error.
    explicit ICamera(CNode* node);
    ~ICamera() override { m_Camera = nullptr; }

    // Fills point only when the camera has a look-at point, so give it a default beforehand.
    virtual void GetLookAtPoint(CVector3& point);
    virtual void SetLookAtPoint(const CVector3& point);
    virtual bool GetLookAtLock();
    virtual void SetLookAtLock(bool locked);
    virtual float GetFov();
    virtual void SetFov(float degrees);
    virtual float GetFogNear();
    virtual void SetFogNear(float distance);
    virtual float GetFogFar();
    virtual void SetFogFar(float distance);
    virtual void GetFogColor(CColor& color);
    virtual void SetFogColor(const CColor& color);
    virtual bool GetFogEnable();
    virtual void SetFogEnable(bool enabled);
    virtual int32_t GetFogMode();
    virtual void SetFogMode(int32_t mode);
    virtual float GetClipNear();
    virtual void SetClipNear(float distance);
    virtual float GetClipFar();
    virtual void SetClipFar(float distance);
    virtual bool GetOrthographic();
    virtual void SetOrthographic(bool orthographic);

private:
    CCamera& Camera() const;

    // Null when the node is no camera. The wrapper's destructor must not delete it.
    CCamera* m_Camera;
};

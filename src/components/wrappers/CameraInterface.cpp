/*
 * Forwards camera calls to the CCamera that the constructor's cast finds. Camera() checks that
 * pointer on each call, so a node of another kind raises an error at its first camera call, not at
 * construction.
 */
#include "components/wrappers/CameraInterface.h"

#include "components/node/Camera.h"
#include "components/wrappers/WrapperForwards.h"

ICamera::ICamera(CNode* node) : CComponentPropertyAccessor(node), m_Camera(dynamic_cast<CCamera*>(node)) {}

CCamera& ICamera::Camera() const
{
    return RequireWrapped(m_Camera);
}

void ICamera::GetLookAtPoint(CVector3& point)
{
    // With no stored look-at point, the caller's point keeps the value it came in with.
    if (const CVector3* stored = Camera().GetLookAtPoint().Get())
        point = *stored;
}

void ICamera::SetLookAtPoint(const CVector3& point)
{
    // A fresh copy is stored, so later changes to the caller's vector do not reach the camera.
    Camera().SetLookAtPoint(CSharedVector3(new CVector3(point)));
}

// clang-format off
ZM_WRAP_SCALAR(ICamera, bool, LookAtLock, Camera)
ZM_WRAP_SCALAR(ICamera, float, Fov, Camera)
ZM_WRAP_SCALAR(ICamera, float, FogNear, Camera)
ZM_WRAP_SCALAR(ICamera, float, FogFar, Camera)
ZM_WRAP_COLOR(ICamera, FogColor, Camera)
ZM_WRAP_SCALAR(ICamera, bool, FogEnable, Camera)
ZM_WRAP_SCALAR(ICamera, int32_t, FogMode, Camera)
ZM_WRAP_SCALAR(ICamera, float, ClipNear, Camera)
ZM_WRAP_SCALAR(ICamera, float, ClipFar, Camera)
ZM_WRAP_SCALAR(ICamera, bool, Orthographic, Camera)
// clang-format on

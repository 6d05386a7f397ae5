/*
 * Turns a camera node's properties and place in the scene into the view, projection and frustum of
 * a render pass. During traversal PreTraverse aims a locked camera at its look-at point, and
 * PostTraverse stores the current rectangles and computes the projection from them.
 * SetupRenderPass then combines that projection with the inverted world matrix, so it relies on a
 * PostTraverse having run. A projection or view that cannot be computed leaves the previous one in
 * place. The property accessors go straight to the memento and keep no copy in the camera.
 */
#include "components/node/Camera.h"

#include <algorithm>
#include <cmath>

#include "components/asset/ComponentErrors.h"
#include "components/traversal/RenderPass.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

namespace {

bool IsFinite(const CMatrix44& matrix)
{
    const float* m = matrix.GetData();
    return std::all_of(m, m + 16, [](float value) { return std::isfinite(value); });
}

}  // namespace

CCamera::CCamera() : CNode(GetComponentTypeName(kTypeCamera), kTypeCamera)
{
    SetAlwaysSubmit(true);
    SetPickExempt(true);
}

void CCamera::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "camera assigned from nothing");
    // An asset of another type is ignored without an error; only a null one raises.
    if (other != this && other->GetTypeCode() == kTypeCamera)
        CNode::Assign(other);
}

bool CCamera::PreTraverse(CUpdateMessenger& context)
{
    if (!CNode::PreTraverse(context))
        return false;
    const CVector3* target = GetLookAtPoint().Get();
    // A look-at point at the origin has length 0 and so counts as no target.
    if (!GetLookAtLock() || !target || target->Length() == 0)
        return true;
    const CVector3 d = *target - GetWorldMatrix().GetTranslation();
    if (CRotation* rotation = GetRotation().Get()) {
        // Angles in radians, from the offset to the target: (0, 0, 5) gives X = 0 and Y = 0, (5,
        // 0, 0) gives Y = pi/2, and (0, 5, 0) gives X = -pi/2. They overwrite the angles held by
        // the rotation property.
        rotation->SetX(static_cast<float>(-std::atan2(
            static_cast<double>(d.y), std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z))));
        rotation->SetY(static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(d.z))));
        rotation->SetZ(0.0f);
    }
    RebuildLocalMatrix();
    // The local matrix must be rebuilt first to contain the new angles. It replaces the top of the
    // stack rather than being multiplied into it, so what the top held before is dropped.
    context.GetWorldMatrixStack().Top() = GetLocalMatrix();
    return true;
}

void CCamera::PostTraverse(CUpdateMessenger& context)
{
    // The three rectangles must be stored before ComputeProjection, which reads them from the
    // members. If it fails, m_Projection keeps its earlier value.
    m_LayerRect = context.GetLayerRect();
    m_VisibleRect = context.GetVisibleRect();
    m_ViewportRect = context.GetLayoutRect();
    ComputeProjection(GetOrthographic(), m_Projection);
    context.SetLastCamera(this);
    CNode::PostTraverse(context);
}

bool CCamera::ComputeProjection(bool orthographic, CMatrix44& projection) const
{
    const CPixelRect &layer = m_LayerRect, &visible = m_VisibleRect;
    const double viewWidth = m_ViewportRect.Width(), viewHeight = m_ViewportRect.Height();
    // Positive sizes also keep the divisions below from dividing by zero: an edge of the layer
    // then never lies on its centre.
    if (!(viewWidth > 0 && viewHeight > 0 && layer.Width() > 0 && layer.Height() > 0))
        return false;
    const double cx = layer.left + layer.Width() * 0.5, cy = layer.top + layer.Height() * 0.5;
    const double aspect = viewWidth / viewHeight;
    const double zNear = GetClipNear(), zFar = GetClipFar();
    // Orthographic extents stay at half the viewport size, so one unit covers one pixel.
    double halfWidth = viewWidth * 0.5, halfHeight = viewHeight * 0.5;
    if (!orthographic) {
        // A wide viewport spans Fov vertically, a tall one horizontally.
        const double t = std::tan(static_cast<double>(GetFov()) * M_PI / 180.0 * 0.5);
        // With Fov 90, t is 1: a 1600 x 900 viewport gets half extents of 1.78 and 1 times zNear,
        // a 900 x 1600 one 1 and 1.78 times.
        halfWidth = std::max(aspect, 1.0) * t * zNear;
        halfHeight = t * zNear / std::min(aspect, 1.0);
    }
    // Cropped to the part of the layer inside the view.
    const float left = static_cast<float>(-((visible.left - cx) * halfWidth / (layer.left - cx)));
    const float right = static_cast<float>((visible.right - cx) * halfWidth / (layer.right - cx));
    const float bottom = static_cast<float>(-((visible.bottom - cy) * halfHeight / (layer.bottom - cy)));
    const float top = static_cast<float>((visible.top - cy) * halfHeight / (layer.top - cy));
    const float n = static_cast<float>(zNear), f = static_cast<float>(zFar);
    // Infinite ends would pass a plain extent test and fill the matrix with NaN.
    const float extents[] = {left, right, bottom, top, n, f, right - left, top - bottom, f - n};
    if (!std::all_of(std::begin(extents), std::end(extents), [](float v) { return std::isfinite(v); }) ||
        !(right - left > 0) || !(top - bottom > 0) || !(f - n > 0))
        return false;
    CMatrix44 built;
    built.SetProjection(orthographic, n, f, left, bottom, right, top);
    if (!IsFinite(built))
        return false;
    // Written only after every test has passed, so on false the caller's matrix is unchanged.
    projection = built;
    return true;
}

void CCamera::GetOrthographicProjection(CMatrix44& projection) const
{
    // An orthographic camera already has this matrix from its last PostTraverse. Otherwise it is
    // computed from the rectangles stored then, and a failure leaves the argument as it was.
    if (GetOrthographic())
        projection = m_Projection;
    else
        ComputeProjection(true, projection);
}

void CCamera::SetupRenderPass(CRenderPass& pass)
{
    CMatrix44 view(GetWorldMatrix());
    const float determinant = view.Invert();
    // A singular or non-finite world matrix has no usable inverse; the pass then gets the last
    // good view.
    if (determinant != 0 && std::isfinite(determinant) && IsFinite(view))
        m_View = view;
    if (m_Frustum.SetFromMatrix(m_View * m_Projection))
        m_HasFrustum = true;
    // Null until a frustum has been set successfully once. The pass receives a pointer to the
    // camera's own member, so the camera must outlive that use, and the next call changes what it
    // points to.
    pass.Frustum = m_HasFrustum ? &m_Frustum : nullptr;
    pass.CameraOrientation = GetWorldMatrix();
    pass.View = m_View;
}

// ---------------------------------------------------------------------------
// Properties

const CSharedVector3& CCamera::GetLookAtPoint() const
{
    return GetMemento().GetSharedVector3(kPropertyLookAtPoint);
}
void CCamera::SetLookAtPoint(const CSharedVector3& point)
{
    GetMemento().Set(kPropertyLookAtPoint, CAttribute(point));
}
bool CCamera::GetLookAtLock() const
{
    return GetMemento().GetBool(kPropertyLookAtLock);
}
void CCamera::SetLookAtLock(bool locked)
{
    GetMemento().SetBool(kPropertyLookAtLock, locked);
}
float CCamera::GetFov() const
{
    return GetMemento().GetFloat(kPropertyFov);
}
void CCamera::SetFov(float degrees)
{
    // Degrees; ComputeProjection converts them to radians. A new value reaches m_Projection at the
    // next PostTraverse.
    GetMemento().SetFloat(kPropertyFov, degrees);
}
float CCamera::GetFogNear() const
{
    return GetMemento().GetFloat(kPropertyFogNear);
}
void CCamera::SetFogNear(float distance)
{
    GetMemento().SetFloat(kPropertyFogNear, distance);
}
float CCamera::GetFogFar() const
{
    return GetMemento().GetFloat(kPropertyFogFar);
}
void CCamera::SetFogFar(float distance)
{
    GetMemento().SetFloat(kPropertyFogFar, distance);
}
const CSharedColor& CCamera::GetFogColor() const
{
    return GetMemento().GetSharedColor(kPropertyFogColor);
}
void CCamera::SetFogColor(const CSharedColor& color)
{
    GetMemento().Set(kPropertyFogColor, CAttribute(color));
}
bool CCamera::GetFogEnable() const
{
    return GetMemento().GetBool(kPropertyFogEnable);
}
void CCamera::SetFogEnable(bool enabled)
{
    GetMemento().SetBool(kPropertyFogEnable, enabled);
}
int32_t CCamera::GetFogMode() const
{
    return GetMemento().GetLong(kPropertyFogMode);
}
void CCamera::SetFogMode(int32_t mode)
{
    GetMemento().SetLong(kPropertyFogMode, mode);
}
int32_t CCamera::GetFogType() const
{
    return GetMemento().GetLong(kPropertyFogType);
}
void CCamera::SetFogType(int32_t type)
{
    GetMemento().SetLong(kPropertyFogType, type);
}
float CCamera::GetClipNear() const
{
    return GetMemento().GetFloat(kPropertyClipNear);
}
void CCamera::SetClipNear(float distance)
{
    // Must stay below the far distance, or ComputeProjection refuses. In perspective it must also
    // be above 0, because the extents are multiples of it.
    GetMemento().SetFloat(kPropertyClipNear, distance);
}
float CCamera::GetClipFar() const
{
    return GetMemento().GetFloat(kPropertyClipFar);
}
void CCamera::SetClipFar(float distance)
{
    GetMemento().SetFloat(kPropertyClipFar, distance);
}
bool CCamera::GetOrthographic() const
{
    return GetMemento().GetBool(kPropertyOrthographic);
}
void CCamera::SetOrthographic(bool orthographic)
{
    GetMemento().SetBool(kPropertyOrthographic, orthographic);
}

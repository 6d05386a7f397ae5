// The positioned component through which a layer looks at its content. During
// the walk it takes the layer's rectangles and builds its projection, and can
// turn towards a look-at point; when its layer renders it fills the render
// pass with its view matrix, its orientation and the frustum used for
// culling. The layer uses the camera walked last below it.
//
// Left-handed camera space looking along +z, y up; projections map depth
// near..far to 0..1. Settings come from files and scripts: degenerate ones
// (an empty rectangle, Fov 0, a clip range that is empty or not finite) keep
// the previous projection, so no NaN or infinity reaches the matrices.
#pragma once

#include <memory>

#include "components/node/Frustum.h"
#include "components/node/Node.h"
#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderObject.h"
#include "foundation/errors/ClassInfo.h"

struct CRenderPass;
class CCamera;

using CCameraRenderItem = CComponentRenderItem<CCamera, kRenderTagCamera>;

class CCamera : public CNode {
public:
    CCamera();

    // From another camera only: the base and node state. Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // With LookAtLock and a LookAtPoint other than the origin, turns the
    // stored Rotation towards the point (in world space) and hands its
    // children the new local matrix alone; the camera's own world matrix
    // follows on the next frame.
    bool PreTraverse(CUpdateMessenger& context) override;
    // Takes the layer, visible and view rectangles from the walk, rebuilds
    // the projection and becomes the walk's last camera.
    void PostTraverse(CUpdateMessenger& context) override;
    // Submitted even when culled.
    IRenderObject* GetRenderItem() override { return &m_RenderItem; }

    // The projection of the current rectangles and settings, cropped to the
    // visible part of the layer. False, and the matrix untouched, when they
    // are degenerate.
    bool ComputeProjection(bool orthographic, CMatrix44& projection) const;
    // The stored projection of an orthographic camera, else one computed now
    // as orthographic (out untouched when degenerate).
    void GetOrthographicProjection(CMatrix44& projection) const;
    // At the start of its layer's render: the view (inverse of the world
    // matrix), the frustum, and both into the pass with the orientation. A
    // world matrix without an inverse keeps the previous view; without any
    // usable frustum the pass culls nothing.
    void SetupRenderPass(CRenderPass& pass);

    const CMatrix44& GetProjection() const { return m_Projection; }
    const CMatrix44& GetView() const { return m_View; }
    // Top, bottom, left, right, far, near; valid after a render pass.
    const CFrustum& GetFrustum() const { return m_Frustum; }
    const CPixelRect& GetLayerRect() const { return m_LayerRect; }
    const CPixelRect& GetVisibleRect() const { return m_VisibleRect; }
    const CPixelRect& GetViewportRect() const { return m_ViewportRect; }
    // Expires when the camera goes: a layer keeps the camera it found from
    // one frame to the next by it.
    std::weak_ptr<CCamera> GetHandle() const { return m_Handle; }

    // ---- Properties

    const CSharedVector3& GetLookAtPoint() const;
    void SetLookAtPoint(const CSharedVector3& point);
    bool GetLookAtLock() const;
    void SetLookAtLock(bool locked);
    // Degrees, the full vertical angle (horizontal for a tall viewport).
    float GetFov() const;
    void SetFov(float degrees);
    float GetFogNear() const;
    void SetFogNear(float distance);
    float GetFogFar() const;
    void SetFogFar(float distance);
    const CSharedColor& GetFogColor() const;
    void SetFogColor(const CSharedColor& color);
    bool GetFogEnable() const;
    void SetFogEnable(bool enabled);
    int32_t GetFogMode() const;
    void SetFogMode(int32_t mode);
    int32_t GetFogType() const;
    void SetFogType(int32_t type);
    float GetClipNear() const;
    void SetClipNear(float distance);
    float GetClipFar() const;
    void SetClipFar(float distance);
    bool GetOrthographic() const;
    void SetOrthographic(bool orthographic);

private:
    CCameraRenderItem m_RenderItem{*this};
    CFrustum m_Frustum;
    bool m_HasFrustum = false;
    CMatrix44 m_Projection;
    CMatrix44 m_View;
    CPixelRect m_LayerRect;
    CPixelRect m_VisibleRect;
    CPixelRect m_ViewportRect;
    // Owns nothing: it only tells weak handles whether the camera lives.
    std::shared_ptr<CCamera> m_Handle{this, [](CCamera*) {}};
    CInstanceCounter<g_ClassInfo_CCamera, CCamera> m_Instance;
};

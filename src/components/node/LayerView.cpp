/*
 * Copies a camera's state into a record and turns view pixels into world-space pick rays from that
 * copy. Since the copy stands alone, rays can be built without the camera, but they follow its
 * movements only after the next Capture.
 */
#include "components/node/LayerView.h"

#include <cmath>

#include "components/node/Camera.h"
#include "components/traversal/PickRequest.h"

bool CLayerView::BuildPickRay(int32_t x, int32_t y, CPickRequest& query) const
{
    return ComputePickRay(x, y, query.RayOrigin, query.RayDirection);
}

bool CLayerView::ComputePickRay(int32_t x, int32_t y, CVector3& origin, CVector3& direction) const
{
    if (!(x > VisibleRect.left && x < VisibleRect.right && y > VisibleRect.top && y < VisibleRect.bottom))
        return false;
    // The record may come from any camera: never divide by an empty layer.
    const double width = LayerRect.Width(), height = LayerRect.Height();
    if (!(width > 0 && height > 0))
        return false;
    // Maps the layer's edges to -1 and 1: with a layer from 100 to 500, x = 200 gives -0.5.
    const double nx = 2.0 * (static_cast<double>(x) - LayerRect.left) / width - 1.0;
    const double ny = 2.0 * (static_cast<double>(y) - LayerRect.top) / height - 1.0;
    const CMatrix44& p = Projection;
    const double p00 = p.GetElement(0, 0), p11 = p.GetElement(1, 1);
    double u = 0, v = 0;
    const CVector3 xAxis = CameraMatrix.GetRow0(), yAxis = CameraMatrix.GetRow1(), zAxis = CameraMatrix.GetRow2();
    const CVector3 position = CameraMatrix.GetTranslation();
    if (Orthographic) {
        // A scale that is zero, negative or NaN leaves the offset at 0, so the ray runs through
        // the middle instead of dividing by it.
        if (p00 > 0)
            u = (std::fabs(p.GetElement(3, 0)) * nx + nx) / p00;
        if (p11 > 0)
            v = -(std::fabs(p.GetElement(3, 1)) * ny + ny) / p11;
        // One unit in front of the camera plane, at the point's place.
        origin = xAxis * static_cast<float>(u) + yAxis * static_cast<float>(v) + zAxis + position;
        direction = zAxis;
    } else {
        if (p00 > 0)
            u = (nx - std::fabs(nx) * p.GetElement(2, 0)) / p00;
        // Negated because pixel rows grow downwards while the camera's y axis points up.
        if (p11 > 0)
            v = -(std::fabs(ny) * p.GetElement(2, 1) + ny) / p11;
        origin = position;
        // The z axis enters with weight 1, so position + t * direction lies t z-axis lengths in
        // front of the camera.
        direction = xAxis * static_cast<float>(u) + yAxis * static_cast<float>(v) + zAxis;
    }
    return true;
}

void CLayerView::Capture(const CCamera& camera)
{
    CameraMatrix = camera.GetWorldMatrix();
    Projection = camera.GetProjection();
    LayerRect = camera.GetLayerRect();
    VisibleRect = camera.GetVisibleRect();
    ViewportRect = camera.GetViewportRect();
    Orthographic = camera.GetOrthographic();
    Near = camera.GetClipNear();
    Far = camera.GetClipFar();
    Fov = camera.GetFov();
    Valid = true;
}

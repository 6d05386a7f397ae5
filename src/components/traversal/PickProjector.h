// A snapshot of a layer's camera, taken when the layer renders, so that the
// control thread can turn a mouse position into a ray later without touching
// the camera again. The ray arithmetic is the layer's own (CLayerView).
#pragma once

#include <cstdint>

#include "components/node/LayerView.h"
#include "foundation/math/Vector3.h"

class CCamera;

// A window point and the ray the camera sees through it.
struct CPickRay {
    int32_t x = 0;
    int32_t y = 0;
    CVector3 origin;
    CVector3 direction;
};

class CPickProjector {
public:
    // Copies the camera's clip planes, field of view, world matrix, stored
    // projection, rectangles and orthographic flag; the snapshot becomes valid.
    void Capture(const CCamera& camera);
    // Fills the ray's origin and direction for its point. False, and the
    // record unchanged, unless the point lies strictly inside the visible
    // rectangle and the projection rectangle has an area.
    bool ScreenToRay(CPickRay& ray) const;
    // Degrees, as the camera's Fov property.
    float GetFieldOfView() const { return m_View.Fov; }
    void SetValid(bool valid) { m_View.Valid = valid; }
    bool IsValid() const { return m_View.Valid; }
    const CLayerView& GetSnapshot() const { return m_View; }

private:
    // Both matrices start as identity, everything else at 0.
    CLayerView m_View;
};

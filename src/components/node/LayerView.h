// What a layer publishes of its camera for the nodes below it: screen-space
// work (pivot axes of constant size, window-to-local mapping, pick rays)
// needs the camera matrix, the projection settings and the rectangles.
//
// A layer owns its record through a shared handle; nodes keep a weak one, so
// a node that outlives its layer finds no record rather than a freed one.
#pragma once

#include <memory>

#include "components/traversal/PixelRect.h"
#include "foundation/math/Matrix44.h"

class CCamera;
struct CPickRequest;

struct CLayerView {
    // The ray through the point (pixels of the view) into the query: from
    // the camera through the point in a perspective view, along the camera's
    // z axis from the point in an orthographic one (direction not
    // normalised). Only for a point strictly inside the visible rectangle of
    // a layer that is not empty; false, and the query untouched, otherwise.
    bool BuildPickRay(int32_t x, int32_t y, CPickRequest& query) const;
    // The same ray into origin and direction (both untouched when false).
    bool ComputePickRay(int32_t x, int32_t y, CVector3& origin, CVector3& direction) const;
    // Copies what picking and screen-space work need of the camera, as its
    // last walk left it, and marks the record valid.
    void Capture(const CCamera& camera);

    // The camera's world matrix.
    CMatrix44 CameraMatrix;
    CMatrix44 Projection;
    CPixelRect LayerRect;
    CPixelRect VisibleRect;
    CPixelRect ViewportRect;
    bool Orthographic = false;
    float Near = 0.0f;
    float Far = 0.0f;
    // Degrees, the full vertical angle.
    float Fov = 0.0f;
    // Filled from a camera.
    bool Valid = false;
};

using CLayerViewPtr = std::shared_ptr<CLayerView>;

// The Direct3D 7 renderers of the frame's items, one per render tag. Each
// sets the device state it relies on; nothing is restored unless said. Only
// the scene and layer renderers raise failures of their own; other device
// results are ignored.
#pragma once

#include <cstdint>

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderItem.h"
#include "render/dx7/DX7DeviceSet.h"

class CColor;
struct LayerBatch;

inline constexpr uint32_t kErrorSetViewport = 0x80043AB3u;
inline constexpr uint32_t kErrorClear = 0x80043AF1u;

// A colour's channels clamped to 0..255 as 0xAARRGGBB.
uint32_t ToD3DColor(float red, float green, float blue, float alpha);

// The presentation's area cleared with the scene's background colour.
void DrawDX7Scene(const RenderItem& scene, const CPixelRect& clipRect, IDX7Device& device);
// The layer's viewport inside the back buffer, its depth cleared, and its
// colour when it paints its background.
void DrawDX7Layer(const LayerBatch& batch, const CPixelRect& clipRect, IDX7Device& device);
// Projection, view and fog of the batch's camera.
void DrawDX7Camera(const RenderItem& camera, IDX7Device& device);
// Light number index (below the device's limit) from the light item.
void DrawDX7Light(const RenderItem& light, uint32_t index, IDX7Device& device);
// Returns the triangles drawn.
int32_t DrawDX7Model(const RenderItem& item, const DX7DeviceSet& set);
void DrawDX7Text(const RenderItem& item, const DX7DeviceSet& set);
void DrawDX7BoundingBox(const RenderItem& item, const RenderItem& camera, const DX7DeviceSet& set);
void DrawDX7PivotAxes(const RenderItem& item, const DX7DeviceSet& set);

// The light the light renderer sets for a light's values (exposed for tests).
struct DX7LightValues {
    int32_t source = 0;
    float brightness = 0.0f;
    float linearFade = 0.0f;
    float expFade = 0.0f;
    float outerConeAngle = 0.0f;
};
DX7Light MakeDX7Light(const DX7LightValues& values, const float* transform);

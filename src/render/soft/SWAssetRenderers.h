// The software back end's renderers of everything but models: each turns a
// render item into rasteriser calls. They run inside the software context's
// frame, with the rasteriser lock held.
#pragma once

#include <cstdint>

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderItem.h"
#include "foundation/math/Vector3.h"
#include "properties/attributes/Attribute.h"

class ISoftRasterizer;
class CTextureManager;
struct LayerBatch;
struct SWRenderState;

// The colour as 32-bit ARGB; no colour is opaque black.
uint32_t SWColorOf(ISoftRasterizer& rasterizer, const CSharedColor& color);

// Clears colour and depth of the whole buffer with the scene's background.
void DrawSWScene(ISoftRasterizer& rasterizer, const RenderItem& scene, const CPixelRect& clipRect);
// The layer's viewport (its rectangle within the buffer) and its clear.
void DrawSWLayer(ISoftRasterizer& rasterizer, const LayerBatch& batch, const CPixelRect& clipRect);
// Projection, view and fog of the layer's camera.
void DrawSWCamera(ISoftRasterizer& rasterizer, const RenderItem& camera, SWRenderState& state);
// Constant, linear and quadratic attenuation from a light's brightness and fades.
CVector3 ComputeSWLightAttenuation(float brightness, float linearFade, float expFade);
// Fills light slot index (0..7; others are ignored) for the lighting callback.
void DrawSWLight(const RenderItem& light, int32_t index, SWRenderState& state);
// The text's image as an immediate quad.
void DrawSWText(ISoftRasterizer& rasterizer, const RenderItem& text, CTextureManager& textures);
// Three axis lines through the item's origin, over everything.
void DrawSWPivotAxes(ISoftRasterizer& rasterizer, const RenderItem& axes);
// The box's twelve edges.
void DrawSWBoundingBox(ISoftRasterizer& rasterizer, const RenderItem& box, const RenderItem& camera);

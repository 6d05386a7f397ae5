// The stateless OpenGL renderers of the layer, camera, light, text, bounding
// box and pivot-axes items. Each sets the GL state it relies on and restores
// nothing unless said; the modelview matrix on entry to a per-item renderer
// is the camera's view times the item's world transform.
#pragma once

#include <cstdint>

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderItem.h"
#include "properties/attributes/Attribute.h"

class CTextureManager;
struct LayerBatch;

// Viewport and scissor box of a rectangle of the target, in window terms.
void SetGLViewportAndScissor(const CPixelRect& rect, const CPixelRect& target);
// The colour as GL's four floats; no colour is opaque black.
void GLColorOf(const CSharedColor& color, float out[4]);

// Clears the layer's area (depth, and colour unless transparent) and sets the
// viewport to it; a layer without area hides everything its batch draws.
void DrawGLLayer(const LayerBatch& batch, const CPixelRect& targetRect);
// Projection and view of the camera, and its fog.
void DrawGLCamera(const RenderItem& camera);
// Light unit index, when below the limit.
void DrawGLLight(const RenderItem& light, int32_t index, int32_t limit);
// The text's image on its quad, blended.
void DrawGLText(const RenderItem& item, CTextureManager& textures, int32_t unitLimit);
void DrawGLBoundingBox(const RenderItem& item, const RenderItem& camera);
void DrawGLPivotAxes(const RenderItem& item);

// Attenuation of a light from its brightness and fades: constant, linear, quadratic.
void ComputeGLLightAttenuation(float brightness, float linearFade, float expFade, float out[3]);
// Spot cutoff and exponent of an outer cone angle in degrees.
void ComputeGLSpotCone(float outerConeAngle, float& cutoff, float& exponent);

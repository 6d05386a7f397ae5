// The software back end's model renderer, its material set-up and the
// per-vertex callback that lights vertices and generates texture coordinates
// (ambient and diffuse terms only, at most eight lights per layer).
#pragma once

#include <cstdint>

#include "components/traversal/RenderItem.h"
#include "render/soft/SoftRasterizer.h"

class CMaterial;
class CTextureManager;
class CVertexManager;
struct SWRenderState;

// The rasteriser the callback asks for its state. Set and read with the
// rasteriser lock held.
void SetSWLightingRasterizer(ISoftRasterizer* rasterizer);
// The rasteriser's blend factor for one of a material's factors.
int32_t ToRasterBlendFactor(int32_t materialFactor);

// Texture stages, blending, depth writes, culling and fill of a subset; false
// when the subset is not drawn (fill mode 2).
bool SetupSWMaterial(ISoftRasterizer& rasterizer, const CMaterial& material, CTextureManager& textures,
                     float modelOpacity, SWRenderState& state);
void DrawSWModel(ISoftRasterizer& rasterizer, const RenderItem& item, CVertexManager& vertices,
                 CTextureManager& textures, SWRenderState& state);
// The per-vertex callback; its state is the rasteriser's callback user data.
void SWLightVertex(RasterVertexRecord* vertex, const float* cameraXY);

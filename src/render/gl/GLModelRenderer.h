// The OpenGL renderer of model items: the model's pages made vertex arrays,
// then its subsets drawn last first, each with its material's colours,
// blending, depth writes, culling, fill mode and texture layers.
#pragma once

#include <cstdint>

#include "components/traversal/RenderItem.h"

class CMaterial;
class CTextureManager;
class CVertexManager;

void DrawGLModel(const RenderItem& item, CVertexManager& vertices, CTextureManager& textures, int32_t unitLimit);
// The GL state of a material for a model whose distance fade is fade.
void SetUpGLMaterial(const CMaterial& material, CTextureManager& textures, float fade, int32_t unitLimit);
// Source and destination factors of a blend mode; false outside 0..6.
bool GetGLBlendFactors(int32_t blendMode, uint32_t& source, uint32_t& destination);

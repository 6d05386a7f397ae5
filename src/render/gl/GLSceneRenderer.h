// The scene's renderer: the presentation's area cleared with the scene's
// background colour; and the light reset that starts each layer's lights.
#pragma once

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderItem.h"

// Nothing for an item without a scene.
void DrawGLScene(const RenderItem& scene, const CPixelRect& clipRect, const CPixelRect& targetRect);
// Every one of the eight fixed-function lights off.
void ResetGLLights();

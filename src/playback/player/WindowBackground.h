// The window background the player submits each layout: the renderer
// registered for its tag clears the view with the colour and knows where the
// presentation lies within it.
#pragma once

#include <cstdint>

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderObject.h"

struct CWindowBackgroundItem : IRenderObject {
    int32_t GetRenderTag() const override { return kRenderTagBackground; }

    CPixelRect viewRect;
    CPixelRect presentationRect;
    // Red in bits 0-7, green 8-15, blue 16-23.
    uint32_t color = 0;
};

// Colour fills and nearest-pixel stretches between pixel memories of
// DirectDraw pixel formats. Rows go whole where the formats allow it (one
// memmove, or one mask per pixel); only the other formats are converted
// pixel by pixel through ARGB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components/traversal/PixelRect.h"
#include "render/dx7/DX7System.h"

struct DX7PixelRows {
    uint8_t* top = nullptr;
    // Bytes from one row to the next, negative for rows stored bottom-up.
    ptrdiff_t pitch = 0;
    DX7PixelFormat format;
    // Bits set in every pixel written (a window's opaque alpha).
    uint32_t setBits = 0;

    uint8_t* Row(int32_t y) const { return top + static_cast<ptrdiff_t>(y) * pitch; }
};

// Fills area (inside the memory) with one colour, 0xAARRGGBB.
void FillPixels(const DX7PixelRows& to, const CPixelRect& area, uint32_t argb);
// Writes the visible part (inside the memory) of dest from the source
// rectangle, stretched to dest by taking the nearest pixel. The two may be
// one memory only when the rectangles do not overlap.
void StretchPixels(const DX7PixelRows& to, const CPixelRect& visible, const CPixelRect& dest, const DX7PixelRows& from,
                   const CPixelRect& src);

// Draws glyph images into a 32-bit canvas (bytes blue, green, red, alpha;
// rows top down) as 8-bit coverage: without a back colour the coverage is
// or-ed into the alpha byte, with one the text colour is blended over the
// pixel by the coverage.
#pragma once

#include <cstdint>

#include "foundation/math/Color.h"

class CGlyph;

class CGlyphPainter {
public:
    CGlyphPainter(uint8_t* canvas, int32_t width, int32_t height, bool blend, const CColor& textColor);

    // Draws the glyph with the top-left corner of its box at (x0, y0); what
    // falls outside the canvas is dropped. Outlines are drawn directly at
    // 8-bit coverage, bitmaps by their pixel mode (1, 2, 4 or 8 bits); a glyph
    // of any other kind, or without an image, draws nothing.
    void Paint(const CGlyph& glyph, int64_t x0, int64_t y0);

    // Puts coverage v into the canvas pixel (x, y), which must lie inside.
    void Cover(int32_t x, int32_t y, uint8_t v);

private:
    void PaintOutline(const CGlyph& glyph, int64_t x0, int64_t y0);
    void PaintBitmap(const CGlyph& glyph, int64_t x0, int64_t y0);

    uint8_t* m_Canvas;
    int32_t m_Width;
    int32_t m_Height;
    bool m_Blend;
    float m_Red;
    float m_Green;
    float m_Blue;
};

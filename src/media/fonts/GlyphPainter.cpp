#include "media/fonts/GlyphPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>

#include "foundation/math/FloatToInt.h"
#include "media/fonts/Glyph.h"

namespace {

struct SpanTarget {
    CGlyphPainter* painter;
    int32_t width;  // of the canvas
    int32_t height;
    int64_t left;    // canvas column of span column 0
    int64_t bottom;  // canvas row of outline row 0; outline rows grow upward
};

void Spans(int y, int count, const FT_Span* spans, void* user)
{
    const auto* target = static_cast<const SpanTarget*>(user);
    const int64_t row = target->bottom - y;
    if (row < 0 || row >= target->height)
        return;
    for (int i = 0; i < count; ++i) {
        // FreeType clips to the box asked for; the canvas is checked again all the same.
        const int64_t start = std::max<int64_t>(0, target->left + spans[i].x);
        const int64_t end = std::min<int64_t>(target->width, target->left + spans[i].x + spans[i].len);
        for (int64_t x = start; x < end; ++x)
            target->painter->Cover(static_cast<int32_t>(x), static_cast<int32_t>(row), spans[i].coverage);
    }
}

}  // namespace

CGlyphPainter::CGlyphPainter(uint8_t* canvas, int32_t width, int32_t height, bool blend, const CColor& textColor)
    : m_Canvas(canvas),
      m_Width(width),
      m_Height(height),
      m_Blend(blend),
      m_Red(textColor.GetRed()),
      m_Green(textColor.GetGreen()),
      m_Blue(textColor.GetBlue())
{
}

void CGlyphPainter::Cover(int32_t x, int32_t y, uint8_t v)
{
    uint8_t* pixel = m_Canvas + (static_cast<int64_t>(y) * m_Width + x) * 4;
    if (!m_Blend) {
        pixel[3] |= v;
        return;
    }
    const float keep = 1.0f - v / 255.0f;
    pixel[0] = FloatToByte(pixel[0] * keep + m_Blue * v);
    pixel[1] = FloatToByte(pixel[1] * keep + m_Green * v);
    pixel[2] = FloatToByte(pixel[2] * keep + m_Red * v);
    pixel[3] = FloatToByte(pixel[3] * keep + v);
}

void CGlyphPainter::Paint(const CGlyph& glyph, int64_t x0, int64_t y0)
{
    FT_Glyph image = glyph.GetImage();
    if (!image)
        return;
    if (image->format == FT_GLYPH_FORMAT_OUTLINE)
        PaintOutline(glyph, x0, y0);
    else if (image->format == FT_GLYPH_FORMAT_BITMAP)
        PaintBitmap(glyph, x0, y0);
}

void CGlyphPainter::PaintOutline(const CGlyph& glyph, int64_t x0, int64_t y0)
{
    const CGlyphBox& box = glyph.GetBox();
    const int64_t width = int64_t{box.xMax} - box.xMin;
    const int64_t height = int64_t{box.yMax} - box.yMin;
    // The glyph is drawn straight into the canvas, clipped to it, so only the
    // part inside costs work. Its outline is first moved to start at (0, 0),
    // as FreeType moves it to render a bitmap: the coverage then matches a
    // bitmap of the normal render mode exactly (and span columns, which are
    // 16-bit, stay small).
    FT_BBox clip;
    clip.xMin = static_cast<FT_Pos>(std::max<int64_t>(0, -x0));
    clip.xMax = static_cast<FT_Pos>(std::min<int64_t>(width, m_Width - x0));
    // Outline row py lands on canvas row y0 + height - 1 - py.
    const int64_t bottom = y0 + height - 1;
    clip.yMin = static_cast<FT_Pos>(std::max<int64_t>(0, bottom - m_Height + 1));
    clip.yMax = static_cast<FT_Pos>(std::min<int64_t>(height, bottom + 1));
    if (clip.xMin >= clip.xMax || clip.yMin >= clip.yMax)
        return;

    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph.GetImage())->outline;
    const FT_Pos shiftX = static_cast<FT_Pos>(box.xMin) * 64;
    const FT_Pos shiftY = static_cast<FT_Pos>(box.yMin) * 64;
    SpanTarget target{this, m_Width, m_Height, x0, bottom};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &Spans;
    params.user = &target;
    params.clip_box = clip;
    FT_Outline_Translate(&outline, -shiftX, -shiftY);
    FT_Outline_Render(glyph.GetImage()->library, &outline, &params);
    FT_Outline_Translate(&outline, shiftX, shiftY);
}

void CGlyphPainter::PaintBitmap(const CGlyph& glyph, int64_t x0, int64_t y0)
{
    const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph.GetImage())->bitmap;
    int32_t bits;
    switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            bits = 1;
            break;
        case FT_PIXEL_MODE_GRAY2:
            bits = 2;
            break;
        case FT_PIXEL_MODE_GRAY4:
            bits = 4;
            break;
        case FT_PIXEL_MODE_GRAY:
            bits = 8;
            break;
        default:
            return;  // colour and sub-pixel images have no coverage of their own
    }
    const int64_t pitch = bitmap.pitch < 0 ? -int64_t{bitmap.pitch} : int64_t{bitmap.pitch};
    if (!bitmap.buffer || pitch * 8 < int64_t{bitmap.width} * bits)
        return;
    const uint32_t mask = (1u << bits) - 1;
    const int64_t rows = bitmap.rows;
    const int64_t firstRow = std::max<int64_t>(0, -y0);
    const int64_t endRow = std::min<int64_t>(rows, m_Height - y0);
    const int64_t firstColumn = std::max<int64_t>(0, -x0);
    const int64_t endColumn = std::min<int64_t>(bitmap.width, m_Width - x0);
    for (int64_t r = firstRow; r < endRow; ++r) {
        // A negative pitch stores the rows bottom up.
        const uint8_t* line = bitmap.buffer + (bitmap.pitch < 0 ? (rows - 1 - r) : r) * pitch;
        for (int64_t c = firstColumn; c < endColumn; ++c) {
            const int64_t bit = c * bits;
            const uint32_t value = (line[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (value)
                Cover(static_cast<int32_t>(x0 + c), static_cast<int32_t>(y0 + r),
                      static_cast<uint8_t>(value * 255 / mask));
        }
    }
}

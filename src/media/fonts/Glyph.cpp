/*
 * Releases glyph images and works out glyph extents, in 64 bits and clamped to int32_t.
 */
#include "media/fonts/Glyph.h"

#include <ft2build.h>
#include FT_GLYPH_H

#include <algorithm>

#include "media/fonts/LayoutMath.h"

CGlyph::~CGlyph()
{
    SetImage(nullptr);
}

void CGlyph::SetImage(FT_GlyphRec_* image)
{
    if (m_Image && m_Image != image)
        FT_Done_Glyph(m_Image);
    m_Image = image;
}

int32_t CGlyph::GetTotalAdvance() const
{
    return ClampToInt32(int64_t{m_Advance} + m_ExtraSpace);
}

int32_t CGlyph::GetOverhang() const
{
    // With xMin 1, xMax 14, advance 10 and extra space 2, the overhang is 1.
    int64_t ink = int64_t{m_Box.xMax} - m_ExtraSpace - m_Advance - m_Box.xMin;
    return ClampToInt32(std::max<int64_t>(0, ink));
}

int32_t CGlyph::GetHeight() const
{
    return ClampToInt32(int64_t{m_Box.yMax} - m_Box.yMin);
}

void CGlyphList::DeleteAll()
{
    // Iteration starts at m_First, so skipped front glyphs, which another list holds, are not
    // deleted.
    for (CGlyph* glyph : *this)
        delete glyph;
    m_Glyphs.clear();
    m_First = 0;
}

#include "media/fonts/GlyphWord.h"

#include <algorithm>

#include "media/fonts/LayoutMath.h"

void CGlyphWord::Add(CGlyph* glyph)
{
    Append(glyph);
    m_Widest = std::max(m_Widest, glyph->GetTotalAdvance());
    m_Tallest = std::max(m_Tallest, glyph->GetHeight());
    m_Advances += glyph->GetTotalAdvance();
}

int32_t CGlyphWord::GetWidth() const
{
    if (m_Glyphs.empty())
        return 0;
    return ClampToInt32(m_Advances + m_Glyphs.back()->GetOverhang());
}

void CGlyphWord::SetX(int32_t x)
{
    int64_t sum = 0;
    for (CGlyph* glyph : m_Glyphs) {
        glyph->SetX(ClampToInt32(x + sum + glyph->GetExtraSpace()));
        sum += glyph->GetTotalAdvance();
    }
}

void CGlyphWord::SetY(int32_t y)
{
    for (CGlyph* glyph : m_Glyphs)
        glyph->SetY(y);
}

void CGlyphWord::ShowGlyphs()
{
    for (CGlyph* glyph : m_Glyphs)
        glyph->SetVisible(true);
}

CGlyphWord* CGlyphWord::Split(int32_t width, bool allowed)
{
    // One glyph always fits, however narrow the width.
    const int32_t limit = std::max(width, m_Widest);
    if (limit >= GetWidth() || limit <= 0)
        return nullptr;
    size_t kept = 0;
    int64_t sum = 0;
    for (CGlyph* glyph : m_Glyphs) {
        sum += glyph->GetTotalAdvance();
        if (sum >= limit)
            break;
        ++kept;
    }
    if (kept == 0 || !allowed)
        return nullptr;
    auto* rest = new CGlyphWord;
    for (size_t i = kept; i < m_Glyphs.size(); ++i)
        rest->Add(m_Glyphs[i]);
    m_Glyphs.resize(kept);
    Recount();
    return rest;
}

void CGlyphWord::Recount()
{
    m_Widest = 0;
    m_Tallest = 0;
    m_Advances = 0;
    for (CGlyph* glyph : m_Glyphs) {
        m_Widest = std::max(m_Widest, glyph->GetTotalAdvance());
        m_Tallest = std::max(m_Tallest, glyph->GetHeight());
        m_Advances += glyph->GetTotalAdvance();
    }
}

/*
 * Keeps a word's glyphs with running totals, so its width is read without a walk. A split hands
 * the whole glyph vector to the new word, which starts at m_First, and leaves this word a short
 * copy of the kept glyphs. The tail tables are indexed by position in that vector, so they travel
 * with it.
 */
#include "media/fonts/GlyphWord.h"

#include <algorithm>

#include "media/fonts/LayoutMath.h"

void CGlyphWord::Add(CGlyph* glyph)
{
    // A new last glyph changes every tail, so the old tables would be stale.
    m_Tails = CTails();
    Append(glyph);
    m_Widest = std::max(m_Widest, glyph->GetTotalAdvance());
    m_Tallest = std::max(m_Tallest, glyph->GetHeight());
    m_Advances += glyph->GetTotalAdvance();
}

int32_t CGlyphWord::GetWidth() const
{
    if (IsEmpty())
        return 0;
    return ClampToInt32(m_Advances + m_Glyphs.back()->GetOverhang());
}

void CGlyphWord::SetX(int32_t x)
{
    int64_t sum = 0;
    for (CGlyph* glyph : *this) {
        glyph->SetX(ClampToInt32(x + sum + glyph->GetExtraSpace()));
        sum += glyph->GetTotalAdvance();
    }
}

void CGlyphWord::SetY(int32_t y)
{
    for (CGlyph* glyph : *this)
        glyph->SetY(y);
}

void CGlyphWord::ShowGlyphs()
{
    for (CGlyph* glyph : *this)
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
    for (CGlyph* glyph : *this) {
        sum += glyph->GetTotalAdvance();
        // Reaching the limit exactly also stops: advances 10, 10, 10 without overhang at width 20
        // keep one glyph.
        if (sum >= limit)
            break;
        ++kept;
    }
    if (kept == 0 || !allowed)
        return nullptr;
    if (m_Tails.advances.empty())
        MeasureTails();
    const size_t cut = m_First + kept;
    // Copied before the swap below, while begin() still refers to the full vector.
    std::vector<CGlyph*> front(begin(), begin() + static_cast<std::ptrdiff_t>(kept));
    auto* rest = new CGlyphWord;
    rest->m_Glyphs.swap(m_Glyphs);
    rest->m_First = cut;
    rest->m_Tails = std::move(m_Tails);
    rest->m_Widest = rest->m_Tails.widest[cut];
    rest->m_Tallest = rest->m_Tails.tallest[cut];
    rest->m_Advances = rest->m_Tails.advances[cut];
    m_Glyphs.swap(front);
    m_First = 0;
    m_Tails = CTails();
    // Walks only the kept glyphs, and needs m_First already back at 0.
    Recount();
    return rest;
}

void CGlyphWord::Recount()
{
    m_Widest = 0;
    m_Tallest = 0;
    m_Advances = 0;
    for (CGlyph* glyph : *this) {
        m_Widest = std::max(m_Widest, glyph->GetTotalAdvance());
        m_Tallest = std::max(m_Tallest, glyph->GetHeight());
        m_Advances += glyph->GetTotalAdvance();
    }
}

void CGlyphWord::MeasureTails()
{
    const size_t count = m_Glyphs.size();
    m_Tails.widest.assign(count + 1, 0);
    m_Tails.tallest.assign(count + 1, 0);
    m_Tails.advances.assign(count + 1, 0);
    // Runs backwards from the zero entry at count: advances 5, 7, 9 give 21, 16, 9, 0.
    for (size_t i = count; i-- > m_First;) {
        const CGlyph* glyph = m_Glyphs[i];
        m_Tails.widest[i] = std::max(m_Tails.widest[i + 1], glyph->GetTotalAdvance());
        m_Tails.tallest[i] = std::max(m_Tails.tallest[i + 1], glyph->GetHeight());
        m_Tails.advances[i] = m_Tails.advances[i + 1] + glyph->GetTotalAdvance();
    }
}

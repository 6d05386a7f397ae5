/*
 * Keeps a row of words, places them side by side and splits off those that pass a given width.
 * Copies share the word pointers, so DeleteWords may run on only one of the lines that hold a
 * word. The widest, tallest and summed widths are cached as words are added and recounted when
 * words leave.
 */
#include "media/fonts/GlyphLine.h"

#include <algorithm>

#include "media/fonts/LayoutMath.h"

CGlyphLine::CGlyphLine(const CGlyphLine& other)
{
    *this = other;
}

CGlyphLine& CGlyphLine::operator=(const CGlyphLine& other)
{
    if (this == &other)
        return *this;
    m_Words.clear();
    m_Widest = 0;
    m_Tallest = 0;
    m_Widths = 0;
    m_X = other.m_X;
    m_Y = other.m_Y;
    for (CGlyphWord* word : other.m_Words)
        Add(word);
    return *this;
}

void CGlyphLine::Add(CGlyphWord* word)
{
    m_Words.push_back(word);
    m_Widest = std::max(m_Widest, word->GetWidth());
    m_Tallest = std::max(m_Tallest, word->GetTallest());
    m_Widths += word->GetWidth();
}

int32_t CGlyphLine::GetWidth() const
{
    return ClampToInt32(m_Widths);
}

void CGlyphLine::SetX(int32_t x)
{
    int64_t sum = 0;
    for (CGlyphWord* word : m_Words) {
        // Each word starts where the widths before it end: at x 10, widths 30 and 20 give 10 and
        // 40.
        word->SetX(ClampToInt32(x + sum));
        sum += word->GetWidth();
    }
    m_X = x;
}

void CGlyphLine::SetY(int32_t y)
{
    for (CGlyphWord* word : m_Words)
        word->SetY(y);
    m_Y = y;
}

void CGlyphLine::ShowGlyphs()
{
    for (CGlyphWord* word : m_Words)
        word->ShowGlyphs();
}

// Keeps the words that fit and returns the others in a new line, which the caller owns. Widths 40,
// 30 and 50 split at 80 keep the first two. Null means that everything fits or that the first word
// is too wide and cannot be broken.
CGlyphLine* CGlyphLine::Split(int32_t width)
{
    if (width >= GetWidth())
        return nullptr;
    size_t kept = 0;
    int64_t sum = 0;
    for (size_t i = 0; i < m_Words.size(); ++i) {
        sum += m_Words[i]->GetWidth();
        if (sum <= width) {
            kept = i + 1;
            if (sum >= width)
                break;
            continue;
        }
        if (kept == 0) {
            // The first word alone overflows: break it inside, when it can be.
            if (CGlyphWord* rest = m_Words[i]->Split(width, true)) {
                // The rest goes right behind its front part, so the loop below moves it to the new
                // line with the words after it.
                m_Words.insert(m_Words.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
                kept = i + 1;
            }
        }
        break;
    }
    if (kept == 0 || kept == m_Words.size())
        return nullptr;
    auto* overflow = new CGlyphLine;
    for (size_t i = kept; i < m_Words.size(); ++i)
        overflow->Add(m_Words[i]);
    m_Words.resize(kept);
    // A maximum cannot be reduced word by word, and a broken first word has a new width, so all
    // three values are computed afresh.
    Recount();
    return overflow;
}

void CGlyphLine::DeleteWords()
{
    for (CGlyphWord* word : m_Words)
        delete word;
    m_Words.clear();
    Recount();
}

void CGlyphLine::Recount()
{
    m_Widest = 0;
    m_Tallest = 0;
    m_Widths = 0;
    for (CGlyphWord* word : m_Words) {
        m_Widest = std::max(m_Widest, word->GetWidth());
        m_Tallest = std::max(m_Tallest, word->GetTallest());
        m_Widths += word->GetWidth();
    }
}

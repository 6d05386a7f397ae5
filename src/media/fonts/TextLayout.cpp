#include "media/fonts/TextLayout.h"

#include <algorithm>

#include "media/fonts/LayoutMath.h"

void CTextLayout::Measure()
{
    int32_t widest = 0;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        PlaceLine(*m_Lines[i], i);
        widest = i == 0 ? m_Lines[i]->GetWidth() : std::max(widest, m_Lines[i]->GetWidth());
    }
    if (m_TextType != 0)
        return;
    m_LayoutWidth = std::min(widest, kMaxAutoWidth);
    m_LayoutHeight = std::min(ClampToInt32(static_cast<int64_t>(m_Lines.size()) * GetLineHeight()), kMaxAutoHeight);
}

void CWrappedTextLayout::WrapLines()
{
    // Overflow lines go straight after the line they came from; collecting
    // into a new list keeps wrapping linear in the number of lines.
    std::vector<CGlyphLine*> original;
    original.swap(m_Lines);
    m_Lines.reserve(original.size());
    size_t next = 0;
    CGlyphLine* line = nullptr;
    try {
        for (; next < original.size(); ++next) {
            line = original[next];
            while (line) {
                m_Lines.push_back(line);
                PlaceLine(*line, m_Lines.size() - 1);
                line = line->GetWidth() > m_LayoutWidth ? line->Split(m_LayoutWidth) : nullptr;
            }
        }
    } catch (...) {
        // Every line stays with the layout, which deletes them.
        if (line && (m_Lines.empty() || m_Lines.back() != line))
            m_Lines.push_back(line);
        for (++next; next < original.size(); ++next)
            m_Lines.push_back(original[next]);
        throw;
    }
}

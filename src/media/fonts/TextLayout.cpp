#include "media/fonts/TextLayout.h"

#include <algorithm>
#include <deque>
#include <memory>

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
    std::vector<CGlyphLine*> original;
    original.swap(m_Lines);
    size_t next = 0;
    try {
        for (; next < original.size(); ++next) {
            WrapLine(*original[next]);
            delete original[next];  // its words have moved to the wrapped lines
            original[next] = nullptr;
        }
    } catch (...) {
        // Every word stays with a line of the layout, which deletes them.
        for (; next < original.size(); ++next)
            m_Lines.push_back(original[next]);
        throw;
    }
}

void CWrappedTextLayout::WrapLine(CGlyphLine& source)
{
    // Splitting a line leaves its overflow to the next line, which is split in
    // turn. A split depends only on the words up to the first that reaches the
    // width, so each line is split from just those: the overflow word goes
    // back in front of the rest, and wrapping stays linear in the words.
    std::vector<CGlyphWord*> words = source.GetWords();
    source = CGlyphLine();
    std::deque<CGlyphWord*> pending(words.begin(), words.end());
    int64_t remaining = 0;  // the width of the line the pending words would make
    for (const CGlyphWord* word : pending)
        remaining += word->GetWidth();
    do {
        m_Lines.push_back(new CGlyphLine);
        CGlyphLine& line = *m_Lines.back();
        const size_t index = m_Lines.size() - 1;
        auto take = [&] {
            CGlyphWord* word = pending.front();
            pending.pop_front();
            line.Add(word);
            return word;
        };
        if (ClampToInt32(remaining) <= m_LayoutWidth) {
            while (!pending.empty())
                take();
            PlaceLine(line, index);
            break;
        }
        int64_t gathered = 0;
        do
            gathered += take()->GetWidth();
        while (!pending.empty() && gathered < m_LayoutWidth);
        if (gathered <= m_LayoutWidth) {
            // The words exactly fill the width: the line ends here.
            remaining -= gathered;
            PlaceLine(line, index);
            continue;
        }
        std::unique_ptr<CGlyphLine> overflow(line.Split(m_LayoutWidth));
        if (!overflow) {
            // A first word that cannot be broken: the line keeps every word.
            while (!pending.empty())
                take();
            PlaceLine(line, index);
            break;
        }
        const std::vector<CGlyphWord*>& back = overflow->GetWords();
        int64_t returned = 0;
        for (auto word = back.rbegin(); word != back.rend(); ++word) {
            pending.push_front(*word);
            returned += (*word)->GetWidth();
        }
        remaining += returned - gathered;
        PlaceLine(line, index);
    } while (!pending.empty());
}

// Hand-made glyphs of exact widths for word, line and layout tests.
#pragma once

#include <memory>
#include <vector>

#include "media/fonts/Glyph.h"

namespace glyphtest {

// Owns the glyphs it makes, as a face would. Their glyph index is 0, so the
// layout gives them neither tracking nor kerning: widths stay exact.
class CGlyphPool {
public:
    // A glyph of the given advance whose ink fills its advance, height 10.
    CGlyph* Make(int32_t advance, int32_t extraSpace = 0, uint16_t charCode = 'x')
    {
        return MakeBoxed(advance, extraSpace, {0, 0, advance + extraSpace, 10}, charCode);
    }
    CGlyph* MakeBoxed(int32_t advance, int32_t extraSpace, const CGlyphBox& box, uint16_t charCode = 'x')
    {
        auto glyph = std::make_unique<CGlyph>();
        glyph->SetAdvance(advance);
        glyph->SetExtraSpace(extraSpace);
        glyph->SetBox(box);
        glyph->SetCharCode(charCode);
        m_Glyphs.push_back(std::move(glyph));
        return m_Glyphs.back().get();
    }

private:
    std::vector<std::unique_ptr<CGlyph>> m_Glyphs;
};

}  // namespace glyphtest

// A run of glyphs up to and including a space, with the width bookkeeping
// that word wrapping rests on. A word points at glyphs its face owns.
#pragma once

#include <cstdint>
#include <vector>

#include "media/fonts/Glyph.h"

class CGlyphWord : public CGlyphList {
public:
    CGlyphWord() = default;
    CGlyphWord(const CGlyphWord&) = default;
    CGlyphWord& operator=(const CGlyphWord&) = default;
    ~CGlyphWord() override = default;

    // Appends, raising the widest and tallest glyph where this one is larger.
    void Add(CGlyph* glyph);
    // The glyph widths (total advances) plus the last glyph's overhang.
    int32_t GetWidth() const;
    int32_t GetWidest() const { return m_Widest; }
    int32_t GetTallest() const { return m_Tallest; }

    // Places the glyphs one after another from x, each after its extra space.
    void SetX(int32_t x);
    void SetY(int32_t y);
    void ShowGlyphs();

    // Splits the word so that the part kept fits within width, or within its
    // widest glyph when that is wider: the glyphs from the first one that
    // reaches the limit move to a new word, which the caller owns. Null, with
    // the word unchanged, when it fits, when nothing would be kept or when
    // splitting is not allowed.
    CGlyphWord* Split(int32_t width, bool allowed);

private:
    // The measures of every tail of the glyph vector, made at a word's first
    // split and handed to the rest: a long word wrapped glyph by glyph then
    // costs no more than the glyphs each line keeps.
    struct CTails {
        std::vector<int32_t> widest;
        std::vector<int32_t> tallest;
        std::vector<int64_t> advances;
    };

    void Recount();
    void MeasureTails();

    int32_t m_Widest = 0;
    int32_t m_Tallest = 0;
    int64_t m_Advances = 0;  // sum of the glyph widths, kept as glyphs come and go
    CTails m_Tails;          // empty until a split needs them; dropped when a glyph is added
};

// A run of words in text order, placed and split as one line of the layout.
// A line points at its words; they are deleted only through DeleteWords.
#pragma once

#include <cstdint>
#include <vector>

#include "media/fonts/GlyphWord.h"

class CGlyphLine {
public:
    CGlyphLine() = default;
    CGlyphLine(const CGlyphLine& other);
    // Re-adds each of the other's words, so the maxima are recomputed.
    CGlyphLine& operator=(const CGlyphLine& other);
    virtual ~CGlyphLine() = default;

    // Appends, raising the widest word and the tallest glyph where larger.
    void Add(CGlyphWord* word);
    const std::vector<CGlyphWord*>& GetWords() const { return m_Words; }
    // The sum of the word widths.
    int32_t GetWidth() const;
    int32_t GetWidest() const { return m_Widest; }
    int32_t GetTallest() const { return m_Tallest; }

    // Places each word after the widths of those before it.
    void SetX(int32_t x);
    int32_t GetX() const { return m_X; }
    void SetY(int32_t y);
    int32_t GetY() const { return m_Y; }
    void ShowGlyphs();

    // Splits the line so that the words kept fit within width: the rest move
    // to a new line, which the caller owns with its words. A first word wider
    // than the width is split itself when it can be. Null, with every word
    // kept, when the line fits or nothing would be kept.
    CGlyphLine* Split(int32_t width);

    // Deletes every word and empties the line.
    void DeleteWords();

private:
    void Recount();

    std::vector<CGlyphWord*> m_Words;
    int32_t m_Widest = 0;
    int32_t m_Tallest = 0;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int64_t m_Widths = 0;  // sum of the word widths, kept as words come and go
};

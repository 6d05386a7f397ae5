// The two measuring variants of the layout: CTextLayout ends lines only at
// line breaks (and sizes a self-sizing text to its lines), CWrappedTextLayout
// also wraps lines at the box width.
#pragma once

#include "media/fonts/Font.h"

class CTextLayout : public CFont {
public:
    using CFont::CFont;

protected:
    void Measure() override;
};

class CWrappedTextLayout : public CFont {
public:
    using CFont::CFont;

protected:
    void Measure() override { WrapLines(); }
    // Each line wider than the layout width leaves its overflow to a new line
    // right after it, which is wrapped in turn.
    void WrapLines();

private:
    // Wraps one line of the text into new lines of the layout, taking its words.
    void WrapLine(CGlyphLine& source);
};

// One character of a text as its font face prepared it: the glyph image from
// FreeType, its metrics in whole pixels and its place in the laid-out text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FT_GlyphRec_;

// A control box in whole pixels relative to the glyph's origin, y upward.
struct CGlyphBox {
    int32_t xMin = 0;
    int32_t yMin = 0;
    int32_t xMax = 0;
    int32_t yMax = 0;
    bool operator==(const CGlyphBox&) const = default;
};

class CGlyph {
public:
    CGlyph() = default;
    CGlyph(const CGlyph&) = delete;
    CGlyph& operator=(const CGlyph&) = delete;
    virtual ~CGlyph();

    // Takes the image (an FT_Glyph) and releases the one held before.
    void SetImage(FT_GlyphRec_* image);
    FT_GlyphRec_* GetImage() const { return m_Image; }

    void SetX(int32_t x) { m_X = x; }
    int32_t GetX() const { return m_X; }
    void SetY(int32_t y) { m_Y = y; }
    int32_t GetY() const { return m_Y; }
    void SetBox(const CGlyphBox& box) { m_Box = box; }
    const CGlyphBox& GetBox() const { return m_Box; }
    void SetGlyphIndex(int32_t index) { m_GlyphIndex = index; }
    int32_t GetGlyphIndex() const { return m_GlyphIndex; }
    void SetCharCode(uint16_t code) { m_CharCode = code; }
    uint16_t GetCharCode() const { return m_CharCode; }
    void SetAdvance(int32_t advance) { m_Advance = advance; }
    int32_t GetAdvance() const { return m_Advance; }
    // Pixels placed before the glyph: tracking plus kerning.
    void SetExtraSpace(int32_t space) { m_ExtraSpace = space; }
    int32_t GetExtraSpace() const { return m_ExtraSpace; }
    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }

    // The room the glyph takes in a word: advance + extra space.
    int32_t GetTotalAdvance() const;
    // Ink beyond the advance, which a word adds after its last glyph.
    int32_t GetOverhang() const;
    int32_t GetHeight() const;

private:
    FT_GlyphRec_* m_Image = nullptr;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    CGlyphBox m_Box;
    int32_t m_GlyphIndex = 0;
    uint16_t m_CharCode = 0;
    int32_t m_Advance = 0;
    int32_t m_ExtraSpace = 0;
    bool m_Visible = false;
};

// Glyph pointers in text order. The list does not own its glyphs: copies
// share them, and only DeleteAll deletes them.
class CGlyphList {
public:
    using Iterator = std::vector<CGlyph*>::const_iterator;

    CGlyphList() = default;
    CGlyphList(const CGlyphList&) = default;
    CGlyphList& operator=(const CGlyphList&) = default;
    virtual ~CGlyphList() = default;

    void Append(CGlyph* glyph) { m_Glyphs.push_back(glyph); }
    Iterator begin() const { return m_Glyphs.begin() + static_cast<std::ptrdiff_t>(m_First); }
    Iterator end() const { return m_Glyphs.end(); }
    size_t GetCount() const { return m_Glyphs.size() - m_First; }
    bool IsEmpty() const { return GetCount() == 0; }
    CGlyph* operator[](size_t index) const { return m_Glyphs[m_First + index]; }
    // Deletes every glyph once, then empties the list.
    void DeleteAll();

protected:
    std::vector<CGlyph*> m_Glyphs;
    // The list's glyphs start here. A word split off the front of a long word
    // takes its own copy of the front glyphs and leaves them in place for the
    // rest to skip, so a split costs what it keeps rather than what it leaves.
    size_t m_First = 0;
};

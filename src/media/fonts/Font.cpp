/*
 * Turns the glyphs of a face into a drawn canvas. Render runs the steps in a fixed order:
 * BreakLines builds lines of words, the virtual Measure places them, Align shifts them inside the
 * layout box and Rasterise paints the visible glyphs. Each step reads what the earlier ones left
 * in m_Lines, m_FaceBox and the layout size, so they cannot be reordered. The lines are owned here
 * and are rebuilt on each render.
 */
#include "media/fonts/Font.h"

#include <algorithm>

#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "media/fonts/GlyphPainter.h"
#include "media/fonts/LayoutMath.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

constexpr char16_t kSpace = 32;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;
constexpr int32_t kMinCanvasSide = 64;

// The smallest 2^k (1 <= k <= 20) not below value; 0 when value is below 1
// or above 2^20.
int32_t NextPowerOfTwoUpTo20(int32_t value)
{
    if (value < 1)
        return 0;
    // The search starts at 2, so 1 gives 2, 256 gives 256 and 257 gives 512.
    for (int32_t k = 1; k <= 20; ++k) {
        if ((int32_t{1} << k) >= value)
            return int32_t{1} << k;
    }
    return 0;
}

}  // namespace

CFont::CFont(CFontFace* face) : m_Face(face)
{
    m_BackColor.SetInts(255, 255, 255, 1);
    m_TextColor.SetInts(0, 0, 0, 0);
}

CFont::~CFont()
{
    // A virtual call in a destructor runs this class's version, so an override of ClearLines in a
    // variant is not reached from here.
    ClearLines();
}

void CFont::ClearLines()
{
    for (CGlyphLine* line : m_Lines) {
        line->DeleteWords();
        delete line;
    }
    m_Lines.clear();
}

int32_t CFont::GetLineHeight() const
{
    // Added in 64 bits so that a large leading cannot overflow before the clamp. Leading 2 with a
    // box from -4 to 12 gives 18.
    return ClampToInt32(int64_t{m_Leading} + m_FaceBox.yMax - m_FaceBox.yMin);
}

const uint8_t* CFont::Render()
{
    ClearLines();
    m_FaceBox = m_Face ? m_Face->GetMetricsBox() : CGlyphBox{};
    BreakLines();
    // A box text has its size before Measure runs: a viewport of 640 with fraction 0.5 gives 320.
    // A text that sizes itself starts from zero and leaves the size to Measure.
    if (m_TextType != 0) {
        m_LayoutWidth = FloatToInt(static_cast<double>(m_ViewportWidth) * m_BoxWidth);
        m_LayoutHeight = FloatToInt(static_cast<double>(m_ViewportHeight) * m_BoxHeight);
    } else {
        m_LayoutWidth = 0;
        m_LayoutHeight = 0;
    }
    Measure();
    Align();
    Rasterise();
    // The canvas stays owned by the font; a later render overwrites it or, when it needs more
    // room, frees it.
    return m_Canvas.get();
}

void CFont::BreakLines()
{
    // One line exists even without a face or glyphs, and the last word is added even when empty.
    // "a b" followed by a line feed gives the words "a " and "b", then a second line holding an
    // empty word.
    m_Lines.push_back(new CGlyphLine);
    CGlyphLine* line = m_Lines.back();
    auto word = std::make_unique<CGlyphWord>();
    const CGlyph* previous = nullptr;
    bool afterBreak = false;
    if (m_Face) {
        for (CGlyph* glyph : m_Face->GetGlyphs()) {
            ApplyKerning(previous, *glyph);
            previous = glyph;
            // Glyphs start hidden and are shown by PlaceLine, so a line that Measure does not
            // place is not drawn.
            glyph->SetVisible(false);
            const uint16_t code = glyph->GetCharCode();
            // Carriage return and line feed, or two line feeds, make one break.
            if (code == kLineFeed && afterBreak) {
                // Cleared so that one break absorbs one line feed at most: three line feeds in a
                // row make two breaks. A carriage return is not absorbed.
                afterBreak = false;
                continue;
            }
            afterBreak = false;
            if (code == kSpace) {
                // The space belongs to the word it ends, so a second space in a row forms a word
                // of its own.
                word->Add(glyph);
                line->Add(word.release());
                word = std::make_unique<CGlyphWord>();
            } else if (code == kLineFeed || code == kCarriageReturn) {
                // The break character itself goes into no word and is therefore not drawn.
                line->Add(word.release());
                word = std::make_unique<CGlyphWord>();
                m_Lines.push_back(new CGlyphLine);
                line = m_Lines.back();
                afterBreak = true;
            } else {
                word->Add(glyph);
            }
        }
    }
    line->Add(word.release());
}

void CFont::ApplyKerning(const CGlyph* previous, CGlyph& glyph) const
{
    int64_t extra = 0;
    // After a glyph of index 0 there is neither tracking nor kerning; before one there is tracking
    // only. Tracking 1 with a kerning of -3 gives -2.
    if (previous && previous->GetGlyphIndex() != 0) {
        extra = m_Tracking;
        if (glyph.GetGlyphIndex() != 0 && m_Face->HasKerning())
            extra += m_Face->GetKerning(previous->GetGlyphIndex(), glyph.GetGlyphIndex());
    }
    // Zero is written as well, which replaces the spacing left by an earlier render.
    glyph.SetExtraSpace(ClampToInt32(extra));
}

void CFont::PlaceLine(CGlyphLine& line, size_t index) const
{
    line.SetY(ClampToInt32(static_cast<int64_t>(index) * GetLineHeight()));
    line.ShowGlyphs();
    line.SetX(0);
}

void CFont::Align()
{
    // The shift is negative when the text is taller than the box: centring 120 in 100 moves the
    // lines up by 10. It is added to the rows that PlaceLine gave.
    const int64_t total = static_cast<int64_t>(m_Lines.size()) * GetLineHeight();
    int64_t down = 0;
    if (m_VertAlign == 1)
        down = (m_LayoutHeight - total) / 2;
    else if (m_VertAlign == 2)
        down = m_LayoutHeight - total;
    for (CGlyphLine* line : m_Lines) {
        int64_t x = 0;
        if (m_HorzAlign == 1)
            x = (int64_t{m_LayoutWidth} - line->GetWidth()) / 2;
        else if (m_HorzAlign == 2)
            x = int64_t{m_LayoutWidth} - line->GetWidth();
        line->SetX(ClampToInt32(x));
        line->SetY(ClampToInt32(line->GetY() + down));
    }
}

void CFont::PrepareCanvas()
{
    // A layout width of 300 gives 512, while 20 gives 64. The minimum also replaces the 0 returned
    // for an empty layout.
    const int32_t width = std::max(kMinCanvasSide, NextPowerOfTwoUpTo20(m_LayoutWidth));
    const int32_t height = std::max(kMinCanvasSide, NextPowerOfTwoUpTo20(m_LayoutHeight));
    const int64_t bytes = int64_t{width} * height * 4;
    ZV_CHECK(bytes <= kMaxImageBytes, kErrorGeneric, "text canvas too large");
    // The null test also covers an earlier allocation that threw after the reset, when
    // m_CanvasBytes still holds the old size.
    if (!m_Canvas || m_CanvasBytes < bytes) {
        // The old block goes first, so that the two are not in memory together.
        m_Canvas.reset();
        m_Canvas.reset(new uint8_t[static_cast<size_t>(bytes)]);
        m_CanvasBytes = bytes;
    }
    m_CanvasWidth = width;
    m_CanvasHeight = height;
    uint8_t r, g, b, a;
    (m_UseBackColor ? m_BackColor : m_TextColor).GetBytes(r, g, b, a);
    // Blue comes first to match the canvas byte order. Without a back colour the pixels start as
    // the text colour, with its alpha.
    const uint8_t fill[4] = {b, g, r, a};
    uint8_t* pixel = m_Canvas.get();
    for (int64_t i = 0; i < int64_t{width} * height; ++i, pixel += 4)
        std::copy(fill, fill + 4, pixel);
}

void CFont::Rasterise()
{
    PrepareCanvas();
    CGlyphPainter painter(m_Canvas.get(), m_CanvasWidth, m_CanvasHeight, m_UseBackColor, m_TextColor);
    for (const CGlyphLine* line : m_Lines) {
        for (const CGlyphWord* word : line->GetWords()) {
            for (const CGlyph* glyph : *word) {
                if (!glyph->IsVisible())
                    continue;
                const CGlyphBox& box = glyph->GetBox();
                const int64_t x0 = int64_t{box.xMin} + glyph->GetX() - m_HorzScroll;
                const int64_t x1 = int64_t{box.xMax} + glyph->GetX() - m_HorzScroll;
                // Font boxes count upwards and canvas rows downwards, so the glyph's top is
                // measured from the face's top. With the line at 18, a face top of 12 and a glyph
                // from -2 to 9, y0 is 21 and y1 is 32.
                const int64_t y0 = int64_t{glyph->GetY()} + m_FaceBox.yMax - box.yMax - m_VertScroll;
                const int64_t y1 = int64_t{glyph->GetY()} + m_FaceBox.yMax - box.yMin - m_VertScroll;
                // The test is against the layout size, not the larger canvas. A glyph that is only
                // partly inside still goes to the painter, possibly with negative coordinates.
                if (x1 < 0 || x0 > m_LayoutWidth || y1 < 0 || y0 > m_LayoutHeight)
                    continue;
                painter.Paint(*glyph, x0, y0);
            }
        }
    }
}

/*
 * Checks the way of a text from a face's glyphs to a painted canvas: breaking and wrapping lines,
 * spacing, alignment, canvas size, colours and refusal of oversized images. A face gets its text
 * or hand-made glyphs first, then a layout over it gets its settings, and Render builds lines and
 * words, places the glyphs and paints. Positions and extra space are written into the glyphs of
 * the face, so layouts over the same face share them and the latest Render decides their values.
 * Tests that need round numbers use glyphs 10 pixels wide; the others use DejaVu Sans, in part
 * compared with FreeType's own output.
 */
#include "media/fonts/TextLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/errors/ZVException.h"
#include "media/fonts/FontTestSupport.h"

namespace {

using fonttest::OpenDejaVuSans;
using fonttest::SetHandMadeGlyphs;

// Lists the glyphs in reading order. Line feeds belong to no word and so do not appear: "AV\nV"
// gives three glyphs. The pointers are borrowed from the face and end when its glyphs are
// replaced.
std::vector<const CGlyph*> GlyphsOf(const CFont& font)
{
    std::vector<const CGlyph*> glyphs;
    for (const CGlyphLine* line : font.GetLines())
        for (const CGlyphWord* word : line->GetWords())
            for (const CGlyph* glyph : *word)
                glyphs.push_back(glyph);
    return glyphs;
}

// Packs the canvas bytes blue, green, red, alpha into 0xAARRGGBB. Rows follow each other without
// padding, 4 bytes to a pixel. The alpha byte is made unsigned before the shift, since 128 or more
// shifted by 24 does not fit a signed int.
uint32_t PixelAt(const CFont& font, int32_t x, int32_t y)
{
    const uint8_t* p = font.GetCanvas() + (static_cast<int64_t>(y) * font.GetImageWidth() + x) * 4;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { OpenDejaVuSans(face); }
    // Leading that makes the line height the given number of pixels.
    int32_t LeadingFor(int32_t lineHeight) const
    {
        // The line height is the height of the metrics box plus the leading, so the result is
        // negative when the wanted line is lower than the box.
        return lineHeight - (face.GetMetricsBox().yMax - face.GetMetricsBox().yMin);
    }
    CFontFace face;
};

TEST_F(TextLayoutTest, LineBreaks)
{
    // A line feed right after another break character belongs to the same break. So "\r\n" and
    // also "\n\n" break once, "\n\n\n" breaks twice, and "\r\r" breaks twice because its second
    // character is no line feed. A break at the end of the text opens one more, empty line, which
    // is why "x\ry\n" has three.
    const struct {
        const char16_t* text;
        size_t lines;
    } cases[] = {
        {u"x\r\ny", 2},     {u"x\n\ny", 2}, {u"x\r\ry", 3}, {u"x\n\n\ny", 3},
        {u"x\r\n\r\ny", 3}, {u"x\ry\n", 3}, {u"", 1},       {u"x y", 1},
    };
    for (const auto& c : cases) {
        face.SetText(CString(c.text));
        CTextLayout layout(&face);
        layout.Render();
        EXPECT_EQ(layout.GetLines().size(), c.lines) << CString(c.text).ToUtf8();
        // Empty lines take a full line height as well, so the position depends on the index alone.
        for (size_t i = 0; i < layout.GetLines().size(); ++i)
            EXPECT_EQ(layout.GetLines()[i]->GetY(), static_cast<int32_t>(i) * layout.GetLineHeight());
    }
}

TEST_F(TextLayoutTest, EmptyTextFillsA64PixelCanvasWithTheFillColour)
{
    face.SetText(CString());
    for (bool useBack : {false, true}) {
        CTextLayout layout(&face);
        layout.SetUseBackColor(useBack);
        layout.SetBackColor(CColor(0.0f, 0.0f, 1.0f, 1.0f));
        layout.SetTextColor(CColor(1.0f, 0.0f, 0.0f, 0.5f));
        layout.Render();
        ASSERT_EQ(layout.GetLines().size(), 1u);
        EXPECT_EQ(layout.GetImageWidth(), 64);
        EXPECT_EQ(layout.GetImageHeight(), 64);
        // Without a back colour the canvas is filled with the text colour, including its alpha:
        // 0.5 x 255 = 127.5 is cut to 0x7F.
        const uint32_t fill = useBack ? 0xFF0000FFu : 0x7FFF0000u;  // bytes blue, green, red, alpha
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(PixelAt(layout, x, y), fill) << x << "," << y;
    }
}

TEST_F(TextLayoutTest, SelfSizingTextFollowsItsLinesUpToTheCanvasLimits)
{
    // The text size stops at 1024 x 512, and each image side is the next power of two, at least
    // 64. For 13 glyphs with lines of 65 pixels, 130 becomes 256 and 65 becomes 128. Three glyphs
    // give a width of 30, raised to 64, while a line height of 600 is cut to 512.
    const struct {
        size_t glyphs;
        int32_t lineHeight;
        int32_t textWidth, textHeight, imageWidth, imageHeight;
    } cases[] = {
        {300, 40, 1024, 40, 1024, 64},  // a 3000-pixel line
        {10, 40, 100, 40, 128, 64},
        {13, 65, 130, 65, 256, 128},
        {3, 600, 30, 512, 64, 512},
    };
    for (const auto& c : cases) {
        SetHandMadeGlyphs(face, std::u16string(c.glyphs, u'x'));
        CTextLayout layout(&face);
        layout.SetLeading(LeadingFor(c.lineHeight));
        layout.Render();
        EXPECT_EQ(layout.GetTextWidth(), c.textWidth) << c.glyphs;
        EXPECT_EQ(layout.GetTextHeight(), c.textHeight) << c.glyphs;
        EXPECT_EQ(layout.GetImageWidth(), c.imageWidth) << c.glyphs;
        EXPECT_EQ(layout.GetImageHeight(), c.imageHeight) << c.glyphs;
    }
}

TEST_F(TextLayoutTest, AlignsLinesInTheBox)
{
    // Half of the 400 x 200 viewport is a 200 x 100 box. The line is 50 wide and 40 high, which
    // leaves 150 and 60 pixels: alignment 0 uses none of that, 1 uses half (75 and 30) and 2 uses
    // all of it.
    const struct {
        int32_t horz, vert;
        int32_t x, y;
    } cases[] = {
        {0, 0, 0, 0}, {1, 0, 75, 0}, {2, 0, 150, 0}, {0, 1, 0, 30}, {0, 2, 0, 60}, {1, 1, 75, 30},
    };
    SetHandMadeGlyphs(face, u"xxxxx");
    for (const auto& c : cases) {
        CTextLayout layout(&face);
        layout.SetTextType(1);
        layout.SetViewportSize(400, 200);
        layout.SetBoxWidth(0.5f);
        layout.SetBoxHeight(0.5f);
        layout.SetLeading(LeadingFor(40));
        layout.SetHorzAlign(c.horz);
        layout.SetVertAlign(c.vert);
        layout.Render();
        EXPECT_EQ(layout.GetTextWidth(), 200);
        EXPECT_EQ(layout.GetTextHeight(), 100);
        EXPECT_EQ(layout.GetImageWidth(), 256);
        EXPECT_EQ(layout.GetImageHeight(), 128);
        const CGlyph* first = GlyphsOf(layout).front();
        EXPECT_EQ(first->GetX(), c.x) << c.horz << " " << c.vert;
        EXPECT_EQ(first->GetY(), c.y) << c.horz << " " << c.vert;
    }
}

TEST_F(TextLayoutTest, KerningAndTrackingSpaceNeighbours)
{
    // Setting the text again in each round gives the layout new glyphs, without spacing from the
    // round before.
    for (int32_t tracking : {0, 3, -5}) {
        face.SetText(CString(u"AV\nV"));
        CTextLayout layout(&face);
        layout.SetTracking(tracking);
        layout.Render();
        const std::vector<const CGlyph*> glyphs = GlyphsOf(layout);
        ASSERT_EQ(glyphs.size(), 3u);
        const CGlyph& a = *glyphs[0];
        const CGlyph& v = *glyphs[1];
        EXPECT_EQ(a.GetExtraSpace(), 0);
        EXPECT_EQ(v.GetExtraSpace(), tracking + face.GetKerning(a.GetGlyphIndex(), v.GetGlyphIndex()));
        // The literal -2 is the kerning of this pair at 24 points. The check above would also hold
        // if the face reported no kerning at all; this one would not.
        EXPECT_EQ(v.GetX(), a.GetX() + a.GetAdvance() + tracking - 2);
        // The face has no glyph for a line feed, so the next line starts without tracking.
        EXPECT_EQ(glyphs[2]->GetExtraSpace(), 0);
    }
}

TEST_F(TextLayoutTest, WrapsAtTheBoxWidth)
{
    // Text that fills the width exactly stays whole, but a broken word keeps only glyphs that end
    // below the width. At 30, "xxxxx" therefore keeps 10 + 10, since the third glyph would reach
    // 30, and the remaining 30 then fits as it is. A space counts with the word before it, so "x x
    // x" consists of words of 20, 20 and 10. In the last row the first word cannot be broken, so
    // the whole line stays together at 50 rather than breaking between words.
    const struct {
        const char16_t* codes;
        float boxWidth;  // of a 100-pixel viewport
        std::vector<int32_t> lineWidths;
    } cases[] = {
        {u"xx xx xx", 0.65f, {60, 20}},                // words of "xx " are 30 wide
        {u"xx xx xx", 0.6f, {60, 20}},                 // exactly filled
        {u"xxxxxxxxxx", 0.25f, {20, 20, 20, 20, 20}},  // one word broken between glyphs
        {u"xx\nxxxxx", 0.3f, {20, 20, 30}},
        {u"xxx", 0.0f, {30}},  // a word of equal glyphs never breaks below one glyph
        {u"x x x", 0.25f, {20, 20, 10}},
        {u"x x x", -1.0f, {50}},  // a first word that cannot split overflows
    };
    for (const auto& c : cases) {
        SetHandMadeGlyphs(face, c.codes);
        CWrappedTextLayout layout(&face);
        layout.SetTextType(1);
        layout.SetViewportSize(100, 100);
        layout.SetBoxWidth(c.boxWidth);
        layout.SetBoxHeight(1.0f);
        layout.Render();
        std::vector<int32_t> widths;
        for (size_t i = 0; i < layout.GetLines().size(); ++i) {
            widths.push_back(layout.GetLines()[i]->GetWidth());
            EXPECT_EQ(layout.GetLines()[i]->GetY(), static_cast<int32_t>(i) * layout.GetLineHeight());
        }
        EXPECT_EQ(widths, c.lineWidths) << CString(c.codes).ToUtf8() << " at " << c.boxWidth;
    }
}

// Glyph pointers of each word of each line.
using LineShapes = std::vector<std::vector<std::vector<const CGlyph*>>>;

// Comparing pointers tells more than comparing widths: two layouts match only if the same glyph
// objects stand in the same words and lines. The result stays usable after the words are deleted,
// as long as the face keeps its glyphs.
LineShapes ShapesOf(const std::vector<CGlyphLine*>& lines)
{
    LineShapes shapes;
    for (const CGlyphLine* line : lines) {
        shapes.emplace_back();
        for (const CGlyphWord* word : line->GetWords())
            shapes.back().emplace_back(word->begin(), word->end());
    }
    return shapes;
}

// The wrap as it reads: split each line at the width and wrap the overflow next.
LineShapes WrapBySplitting(const std::vector<CGlyphLine*>& unwrapped, int32_t width)
{
    // Only the list of pointers is copied. Split changes the lines themselves, so the layout they
    // came from is no longer unwrapped afterwards.
    std::vector<CGlyphLine*> lines = unwrapped;
    std::vector<std::unique_ptr<CGlyphLine>> made;
    // The size is read again in each pass because the list grows: an overflow goes in right behind
    // its line and is the next one measured.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]->GetWidth() <= width)
            continue;
        // Null means that the line cannot be split; it then stays wider than the width.
        if (CGlyphLine* overflow = lines[i]->Split(width)) {
            made.emplace_back(overflow);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, overflow);
        }
    }
    // The shapes must be taken before the words of the split-off lines are deleted, as they are
    // read through those words.
    LineShapes shapes = ShapesOf(lines);
    // The lines made here, and the words moved onto them, belong to this function. The original
    // lines and the words left on them stay with the layout.
    for (auto& line : made)
        line->DeleteWords();
    return shapes;
}

TEST_F(TextLayoutTest, WrapMatchesSplittingEachOverflowInTurn)
{
    // The generator's sequence is fixed by the C++ standard, so this seed gives the same 300 texts
    // on each run and a failing round can be repeated.
    std::mt19937 random(28);
    for (int round = 0; round < 300; ++round) {
        face.GetGlyphs().DeleteAll();
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const uint32_t pick = random() % 10;
            auto* glyph = new CGlyph;
            // Of ten picks, two give a space, one a line feed and seven an 'x', so short words,
            // empty lines and runs of spaces all turn up. A count of 0 gives an empty text.
            glyph->SetCharCode(pick < 2 ? u' ' : pick == 2 ? u'\n' : u'x');
            // Advances run from -3 to 12 and ink widths from 0 to 13, so some glyphs step
            // backwards and some reach past their advance.
            glyph->SetAdvance(static_cast<int32_t>(random() % 16) - 3);
            glyph->SetBox({0, 0, static_cast<int32_t>(random() % 14), 10});
            face.GetGlyphs().Append(glyph);
        }
        // Widths run from -5 to 60, so zero and negative ones are tried too.
        const int32_t width = static_cast<int32_t>(random() % 66) - 5;
        CTextLayout plain(&face);
        plain.Render();
        // Both layouts work on the same glyph objects, which is what lets their shapes be compared
        // by pointer.
        const LineShapes expected = WrapBySplitting(plain.GetLines(), width);
        CWrappedTextLayout wrapped(&face);
        wrapped.SetTextType(1);
        wrapped.SetViewportSize(width, 100);
        wrapped.SetBoxWidth(1.0f);
        wrapped.SetBoxHeight(1.0f);
        wrapped.Render();
        ASSERT_EQ(ShapesOf(wrapped.GetLines()), expected) << "round " << round << " width " << width;
    }
}

TEST_F(TextLayoutTest, DrawsWhatFreeTypeDrawsWhereTheLayoutPutsIt)
{
    face.SetText(CString(u"gA"));
    CTextLayout layout(&face);
    // With alpha 0 in the text colour the canvas starts with clear alpha, so what is found there
    // later is glyph coverage alone.
    layout.SetTextColor(CColor(0.0f, 1.0f, 0.0f, 0.0f));
    // Scrolling is subtracted from positions: -3 moves the picture 3 pixels right, and 2 below
    // moves it 2 pixels up. The reference positions use + 3 and - 2 to match.
    layout.SetHorzScroll(-3);
    layout.SetVertScroll(2);
    layout.Render();

    // The same glyphs rendered to bitmaps by FreeType itself.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face reference;
    ASSERT_EQ(FT_New_Face(library, (fonttest::kDejaVuFolder + "DejaVuSans.ttf").c_str(), 0, &reference), 0);
    // FreeType takes sizes in 1/64 point, and 24 points at 96 dpi make 32 pixels to the em, the
    // same as the face under test.
    FT_Set_Char_Size(reference, 24 * 64, 24 * 64, 96, 96);
    std::vector<uint8_t> expected(static_cast<size_t>(layout.GetImageWidth()) * layout.GetImageHeight(), 0);
    for (const CGlyph* glyph : GlyphsOf(layout)) {
        ASSERT_EQ(FT_Load_Char(reference, glyph->GetCharCode(), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = reference->glyph;
        const int32_t left = glyph->GetX() + slot->bitmap_left + 3;
        // The baseline lies yMax below the top of the line, and bitmap_top counts upwards from the
        // baseline, so it is subtracted.
        const int32_t top = glyph->GetY() + face.GetMetricsBox().yMax - slot->bitmap_top - 2;
        for (unsigned r = 0; r < slot->bitmap.rows; ++r)
            for (unsigned c = 0; c < slot->bitmap.width; ++c) {
                const int32_t x = left + static_cast<int32_t>(c);
                const int32_t y = top + static_cast<int32_t>(r);
                // Ink outside the canvas is dropped. Where two glyphs cover the same pixel their
                // coverage is ORed, as the painter does when it does not blend.
                if (x >= 0 && y >= 0 && x < layout.GetImageWidth() && y < layout.GetImageHeight())
                    expected[static_cast<size_t>(y * layout.GetImageWidth() + x)] |=
                        slot->bitmap.buffer[r * static_cast<unsigned>(slot->bitmap.pitch) + c];
            }
    }
    FT_Done_Face(reference);
    FT_Done_FreeType(library);
    int inked = 0;
    for (int32_t y = 0; y < layout.GetImageHeight(); ++y)
        for (int32_t x = 0; x < layout.GetImageWidth(); ++x) {
            const uint8_t a = expected[static_cast<size_t>(y * layout.GetImageWidth() + x)];
            // Coverage goes into alpha; colour bytes keep the text colour.
            ASSERT_EQ(PixelAt(layout, x, y), 0x0000FF00u | static_cast<uint32_t>(a) << 24) << x << "," << y;
            inked += a != 0;
        }
    // A blank canvas would match a blank reference, so this makes sure that ink was really
    // compared.
    EXPECT_GT(inked, 100);
}

TEST_F(TextLayoutTest, BlendsTheTextColourOverTheBackColour)
{
    face.SetText(CString(u"I"));
    CTextLayout layout(&face);
    layout.SetUseBackColor(true);
    // The white back colour has alpha 0, so each pixel's final alpha comes from the text alone.
    layout.SetBackColor(CColor(1.0f, 1.0f, 1.0f, 0.0f));
    layout.SetTextColor(CColor(0.0f, 0.0f, 0.5f, 1.0f));
    layout.Render();
    int full = 0;
    for (int32_t y = 0; y < layout.GetImageHeight(); ++y)
        for (int32_t x = 0; x < layout.GetImageWidth(); ++x) {
            const uint32_t p = PixelAt(layout, x, y);
            // The text colour has alpha 1, hence alpha ends as 0 x keep + v, and the coverage can
            // be read back from it.
            const uint32_t v = p >> 24;  // alpha is the coverage over a clear back colour
            const float keep = 1.0f - v / 255.0f;
            // Blue mixes 255 of the back colour with 127.5 of the text; red, checked next, has
            // nothing from the text. At full coverage keep is 0, which leaves blue 127 after the
            // fraction is cut and red 0; at no coverage both stay 255.
            ASSERT_EQ(p & 0xFF, static_cast<uint32_t>(255 * keep + 0.5f * v)) << x << "," << y;
            ASSERT_EQ((p >> 16) & 0xFF, static_cast<uint32_t>(255 * keep)) << x << "," << y;
            full += v == 255;
        }
    EXPECT_GT(full, 20);  // the stem of the I
}

TEST_F(TextLayoutTest, ScriptSetValuesNeverBreakTheLayout)
{
    // The rows push one or two settings at a time to values where plain int sums or a float-to-int
    // conversion would leave their range. Each row runs with both text types, wrapped and
    // unwrapped, which makes 32 layouts.
    const struct {
        const char* what;
        int32_t leading, tracking, scroll, align;
        int32_t viewport;
        float box;
    } cases[] = {
        {"negative leading", -100, 0, 0, 1, 100, 1.0f},
        {"negative tracking", 0, -1000, 0, 2, 100, 1.0f},
        {"extreme tracking", 0, INT_MAX, INT_MIN, 1, 100, 1.0f},
        {"extreme leading", INT_MAX, INT_MIN, INT_MAX, 2, 100, 1.0f},
        {"zero box", 0, 0, 0, 1, 100, 0.0f},
        {"negative box", 3, 3, 0, 2, 100, -5.0f},
        {"huge box fraction", 0, 0, 0, 1, 100, 1.0e30f},
        {"negative viewport", 0, 0, 0, 1, INT_MIN, 1.0f},
    };
    // The text holds a two-character line break, a tab and spaces, so breaking and wrapping both
    // have work to do.
    face.SetText(CString(u"Lorem ipsum dolor\r\nsit\tamet, consectetur adipiscing elit"));
    for (const auto& c : cases) {
        for (int32_t textType : {0, 1}) {
            for (bool wrap : {false, true}) {
                std::unique_ptr<CFont> layout;
                if (wrap)
                    layout = std::make_unique<CWrappedTextLayout>(&face);
                else
                    layout = std::make_unique<CTextLayout>(&face);
                layout->SetTextType(textType);
                layout->SetViewportSize(c.viewport, c.viewport);
                layout->SetBoxWidth(c.box);
                layout->SetBoxHeight(c.box);
                layout->SetLeading(c.leading);
                layout->SetTracking(c.tracking);
                layout->SetHorzScroll(c.scroll);
                layout->SetVertScroll(c.scroll);
                layout->SetHorzAlign(c.align);
                layout->SetVertAlign(c.align);
                ASSERT_NE(layout->Render(), nullptr) << c.what;
                EXPECT_GE(layout->GetImageWidth(), 64) << c.what;
                EXPECT_GE(layout->GetImageHeight(), 64) << c.what;
                // The bound depends on the text length alone, so a wrap at zero or negative width
                // must not keep producing lines.
                EXPECT_LE(layout->GetLines().size(), face.GetGlyphs().GetCount() * 2 + 1) << c.what;
            }
        }
    }
}

TEST_F(TextLayoutTest, RefusesACanvasAboveTheImageCapBeforeAllocating)
{
    face.SetText(CString(u"x"));
    CTextLayout layout(&face);
    layout.SetTextType(1);
    // At 4 bytes a pixel this would take 2^42 bytes, so the exception has to come from a check of
    // the size.
    layout.SetViewportSize(1 << 20, 1 << 20);
    layout.SetBoxWidth(1.0f);
    layout.SetBoxHeight(1.0f);
    try {
        layout.Render();
        ADD_FAILURE() << "a 2^20 x 2^20 canvas was made";
    } catch (const CZVExceptionClass& e) {
        EXPECT_EQ(e.GetCode(), kErrorGeneric);
        EXPECT_STREQ(e.GetReason(), "text canvas too large");
    }
    // The largest canvas within the cap is made.
    layout.SetViewportSize(8192, 8192);
    // The same layout renders again after the exception, so a refused size leaves it usable. This
    // canvas takes 8192 x 8192 x 4 bytes, or 256 MiB.
    EXPECT_NE(layout.Render(), nullptr);
    EXPECT_EQ(layout.GetImageWidth(), 8192);
}

TEST(TextLayout, FaceThatIsNotOpenLaysOutAnEmptyText)
{
    CFontFace face;
    // A face that is not open makes no glyphs from the text, so the layout has one empty line and
    // the smallest canvas, 64 pixels wide.
    face.SetText(CString(u"text"));
    CWrappedTextLayout layout(&face);
    layout.Render();
    EXPECT_EQ(layout.GetLines().size(), 1u);
    EXPECT_EQ(layout.GetImageWidth(), 64);
    // A layout without any face still returns a canvas from Render.
    CTextLayout none(nullptr);
    EXPECT_NE(none.Render(), nullptr);
}

}  // namespace

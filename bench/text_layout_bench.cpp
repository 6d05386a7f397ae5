// A wrapped 2,000-character paragraph set on a face, laid out and drawn by
// CWrappedTextLayout, against FreeType loading and rendering the same glyphs
// itself and copying their coverage into a canvas of the same size: the
// ratio of the two should stay at 2 or below. The last benchmark times the
// worst wraps a text can ask for: the longest text, one glyph or one word per line.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "media/fonts/TextLayout.h"

namespace {

const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPoints = 14.0f;
constexpr int32_t kBoxSide = 600;
constexpr int32_t kCanvasSide = 1024;  // the power of two the box rounds up to

std::u16string Paragraph()
{
    const char16_t* words[] = {u"presentation", u"glyph ",  u"the ",        u"of ",   u"interactive ",
                               u"AV ",          u"layout ", u"wrapped ",    u"text ", u"kerning ",
                               u"line, ",       u"and ",    u"rasterised. "};
    std::u16string text;
    for (size_t i = 0; text.size() < 2000; i = (i * 7 + 3) % 13)
        text += words[i];
    text.resize(2000);
    return text;
}

void BM_WrappedTextLayout(benchmark::State& state)
{
    const CString text(Paragraph());
    CFontFace face;
    if (!face.OpenFromFile(CString(kFontPath), 0) || !face.SetSize(kPoints)) {
        state.SkipWithError("DejaVu Sans does not open");
        return;
    }
    CWrappedTextLayout layout(&face);
    layout.SetTextType(1);
    layout.SetViewportSize(kBoxSide, kBoxSide);
    layout.SetBoxWidth(1.0f);
    layout.SetBoxHeight(1.0f);
    layout.SetTextColor(CColor(0.0f, 0.0f, 0.0f, 0.0f));
    for (auto _ : state) {
        face.SetText(text);
        benchmark::DoNotOptimize(layout.Render());
    }
    state.counters["lines"] = static_cast<double>(layout.GetLines().size());
}

void BM_FreeTypeDirect(benchmark::State& state)
{
    const std::u16string text = Paragraph();
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kFontPath, 0, &face)) {
        state.SkipWithError("DejaVu Sans does not open");
        return;
    }
    FT_Set_Char_Size(face, FT_F26Dot6(kPoints * 64), FT_F26Dot6(kPoints * 64), 96, 96);
    const int lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    const int ascender = int(face->size->metrics.ascender >> 6);
    std::vector<uint8_t> canvas(size_t(kCanvasSide) * kCanvasSide * 4);
    for (auto _ : state) {
        std::memset(canvas.data(), 0, canvas.size());
        int x = 0;
        int y = 0;
        for (char16_t c : text) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER))
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const int advance = int(slot->advance.x >> 6);
            if (x + advance > kBoxSide) {
                x = 0;
                y += lineHeight;
            }
            const FT_Bitmap& bitmap = slot->bitmap;
            for (unsigned r = 0; r < bitmap.rows; ++r) {
                const int row = y + ascender - slot->bitmap_top + int(r);
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int column = x + slot->bitmap_left + int(col);
                    if (row >= 0 && row < kCanvasSide && column >= 0 && column < kCanvasSide)
                        canvas[(size_t(row) * kCanvasSide + size_t(column)) * 4 + 3] |=
                            bitmap.buffer[r * unsigned(bitmap.pitch) + col];
                }
            }
            x += advance;
        }
        benchmark::DoNotOptimize(canvas.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// The longest text wrapped to one glyph (argument 0: one long word) or one
// word (argument 1: "x x x ...") per line.
void BM_WorstWrap(benchmark::State& state)
{
    const bool words = state.range(0) == 1;
    std::u16string text(CFontFace::kMaxTextLength, u'x');
    for (size_t i = 1; words && i < text.size(); i += 2)
        text[i] = u' ';
    CFontFace face;
    if (!face.OpenFromFile(CString(kFontPath), 0) || !face.SetSize(kPoints)) {
        state.SkipWithError("DejaVu Sans does not open");
        return;
    }
    face.SetText(CString(text.substr(0, 2)));
    const int32_t width = face.GetGlyphs()[0]->GetAdvance() + (words ? face.GetGlyphs()[1]->GetAdvance() : 0);
    face.SetText(CString(text));
    CWrappedTextLayout layout(&face);
    layout.SetTextType(1);
    layout.SetViewportSize(width + 1, kBoxSide);  // one fits, two do not
    layout.SetBoxWidth(1.0f);
    layout.SetBoxHeight(1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.Render());
    state.counters["lines"] = static_cast<double>(layout.GetLines().size());
}

}  // namespace

BENCHMARK(BM_WrappedTextLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstWrap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#include "media/fonts/GlyphPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "media/fonts/FontLibrary.h"
#include "media/fonts/Glyph.h"

namespace {

// A glyph whose image is a bitmap of the given mode, rows as stored.
void SetBitmap(CGlyph& glyph, FT_Pixel_Mode mode, unsigned width, unsigned rows, int pitch,
               const std::vector<uint8_t>& bytes)
{
    FT_Glyph image = nullptr;
    ASSERT_EQ(FT_New_Glyph(CFontLibrary::Get().GetHandle(), FT_GLYPH_FORMAT_BITMAP, &image), 0);
    FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(image)->bitmap;
    bitmap.width = width;
    bitmap.rows = rows;
    bitmap.pitch = pitch;
    bitmap.pixel_mode = static_cast<unsigned char>(mode);
    bitmap.num_grays = 256;
    bitmap.buffer = static_cast<unsigned char*>(std::malloc(bytes.size()));  // freed by FreeType
    std::memcpy(bitmap.buffer, bytes.data(), bytes.size());
    glyph.SetImage(image);
}

// The alpha bytes of a 6 x 3 canvas after painting the bitmap at (x0, y0).
std::vector<uint8_t> Paint(FT_Pixel_Mode mode, unsigned width, unsigned rows, int pitch,
                           const std::vector<uint8_t>& bytes, int64_t x0 = 0, int64_t y0 = 0)
{
    CGlyph glyph;
    SetBitmap(glyph, mode, width, rows, pitch, bytes);
    std::vector<uint8_t> canvas(6 * 3 * 4, 0);
    CGlyphPainter(canvas.data(), 6, 3, false, CColor()).Paint(glyph, x0, y0);
    std::vector<uint8_t> alpha;
    for (size_t i = 3; i < canvas.size(); i += 4)
        alpha.push_back(canvas[i]);
    return alpha;
}

TEST(GlyphPainter, ReadsBitmapsByTheirPixelMode)
{
    using A = std::vector<uint8_t>;
    // A one-pixel-wide mono glyph: its pitch is not below its width, yet it holds bits.
    EXPECT_EQ(Paint(FT_PIXEL_MODE_MONO, 1, 2, 1, {0x80, 0x00}),
              (A{255, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_MONO, 10, 1, 2, {0xA5, 0xC0}),
              (A{255, 0, 255, 0, 0, 255, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}));
    // A negative pitch stores the rows bottom up.
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY, 3, 2, -3, {1, 2, 3, 4, 5, 6}),
              (A{4, 5, 6, 0, 0, 0, /**/ 1, 2, 3, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY2, 4, 1, 1, {0xE4}),
              (A{255, 170, 85, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY4, 2, 1, 1, {0xF1}),
              (A{255, 17, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}));
    // Colour and sub-pixel images, and pitches too short for their width, draw nothing.
    EXPECT_EQ(Paint(FT_PIXEL_MODE_LCD, 3, 1, 3, {9, 9, 9}), A(18, 0));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_BGRA, 1, 1, 4, {9, 9, 9, 9}), A(18, 0));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY, 4, 1, 2, {9, 9, 9, 9}), A(18, 0));
}

TEST(GlyphPainter, DropsWhatFallsOutsideTheCanvas)
{
    using A = std::vector<uint8_t>;
    const std::vector<uint8_t> square(9, 200);  // 3 x 3
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY, 3, 3, 3, square, -2, -1),
              (A{200, 0, 0, 0, 0, 0, /**/ 200, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY, 3, 3, 3, square, 5, 2),
              (A{0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 200}));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY, 3, 3, 3, square, INT64_MIN / 2, 0), A(18, 0));
    EXPECT_EQ(Paint(FT_PIXEL_MODE_GRAY, 3, 3, 3, square, 0, INT64_MAX / 2), A(18, 0));
}

TEST(GlyphPainter, BlendsOrOrsCoverage)
{
    std::vector<uint8_t> canvas = {200, 100, 50, 10};
    CGlyphPainter(canvas.data(), 1, 1, false, CColor()).Cover(0, 0, 0x21);
    EXPECT_EQ(canvas, (std::vector<uint8_t>{200, 100, 50, 10 | 0x21}));
    canvas = {200, 100, 50, 10};
    CGlyphPainter(canvas.data(), 1, 1, true, CColor(1.0f, 0.5f, 0.0f, 1.0f)).Cover(0, 0, 51);
    // keep = 0.8: blue 200 x 0.8 + 0, green 100 x 0.8 + 0.5 x 51, red 50 x 0.8 + 51, alpha 10 x 0.8 + 51
    EXPECT_EQ(canvas, (std::vector<uint8_t>{160, 105, 91, 59}));
}

}  // namespace

#include "media/fonts/GlyphWord.h"

#include <gtest/gtest.h>

#include <memory>

#include "media/fonts/GlyphTestSupport.h"

namespace {

using glyphtest::CGlyphPool;

CGlyphWord MakeWord(CGlyphPool& pool, std::initializer_list<int32_t> widths)
{
    CGlyphWord word;
    for (int32_t width : widths)
        word.Add(pool.Make(width));
    return word;
}

TEST(GlyphWord, WidthAddsTheLastGlyphsOverhang)
{
    CGlyphPool pool;
    CGlyphWord word;
    EXPECT_EQ(word.GetWidth(), 0);
    word.Add(pool.MakeBoxed(10, 0, {0, 0, 14, 12}));  // overhang of a glyph not last does not count
    word.Add(pool.MakeBoxed(8, 2, {0, -2, 13, 5}));   // an italic last glyph: 3 past its room
    EXPECT_EQ(word.GetWidth(), 10 + 10 + 3);
    EXPECT_EQ(word.GetWidest(), 10);
    EXPECT_EQ(word.GetTallest(), 12);
}

TEST(GlyphWord, PlacesGlyphsAfterTheirExtraSpace)
{
    CGlyphPool pool;
    CGlyphWord word;
    CGlyph* a = pool.Make(10);
    CGlyph* b = pool.Make(6, 3);
    CGlyph* c = pool.Make(4, -1);
    word.Add(a);
    word.Add(b);
    word.Add(c);
    word.SetX(100);
    word.SetY(7);
    word.ShowGlyphs();
    EXPECT_EQ(a->GetX(), 100);
    EXPECT_EQ(b->GetX(), 113);
    EXPECT_EQ(c->GetX(), 118);
    for (CGlyph* glyph : {a, b, c}) {
        EXPECT_EQ(glyph->GetY(), 7);
        EXPECT_TRUE(glyph->IsVisible());
    }
}

TEST(GlyphWord, SplitKeepsTheGlyphsBelowTheLimit)
{
    const struct {
        int32_t width;
        bool allowed;
        size_t kept;  // glyphs this word keeps; all three when nothing splits
    } cases[] = {
        {25, true, 2},   // 10 + 10 stays below 25
        {20, true, 1},   // the second glyph reaches 20 and begins the rest
        {5, true, 3},    // the limit becomes the widest glyph, 10: the first glyph reaches it
        {30, true, 3},   // fits
        {45, true, 3},   // fits
        {25, false, 3},  // not allowed
        {0, true, 3},    // limit 10 again
        {-7, true, 3},
    };
    for (const auto& c : cases) {
        CGlyphPool pool;
        CGlyphWord word = MakeWord(pool, {10, 10, 10});
        std::unique_ptr<CGlyphWord> rest(word.Split(c.width, c.allowed));
        EXPECT_EQ(word.GetCount(), c.kept) << c.width;
        EXPECT_EQ(rest != nullptr, c.kept < 3) << c.width;
        if (rest) {
            EXPECT_EQ(rest->GetCount(), 3 - c.kept);
            EXPECT_EQ(rest->GetWidth() + word.GetWidth(), 30);
        }
    }
}

TEST(GlyphWord, SplitRecomputesBothPartsMaxima)
{
    CGlyphPool pool;
    CGlyphWord word;
    word.Add(pool.MakeBoxed(4, 0, {0, 0, 4, 3}));
    word.Add(pool.MakeBoxed(5, 0, {0, 0, 5, 4}));
    word.Add(pool.MakeBoxed(12, 0, {0, 0, 12, 20}));
    std::unique_ptr<CGlyphWord> rest(word.Split(12, true));
    ASSERT_TRUE(rest);
    EXPECT_EQ(word.GetWidest(), 5);
    EXPECT_EQ(word.GetTallest(), 4);
    EXPECT_EQ(word.GetWidth(), 9);
    EXPECT_EQ(rest->GetWidest(), 12);
    EXPECT_EQ(rest->GetTallest(), 20);
}

}  // namespace

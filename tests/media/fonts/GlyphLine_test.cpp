/*
 * Checks how a line of words measures, places and splits itself, using glyphs of exact widths so
 * that the expected numbers can be added up by hand. Each test makes a glyph pool and then a line
 * over it; the pool is declared first, so the glyphs outlive the line that points to them. Words
 * are freed only by DeleteWords, and a line returned by Split needs that call of its own.
 */
#include "media/fonts/GlyphLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/fonts/GlyphTestSupport.h"

namespace {

using glyphtest::CGlyphPool;

// A line that deletes its words, of words made of glyphs of the given widths.
struct CTestLine {
    // An empty width list still makes a word, one without glyphs and of width 0.
    CTestLine(CGlyphPool& pool, std::vector<std::vector<int32_t>> words)
    {
        for (const auto& widths : words) {
            auto* word = new CGlyphWord;
            for (int32_t width : widths)
                word->Add(pool.Make(width));
            line.Add(word);
        }
    }
    ~CTestLine() { line.DeleteWords(); }
    CGlyphLine line;
};

std::vector<int32_t> WordWidths(const CGlyphLine& line)
{
    std::vector<int32_t> widths;
    for (const CGlyphWord* word : line.GetWords())
        widths.push_back(word->GetWidth());
    return widths;
}

TEST(GlyphLine, SplitMovesTheOverflowToANewLine)
{
    // A later word that does not fit moves whole: at 35 the second 20 would end at 40, so it
    // leaves even though one of its glyphs had room. Only a first word is broken inside: at 25 the
    // 30-wide word keeps 10 + 10, and its last glyph begins the new line ahead of the other word.
    // When the first word cannot be broken, nothing moves, not even the words after it.
    const struct {
        const char* what;
        std::vector<std::vector<int32_t>> words;
        int32_t width;
        std::vector<int32_t> kept;      // word widths left on the line
        std::vector<int32_t> overflow;  // word widths of the new line; empty: no split
    } cases[] = {
        {"fits exactly", {{10, 10}, {10}}, 30, {20, 10}, {}},
        {"wider than needed", {{10, 10}, {10}}, 100, {20, 10}, {}},
        {"second word overflows", {{10, 10}, {10, 10}, {10}}, 35, {20}, {20, 10}},
        {"stops once the width is reached", {{10}, {10}, {10}}, 20, {10, 10}, {10}},
        {"first word split inside", {{10, 10, 10}, {10}}, 25, {20}, {10, 10}},
        {"first word cannot split", {{10, 10, 10}, {10}}, 5, {30, 10}, {}},
        {"single glyph wider than the width", {{40}}, 5, {40}, {}},
        {"empty word first", {{}, {10, 10}}, 15, {0}, {20}},
        {"zero width", {{}, {10}}, 0, {0}, {10}},
    };
    for (const auto& c : cases) {
        CGlyphPool pool;
        CTestLine test(pool, c.words);
        std::unique_ptr<CGlyphLine> overflow(test.line.Split(c.width));
        EXPECT_EQ(WordWidths(test.line), c.kept) << c.what;
        // A null result, which means no split, is compared as an empty list.
        EXPECT_EQ(overflow ? WordWidths(*overflow) : std::vector<int32_t>{}, c.overflow) << c.what;
        if (overflow)
            overflow->DeleteWords();
    }
}

TEST(GlyphLine, SplitRecomputesTheKeptMaxima)
{
    CGlyphPool pool;
    CTestLine test(pool, {{10}, {10, 10, 10}});
    std::unique_ptr<CGlyphLine> overflow(test.line.Split(15));
    ASSERT_TRUE(overflow);
    // Before the split the widest word was 30. That word has moved away, so the old maximum must
    // not remain on the kept line.
    EXPECT_EQ(test.line.GetWidth(), 10);
    EXPECT_EQ(test.line.GetWidest(), 10);
    EXPECT_EQ(overflow->GetWidth(), 30);
    EXPECT_EQ(overflow->GetWidest(), 30);
    overflow->DeleteWords();
}

TEST(GlyphLine, PlacesWordsOneAfterAnother)
{
    CGlyphPool pool;
    CTestLine test(pool, {{10, 5}, {7}});
    test.line.SetX(40);
    test.line.SetY(12);
    test.line.ShowGlyphs();
    std::vector<int32_t> xs;
    for (const CGlyphWord* word : test.line.GetWords())
        for (const CGlyph* glyph : *word) {
            xs.push_back(glyph->GetX());
            EXPECT_EQ(glyph->GetY(), 12);
            EXPECT_TRUE(glyph->IsVisible());
        }
    // The first word starts at 40 and its second glyph at 40 + 10 = 50. The second word follows at
    // 40 + 15 = 55.
    EXPECT_EQ(xs, (std::vector<int32_t>{40, 50, 55}));
    EXPECT_EQ(test.line.GetX(), 40);
    EXPECT_EQ(test.line.GetY(), 12);
    EXPECT_EQ(test.line.GetTallest(), 10);
}

TEST(GlyphLine, AssignmentSharesWordsAndRecomputesMaxima)
{
    CGlyphPool pool;
    CTestLine test(pool, {{10, 5}, {7}});
    // The copy points to the same words as test.line, so DeleteWords must run on one of the two
    // only; here CTestLine's destructor does it.
    CGlyphLine copy;
    copy = test.line;
    EXPECT_EQ(copy.GetWords(), test.line.GetWords());
    EXPECT_EQ(copy.GetWidth(), 22);
    EXPECT_EQ(copy.GetWidest(), 15);
}

}  // namespace

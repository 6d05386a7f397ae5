/*
 * Checks the measures a glyph derives from its advance, extra space and ink box, the state of a
 * new glyph, and who deletes the glyphs of a list.
 */
#include "media/fonts/Glyph.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Counts in the test's own variable, which outlives the glyph. Deleting through a CGlyph pointer
// still gets here because the base destructor is virtual.
struct CountedGlyph : CGlyph {
    explicit CountedGlyph(int& deletions) : m_Deletions(deletions) {}
    ~CountedGlyph() override { ++m_Deletions; }
    int& m_Deletions;
};

TEST(Glyph, MeasuresFromAdvanceExtraSpaceAndBox)
{
    // The overhang is the box width less the total advance: (14 - 1) - (10 + 2) = 1. In the last
    // row the true width is 4294967295 and the true room 4294967294, so the overhang is 1 although
    // the reported total and height stop at INT_MAX.
    const struct {
        int32_t advance, extra;
        CGlyphBox box;
        int32_t total, overhang, height;
    } cases[] = {
        {10, 2, {1, -3, 14, 7}, 12, 1, 10},  // ink one pixel past the room taken
        {10, 2, {0, 0, 12, 5}, 12, 0, 5},    // ink within the advance
        {10, -4, {0, 0, 8, 1}, 6, 2, 1},     // negative tracking
        {INT_MAX, INT_MAX, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, 1, INT_MAX},  // saturates
    };
    for (const auto& c : cases) {
        CGlyph glyph;
        glyph.SetAdvance(c.advance);
        glyph.SetExtraSpace(c.extra);
        glyph.SetBox(c.box);
        EXPECT_EQ(glyph.GetTotalAdvance(), c.total) << c.advance << " " << c.extra;
        EXPECT_EQ(glyph.GetOverhang(), c.overhang) << c.advance << " " << c.extra;
        EXPECT_EQ(glyph.GetHeight(), c.height) << c.advance << " " << c.extra;
    }
}

TEST(Glyph, NewGlyphIsZeroWithoutImage)
{
    CGlyph glyph;
    EXPECT_EQ(glyph.GetImage(), nullptr);
    EXPECT_EQ(glyph.GetBox(), CGlyphBox{});
    // The combined bits are 0 only if each of the six values is 0.
    EXPECT_EQ(glyph.GetX() | glyph.GetY() | glyph.GetGlyphIndex() | glyph.GetCharCode() | glyph.GetAdvance() |
                  glyph.GetExtraSpace(),
              0);
    EXPECT_FALSE(glyph.IsVisible());
}

TEST(GlyphList, OnlyDeleteAllDeletesAndCopiesShareTheGlyphs)
{
    int deletions = 0;
    {
        CGlyphList list;
        list.Append(new CountedGlyph(deletions));
        list.Append(new CountedGlyph(deletions));
        {
            CGlyphList copy(list);
            EXPECT_EQ(copy[1], list[1]);
        }  // the copy's end leaves the glyphs alone
        EXPECT_EQ(deletions, 0);
        list.DeleteAll();
        EXPECT_EQ(deletions, 2);
        EXPECT_TRUE(list.IsEmpty());
        // The first call also emptied the list, so a second one finds nothing to delete twice.
        list.DeleteAll();
        EXPECT_EQ(deletions, 2);
    }
    EXPECT_EQ(deletions, 2);
}

}  // namespace

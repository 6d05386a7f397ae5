/*
 * Checks two ways of turning text into a colour. ParseColor returns a status and, on success,
 * writes a value that can include alpha; ColorValue returns just the RGB part and also accepts
 * decimal and "0x" numbers. ColorValue has no status, so text it cannot read gives 0, the same as
 * black.
 */
#include "shell/options/ColorParser.h"

#include <gtest/gtest.h>

namespace {

// An expected 0 stands for text that gives no colour, as with "#12" or "lightgray".
struct ColorCase {
    const char16_t* text;
    uint32_t expected;
};

class BorderColor : public testing::TestWithParam<ColorCase> {};

TEST_P(BorderColor, BecomesRgb)
{
    EXPECT_EQ(ColorValue(CString(GetParam().text)), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, BorderColor, testing::Values(
    ColorCase{u"#FF8000", 0xFF8000},
    ColorCase{u"orange", 0xFFA500},
    ColorCase{u"Orange", 0xFFA500},
    ColorCase{u" \tORANGE\r\n", 0xFFA500},
    ColorCase{u"0x00ff00", 0x00FF00},
    ColorCase{u"ab0x", 0xAB0},          // "0x" anywhere makes it hexadecimal
    ColorCase{u"255", 255},
    ColorCase{u"12abc", 12},
    ColorCase{u"#12", 0},
    ColorCase{u"#1234", 0},
    ColorCase{u"#11223344", 0x223344},  // alpha masked off
    ColorCase{u"lightgrey", 0xD3D3D3},
    ColorCase{u"lightgray", 0},
    ColorCase{u"aliceblue", 0xF0F8FF},
    ColorCase{u"yellowgreen", 0x9ACD32},
    ColorCase{u"nocolour", 0},
    ColorCase{u"", 0}));
// clang-format on

TEST(ParseColor, HashFormsAndFailureCodes)
{
    uint32_t value = 7;
    EXPECT_EQ(ParseColor(CString(u"#a"), value), kColorParseInvalid);
    EXPECT_EQ(ParseColor(CString(u"#abcd"), value), kColorParseFailed);
    EXPECT_EQ(ParseColor(CString(u"nothing"), value), kColorParseFailed);
    // None of the three failures touched the output, so a caller's preset value survives.
    EXPECT_EQ(value, 7u);

    EXPECT_EQ(ParseColor(CString(u"#102030"), value), 0u);
    // Six digits get an opaque alpha of FF in front, while the eight digits below bring their own.
    EXPECT_EQ(value, 0xFF102030u);
    EXPECT_EQ(ParseColor(CString(u"#10203040"), value), 0u);
    EXPECT_EQ(value, 0x10203040u);
    EXPECT_EQ(ParseColor(CString(u"#1020304"), value), 0u);  // padded with one f
    EXPECT_EQ(value, 0xF1020304u);
    EXPECT_EQ(ParseColor(CString(u"#1020304z"), value), 0u);  // seven digits count as six
    EXPECT_EQ(value, 0x102030u);
    EXPECT_EQ(ParseColor(CString(u"#10203040ff"), value), 0u);  // cut to eight digits
    EXPECT_EQ(value, 0x10203040u);
    EXPECT_EQ(ParseColor(CString(u"#1020zz"), value), 0u);  // "ff1020" read, then a stop
    EXPECT_EQ(value, 0xFF1020u);
    // With "ff" in front, only the four digits "ff10" come before the stop, which is too few;
    // "ff1020" above had six.
    EXPECT_EQ(ParseColor(CString(u"#10zzzz"), value), kColorParseFailed);
}

TEST(ParseColor, FindsEveryEndOfTheTable)
{
    uint32_t value = 0;
    // The first two are the alphabetical ends of the named web colours, where a search that stops
    // one entry short would fail.
    for (const char16_t* name : {u"aliceblue", u"yellowgreen", u"mediumseagreen", u"black", u"white"})
        EXPECT_EQ(ParseColor(CString(name), value), 0u) << CString(name).ToUtf8();
    ParseColor(CString(u"WHITE"), value);
    // A name gives opaque alpha as well, and its case does not matter.
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

}  // namespace

/*
 * Checks the conversion of single characters to code page bytes, and of whole byte strings back to
 * text. Encoding reports a character the page lacks as zero bytes, while decoding refuses the
 * whole string and leaves the text empty.
 */
#include "media/fonts/CodePages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CodePages, EncodesOneCharacter)
{
    const struct {
        uint32_t codePage;
        char16_t c;
        std::vector<uint8_t> bytes;  // empty: the page has none
    } cases[] = {
        {kCodePageBig5, u'\u4E2D', {0xA4, 0xA4}},
        {kCodePageGbk, u'\u4E2D', {0xD6, 0xD0}},
        {kCodePageBig5, u'A', {0x41}},
        {kCodePageGbk, u'\r', {0x0D}},
        {kCodePageBig5, u'\u0E01', {}},
        {kCodePageGbk, u'\xD800', {}},  // a lone surrogate
        {kCodePageSymbol, u'\uF041', {0x41}},
        {kCodePageSymbol, u'\uF0FF', {0xFF}},
        {kCodePageSymbol, u'\n', {0x0A}},
        {kCodePageSymbol, u'A', {}},
        {kCodePageSymbol, u'\uF01F', {}},
        {1252, u'A', {}},  // a page the fonts never use
    };
    for (const auto& c : cases) {
        CCodePageEncoder encoder(c.codePage);
        // Two bytes are enough for any character in these pages; the returned count says how many
        // were written. On the symbol page that is the low byte, so U+F041 gives 0x41.
        uint8_t bytes[2] = {};
        const int32_t count = encoder.Encode(c.c, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), c.bytes) << c.codePage << " " << int(c.c);
    }
}

TEST(CodePages, DecodesTextOrRefusesIt)
{
    std::u16string text;
    // The space also ends the escape; without it the A would be read as another hex digit.
    EXPECT_TRUE(DecodeCodePage("\xD6\xD0 A", kCodePageGbk, text));
    EXPECT_EQ(text, u"\u4E2D A");
    EXPECT_TRUE(DecodeCodePage("\xA4\xA4", kCodePageBig5, text));
    EXPECT_EQ(text, u"\u4E2D");
    EXPECT_FALSE(DecodeCodePage("\xA4", kCodePageBig5, text));  // half a character
    // The text held a character from the call before, so a refusal must clear it.
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(DecodeCodePage("abc", kCodePageSymbol, text));
}

}  // namespace

#include "foundation/text/VisibleText.h"

#include <gtest/gtest.h>

namespace {

// Whatever a presentation hides in a command line shows, and an ordinary
// one shows as it is.
TEST(VisibleText, WhatWouldNotShowIsWrittenOut)
{
    const struct {
        std::u16string text;
        std::u16string shown;
    } rows[] = {
        {u"xcalc -geometry 80x24", u"xcalc -geometry 80x24"},
        {u"", u""},
        {u"   ", u"␣␣␣"},
        {u"  rm -rf ~", u"␣␣rm -rf ~"},
        {u"a  b ", u"a␣␣b␣"},
        {std::u16string(u"a\0b", 3), u"a⟨U+0000⟩b"},
        {u"ls\rrm -rf ~\n", u"ls⟨U+000D⟩rm -rf ~⟨U+000A⟩"},
        {u"a\tb\x1b[2Jc", u"a⟨U+0009⟩b⟨U+001B⟩[2Jc"},
        // Marks that turn the text around, or show nothing at all.
        {u"gpj.\u202Eexe", u"gpj.⟨U+202E⟩exe"},
        {u"a\u200Bb\u2066c\uFEFF", u"a⟨U+200B⟩b⟨U+2066⟩c⟨U+FEFF⟩"},
        {u"a\u00A0b\u3000c\u2028", u"a⟨U+00A0⟩b⟨U+3000⟩c⟨U+2028⟩"},
        {u"\U000E0041tag", u"⟨U+E0041⟩tag"},
        {u"\xD800x\xDC00", u"⟨U+D800⟩x⟨U+DC00⟩"},
        // The marks themselves, so that the result reads one way.
        {u"␣⟨U+0041⟩", u"⟨U+2423⟩⟨U+27E8⟩U+0041⟩"},
        // Letters of other scripts and characters outside the first plane stay.
        {u"Grüße 日本 \U0001F600", u"Grüße 日本 \U0001F600"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MakeTextVisible(row.text), row.shown) << CString(row.text).ToUtf8();
}

}  // namespace

/*
 * Checks the one-line text form of a font record in both directions, first with entries that must
 * survive a round trip and then with damaged ones that must still decode without an error.
 */
#include "media/fonts/FontCatalogueEntry.h"

#include <gtest/gtest.h>

namespace {

// The record's first string is left out of the text. A backslash goes before each comma or
// backslash inside a field, so "Odd, Name" is written as "Odd\, Name" and is not split on reading.
TEST(FontCatalogueEntry, WritesEveryFieldFollowedByACommaAndReadsItBack)
{
    const struct {
        CFontRecord record;
        const char16_t* text;
    } cases[] = {
        {{CString(), CString(u"DejaVuSans-Bold.ttf"), CString(u"DejaVu Sans Bold"), CString(u"Bold"), 0, false, true},
         u"DejaVuSans-Bold.ttf,DejaVu Sans Bold,Bold,0,false,true,"},
        {{CString(), CString(u"fonts.ttc"), CString(u"Odd, Name"), CString(), 3, true, false},
         u"fonts.ttc,Odd\\, Name,,3,true,false,"},
        {{CString(), CString(u"back\\slash,.ttf"), CString(u"A"), CString(u"\\"), 65535, true, true},
         u"back\\\\slash\\,.ttf,A,\\\\,65535,true,true,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeFontEntry(c.record).ToU16String(), c.text);
        EXPECT_EQ(DecodeFontEntry(CString(c.text)), c.record) << CString(c.text).ToUtf8();
    }
}

TEST(FontCatalogueEntry, MalformedEntriesGiveEmptyOrZeroFields)
{
    // Missing fields become empty, 0 or false. "x1", "-4" and 99999999999, which is beyond 32
    // bits, all give index 0; "TRUE" gives false because only lower case counts; a lone backslash
    // at the end is dropped.
    const struct {
        const char16_t* text;
        CFontRecord record;
    } cases[] = {
        {u"", {}},
        {u"a.ttf", {CString(), CString(u"a.ttf"), CString(), CString(), 0, false, false}},
        {u"a.ttf,Face,,x1,TRUE,true", {CString(), CString(u"a.ttf"), CString(u"Face"), CString(), 0, false, true}},
        {u"a.ttf,Face,,-4,,", {CString(), CString(u"a.ttf"), CString(u"Face"), CString(), 0, false, false}},
        {u"a.ttf,Face,,99999999999,,", {CString(), CString(u"a.ttf"), CString(u"Face"), CString(), 0, false, false}},
        {u"a.ttf\\", {CString(), CString(u"a.ttf"), CString(), CString(), 0, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeFontEntry(CString(c.text)), c.record) << CString(c.text).ToUtf8();
}

}  // namespace

#include "foundation/text/TextConvert.h"

#include <gtest/gtest.h>

#include "foundation/text/CString.h"

namespace {

// What the host names in bytes comes back as the same bytes, whatever they
// are: a byte outside a well-formed sequence is kept as U+DC00 + the byte
// (U+DC80 to U+DCFF), where a text read as UTF-8 gets U+FFFD.
TEST(TextConvert, BytesThatAreNotUtf8AreKeptInANameAndComeBackTheSame)
{
    const struct {
        std::string bytes;
        std::u16string kept;
        std::u16string read;
    } rows[] = {
        {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", u"caf\u00E9 \u65E5 \U0001F600", u"caf\u00E9 \u65E5 \U0001F600"},
        {"a\xFF.zm", u"a\xDCFF.zm", u"a\xFFFD.zm"},
        {"\x80\xBF", u"\xDC80\xDCBF", u"\xFFFD\xFFFD"},
        // Cut short at the end and in the middle.
        {"x\xE6\x97", u"x\xDCE6\xDC97", u"x\xFFFD\xFFFD"},
        {"\xE6\x97y", u"\xDCE6\xDC97y", u"\xFFFD\xFFFDy"},
        // Overlong "/", an encoded surrogate, past U+10FFFF: never characters.
        {"\xC0\xAF", u"\xDCC0\xDCAF", u"\xFFFD\xFFFD"},
        {"\xED\xB3\xBF", u"\xDCED\xDCB3\xDCBF", u"\xFFFD\xFFFD\xFFFD"},
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        // The UTF-8 of U+FFFD is a character like any other.
        {"a\xEF\xBF\xBD.zm", u"a\xFFFD.zm", u"a\xFFFD.zm"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(Utf8ToUtf16KeepingBytes(row.bytes), row.kept);
        EXPECT_EQ(Utf8ToUtf16(row.bytes), row.read);
        EXPECT_EQ(Utf16ToUtf8(row.kept), row.bytes);
        const CString name = CString::FromAnsi(row.bytes.c_str());
        EXPECT_EQ(name.ToU16String(), row.kept);
        EXPECT_EQ(name.ToUtf8(), row.bytes);
    }
    // Two names that differ in bytes stay two names.
    EXPECT_NE(CString::FromAnsi("a\xFF.zm"), CString::FromAnsi("a\xEF\xBF\xBD.zm"));
    // Other unpaired surrogates still have no bytes of their own.
    EXPECT_EQ(Utf16ToUtf8(u"\xD800|\xDC7F|\xDD00"), "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD");
}

}  // namespace

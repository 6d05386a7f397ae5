/*
 * Pins down the observable rules of the shared, copy-on-write string: when two strings use one
 * block, how text converts to and from bytes, and what searching and editing do at their limits.
 * Pointer equality of GetText and the share count reveal whether a block is shared or has moved.
 * The later tests cover block sizes, raised errors, formatting and the count of live instances.
 */
#include "foundation/text/CString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "foundation/errors/ZVException.h"

namespace {

TEST(CString, CopySharesBlockUntilChanged)
{
    CString a(u"hello");
    CString b(a);
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetShareCount(), 2);

    // Appending must first give b a block of its own. Otherwise a would change too, and its share
    // count would not fall back to 1.
    b.Append(u"!");
    EXPECT_TRUE(a.EqualsWide(u"hello"));
    EXPECT_TRUE(b.EqualsWide(u"hello!"));
    EXPECT_EQ(a.GetShareCount(), 1);

    CString c(a);
    c.MakeUpper();
    EXPECT_TRUE(a.EqualsWide(u"hello"));
    EXPECT_TRUE(c.EqualsWide(u"HELLO"));

    CString d(a);
    d.Delete(0, 1);
    EXPECT_TRUE(a.EqualsWide(u"hello"));
    EXPECT_TRUE(d.EqualsWide(u"ello"));
    EXPECT_EQ(a.GetShareCount(), 1);
}

TEST(CString, EmptyStringsShareTheEmptyText)
{
    // A null source with kToTerminator counts as length 0 and ends on the same static text as a
    // default-made string.
    CString fromNull(static_cast<const char16_t*>(nullptr), kToTerminator);
    CString plain;
    EXPECT_EQ(fromNull.GetLength(), 0);
    EXPECT_EQ(plain.GetText(), CString::EmptyText());
    EXPECT_EQ(fromNull.GetText(), CString::EmptyText());

    CString s(u"abc");
    // A negative length is ignored, while 0 gives up the block for the shared empty text.
    s.SetLength(-1);
    EXPECT_EQ(s.GetLength(), 3);
    s.SetLength(0);
    EXPECT_EQ(s.GetText(), CString::EmptyText());
}

TEST(CString, NarrowBytesWidenWithSignExtension)
{
    // The byte 0xE9 is negative as a signed char, so it widens to 0xFFE9. Narrowing keeps the low
    // byte and gives 0xE9 back, and a search for that char must widen it the same way to find it
    // at 1.
    const char bytes[] = {'a', static_cast<char>(0xE9), 0};
    CString s(bytes);
    ASSERT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.GetAt(1), 0xFFE9);
    EXPECT_EQ(static_cast<unsigned char>(s.GetNarrowText()[1]), 0xE9);
    EXPECT_EQ(s.ReverseFindChar(static_cast<char>(0xE9)), 1);

    // Narrowing is lossy above one byte: 0x0141 keeps only 0x41.
    CString polish(u"\u0141");
    EXPECT_EQ(polish.GetNarrowText()[0], 0x41);
}

TEST(CString, AnsiFormIsUtf8)
{
    // Here bytes are decoded, not widened: five bytes become four characters, C3 A9 giving the
    // single U+00E9.
    CString s = CString::FromAnsi("caf\xC3\xA9");
    ASSERT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetAt(3), 0xE9);
    EXPECT_STREQ(s.GetAnsiText(), "caf\xC3\xA9");
}

TEST(CString, CachesAreDroppedOnChange)
{
    CString s("abc");
    // This first call makes the narrow form. If the append kept it, the next call would still
    // return "abc".
    EXPECT_STREQ(s.GetNarrowText(), "abc");
    s.AppendNarrow("d");
    EXPECT_STREQ(s.GetNarrowText(), "abcd");
    EXPECT_STREQ(s.GetAnsiText(), "abcd");
}

TEST(CString, Comparison)
{
    EXPECT_TRUE(CString(u"ABC").EqualsText(u"abc", -2, false));
    // Ignoring case does not pair these two accented letters.
    EXPECT_FALSE(CString(u"\u00C9").EqualsText(u"\u00E9", -2, false));
    EXPECT_TRUE(CString().EqualsText(u"", -2, true));
    EXPECT_TRUE(CString("abc").EqualsNarrow("abc"));

    EXPECT_TRUE(CString(u"ab") < CString(u"abc"));
    EXPECT_FALSE(CString(u"abc") < CString(u"ab"));
    EXPECT_TRUE(CString(u"abc") < CString(u"abd"));
    // The order is not that of the character values: 0x0100 is greater than 0x41 yet sorts first,
    // as when low bytes are compared first, 00 before 41. Ordered containers such as the map below
    // depend on it.
    EXPECT_TRUE(CString(u"\u0100") < CString(u"A"));
    EXPECT_FALSE(CString(u"A") < CString(u"A"));

    std::map<CString, int> ordered{{CString(u"A"), 1}, {CString(u"\u0100"), 2}};
    EXPECT_EQ(ordered.begin()->second, 2);
}

TEST(CString, Searching)
{
    CString s(u"abcabc");
    // An empty pattern is found at 0 going forward but never going backward.
    EXPECT_EQ(s.Find(CString()), 0);
    EXPECT_EQ(s.ReverseFind(CString()), kNotFound);
    EXPECT_EQ(CString().Find(CString(u"a")), kNotFound);
    EXPECT_EQ(CString().ReverseFind(CString(u"a")), kNotFound);
    EXPECT_EQ(s.Find(CString(u"ca")), 2);
    // Starting at 1 passes over the match at 0 and finds the one at 3. A start of -1, or of 6,
    // which is the length, finds nothing.
    EXPECT_EQ(s.FindFrom(CString(u"abc"), 1), 3);
    EXPECT_EQ(s.FindFrom(CString(u"abc"), -1), kNotFound);
    EXPECT_EQ(s.FindFrom(CString(u"abc"), 6), kNotFound);
    EXPECT_EQ(s.ReverseFind(CString(u"abc")), 3);
    EXPECT_EQ(s.ReverseFind(CString(u"x")), kNotFound);
}

TEST(CString, Mid)
{
    CString s(u"hello");
    // Asking for the whole text returns the same block rather than a copy.
    EXPECT_EQ(s.Mid(0, 5).GetText(), s.GetText());
    EXPECT_TRUE(s.Mid(1, 0).IsEmpty());
    EXPECT_TRUE(s.Mid(5).IsEmpty());
    EXPECT_TRUE(s.Mid(-1).IsEmpty());
    EXPECT_TRUE(s.Mid(2).EqualsWide(u"llo"));
    EXPECT_TRUE(s.Mid(1, 2).EqualsWide(u"el"));
    // A count past the end is cut: only two characters remain from index 3.
    EXPECT_TRUE(s.Mid(3, 100).EqualsWide(u"lo"));
}

TEST(CString, InsertDeleteTrim)
{
    CString s(u"abc");
    s.Insert(3, u"d");
    EXPECT_TRUE(s.EqualsWide(u"abcd"));
    // An index equal to the length appends, as above, but one beyond it leaves the text alone.
    s.Insert(9, u"x");
    EXPECT_TRUE(s.EqualsWide(u"abcd"));
    s.Insert(1, u"XY");
    EXPECT_TRUE(s.EqualsWide(u"aXYbcd"));
    s.Delete(3, 100);
    EXPECT_TRUE(s.EqualsWide(u"aXY"));
    // With this negative count, everything from index 1 on goes.
    s.Delete(1, -2);
    EXPECT_TRUE(s.EqualsWide(u"a"));

    CString t(u"a  ");
    t.TrimRight();
    EXPECT_TRUE(t.EqualsWide(u"a"));
    CString spaces(u"   ");
    spaces.TrimRight();
    EXPECT_TRUE(spaces.IsEmpty());
    CString left(u" \t\r\nx");
    left.TrimLeft();
    EXPECT_TRUE(left.EqualsWide(u"x"));
    CString allSpace(u"   ");
    allSpace.TrimLeft();
    EXPECT_TRUE(allSpace.IsEmpty());
}

TEST(CString, Replace)
{
    // The inserted text is not searched again. Otherwise each "aa" would offer new matches and the
    // loop would not end.
    CString s(u"aaa");
    EXPECT_EQ(s.Replace(CString(u"a"), CString(u"aa")), 3);
    EXPECT_TRUE(s.EqualsWide(u"aaaaaa"));

    CString t(u"x-y-z");
    EXPECT_EQ(t.Replace(CString(u"-"), CString()), 2);
    EXPECT_TRUE(t.EqualsWide(u"xyz"));

    // An empty pattern changes nothing instead of looping forever.
    EXPECT_EQ(t.Replace(CString(), CString(u"q")), 0);
    EXPECT_TRUE(t.EqualsWide(u"xyz"));

    CString whole(u"ab");
    // The pattern is the string being changed, so its text must stay readable until the replacing
    // is done.
    EXPECT_EQ(whole.Replace(whole, CString(u"c")), 1);
    EXPECT_TRUE(whole.EqualsWide(u"c"));
}

TEST(CString, AppendingItself)
{
    CString s(u"ab");
    // The source points into the string's own block. If the append moves to a larger block, the
    // old one must last until its characters are copied.
    s.Append(s.GetText(), s.GetLength());
    EXPECT_TRUE(s.EqualsWide(u"abab"));
    s.AppendWide(s.GetText() + 2, 2);
    EXPECT_TRUE(s.EqualsWide(u"ababab"));
    s += s;
    EXPECT_EQ(s.GetLength(), 12);
}

TEST(CString, AppendIntoEmptyShares)
{
    CString other(u"shared");
    CString empty;
    empty += other;
    // Appending to an empty string takes over the other block instead of copying it.
    EXPECT_EQ(empty.GetText(), other.GetText());
    CString both = CString(u"ab") + CString(u"cd");
    EXPECT_TRUE(both.EqualsWide(u"abcd"));
}

TEST(CString, CapacityClasses)
{
    // The byte size is 2 * (length + 1), counting the terminator, and has to stay below the
    // capacity: 14 fits in 16, but 16 already needs 32.
    CString s(u"abcdef");  // byte size 14
    EXPECT_EQ(s.GetCapacity(), 16);
    s.AppendWideChar(u'g');  // byte size 16
    EXPECT_EQ(s.GetCapacity(), 32);
    const char16_t* before = s.GetText();
    while (s.GetLength() < 14)
        s.AppendWideChar(u'x');
    EXPECT_EQ(s.GetText(), before);  // no reallocation inside one class
    EXPECT_EQ(s.GetCapacity(), 32);
    s.AppendWideChar(u'y');  // 15 characters: byte size 32
    EXPECT_EQ(s.GetCapacity(), 64);
    // Shrinking moves down a class as well: 10 characters take 22 bytes, which fit in 32.
    s.SetLength(10);
    EXPECT_EQ(s.GetCapacity(), 32);
    CString big;
    big.SetLength(1500);  // byte size 3002
    EXPECT_EQ(big.GetCapacity(), 4096);
}

// Short texts live in pool cells and long ones on the heap: growing and
// shrinking across the boundary keeps every character.
TEST(CString, TextSurvivesGrowingAndShrinkingAcrossBlockSizes)
{
    CString s;
    std::u16string expected;
    for (int i = 0; i < 80; ++i) {
        const char16_t c = static_cast<char16_t>(u'a' + i % 26);
        s.AppendWideChar(c);
        expected.push_back(c);
        ASSERT_EQ(s.ToU16String(), expected) << "after " << i + 1 << " characters";
    }
    for (int length : {40, 20, 14, 6, 30, 1}) {
        // Only the characters present both before and after the change are compared. Growing from
        // 6 to 30 adds 24 whose content is not checked, so expected is read afresh for the next
        // round.
        const int32_t kept = std::min<int32_t>(length, s.GetLength());
        s.SetLength(length);
        ASSERT_EQ(s.GetLength(), length);
        EXPECT_EQ(s.ToU16String().substr(0, static_cast<size_t>(kept)), expected.substr(0, static_cast<size_t>(kept)));
        expected = s.ToU16String();
    }
}

TEST(CString, GetAtOutOfRangeRaises)
{
    CString s(u"ab");
    EXPECT_EQ(s.GetAt(1), u'b');
    // The index equal to the length raises too, so the terminator cannot be read this way.
    EXPECT_THROW(s.GetAt(2), CZVExceptionClass);
    EXPECT_THROW(s.GetAt(-1), CZVExceptionClass);
    EXPECT_THROW(CString().GetAt(0), CZVExceptionClass);
}

TEST(CString, LengthsThatWouldOverflowRaise)
{
    CString s(u"ab");
    // 0x7FFFFFFF characters and a terminator would take 2^32 bytes, more than 32 bits hold. The
    // error must come before the text is touched.
    EXPECT_THROW(s.SetLength(0x7FFFFFFF), CZVExceptionClass);
    EXPECT_TRUE(s.EqualsWide(u"ab"));
}

TEST(CString, FormatUsesWideConventions)
{
    CString s;
    // %s takes wide text, here a CString passed directly, and %S takes narrow text.
    s.Format(u"%s=%ld (%S) %.6f %08X", CString(u"x"), 42L, "n", 1.5, 0xABCu);
    EXPECT_TRUE(s.EqualsWide(u"x=42 (n) 1.500000 00000ABC"));

    CString word(u"0123456789");
    CString big;
    big.Format(
        u"%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s"
        u"%s%s%s%s%s%s%s%s%s%s",
        word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word,
        word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word,
        word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word, word,
        word, word, word, word, word, word);
    // Sixty words of ten characters each: neither the number of arguments nor the length of the
    // result may be cut.
    EXPECT_EQ(big.GetLength(), 600);
}

TEST(CString, CountsLiveInstances)
{
    uint32_t before = g_ClassInfo_CString.GetLiveCount();
    {
        CString a(u"a"), b(u"b");
        CString* c = new CString(u"c");
        CString d(a);
        delete c;
        // The live ones are a, b and d. Counting from before keeps strings alive elsewhere out of
        // the result.
        EXPECT_EQ(g_ClassInfo_CString.GetLiveCount(), before + 3);
    }
    EXPECT_EQ(g_ClassInfo_CString.GetLiveCount(), before);
    EXPECT_EQ(g_ClassInfo_CString.GetObjectSize(), static_cast<int32_t>(sizeof(CString)));
}

}  // namespace

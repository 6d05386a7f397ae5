/*
 * Checks printf-like formatting and scanning of UTF-16 text with Windows conventions on any host.
 * Arguments carry their own type, so a mismatch gives a marker or a conversion instead of misread
 * memory. Scanning stores into typed targets and returns how many were filled.
 */
#include "foundation/text/WideFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>

namespace {

struct FormatCase {
    std::u16string expected;
    std::u16string actual;
};

TEST(WideFormat, WindowsConventions)
{
    const char bytes[] = "narrow";
    // Integers are cut to the width the conversion names: 0xFFFF under %hd reads as -1, and -1
    // under %hu as 65535.
    const FormatCase cases[] = {
        {u"wide", FormatWide(u"%s", u"wide")},
        {u"narrow", FormatWide(u"%S", bytes)},
        {u"-5", FormatWide(u"%ld", -5L)},
        {u"4294967295", FormatWide(u"%lu", -1)},    // "l" is 32-bit
        {u"-1", FormatWide(u"%ld", 0xFFFFFFFFll)},  // wraps to 32 bits
        {u"FFFFFFFF", FormatWide(u"%lX", -1L)},
        {u"-1", FormatWide(u"%hd", 0xFFFF)},
        {u"65535", FormatWide(u"%hu", -1)},
        {u"1.500000", FormatWide(u"%f", 1.5f)},
        {u"0.333333", FormatWide(u"%.6f", 1.0 / 3)},
        {u"00000ABC", FormatWide(u"%08X", 0xABC)},
        {u"  7|7  |", FormatWide(u"%3d|%-3d|", 7, 7)},
        {u"1099511627776", FormatWide(u"%I64d", 1ll << 40)},
        {u"1099511627776", FormatWide(u"%lld", 1ll << 40)},
        {u"x", FormatWide(u"%c", u'x')},
        {u"100%", FormatWide(u"%d%%", 100)},
        {u"ab", FormatWide(u"%.2s", u"abc")},
        {u"   ab", FormatWide(u"%5s", u"ab")},
        {u"+3", FormatWide(u"%+d", 3)},
        {u"1.0e+00", FormatWide(u"%.1e", 1.0)},
        {u"3", FormatWide(u"%d", 3.9)},              // a float given to an integer conversion
        {u"<?>", FormatWide(u"%d")},                 // a missing argument writes a marker
        {u"<?>", FormatWide(u"%d", u"text")},        // so does a text given to a number
        {u"%y", FormatWide(u"%y")},                  // unknown conversions stay as written
        {u"\u00e9", FormatWide(u"%S", "\xC3\xA9")},  // 8-bit text is the host's UTF-8
        {u"  42", FormatWide(u"%*d", 4, 42)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(WideFormat, AlwaysUsesTheCLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the returned string, so it is copied before the locale
    // changes.
    std::string saved = old ? old : "C";
    // Both locales write a decimal comma. With neither installed, the checks inside are skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(FormatWide(u"%.2f", 1.5), u"1.50");
        float f = 0;
        EXPECT_EQ(ScanWide(u"2.25", u"%f", &f), 1);
        EXPECT_EQ(f, 2.25f);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WideScan, ReadsTheForms)
{
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(ScanWide(u"1.500000 -2 3e1", u"%f %f %f", &x, &y, &z), 3);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 30.0f);

    int32_t l = 0;
    // Leading spaces are skipped and the number ends at the first character that cannot belong to
    // it.
    EXPECT_EQ(ScanWide(u"  -42xyz", u"%ld", &l), 1);
    EXPECT_EQ(l, -42);

    uint16_t r = 0, g = 0, b = 0, a = 0;
    EXPECT_EQ(ScanWide(u"255 128 0 7", u"%hu %hu %hu %hu", &r, &g, &b, &a), 4);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(a, 7);

    std::u16string word;
    int32_t n = 0;
    // Literal text in the format must match the input, and %s stops at a space.
    EXPECT_EQ(ScanWide(u"name=abc 5", u"name=%s %d", &word, &n), 2);
    EXPECT_EQ(word, u"abc");
    EXPECT_EQ(n, 5);

    // The target's type decides what is stored: %f into an integer drops the fraction, so 3.9
    // becomes 3.
    int32_t truncated = 0;
    EXPECT_EQ(ScanWide(u"3.9", u"%f", &truncated), 1);
    EXPECT_EQ(truncated, 3);
    EXPECT_EQ(ScanWide(u"5e9", u"%f", &truncated), 1);
    EXPECT_EQ(truncated, INT32_MIN);  // out of range: the truncating conversion's value
    // 1e300 is beyond the range of float: it is stored as infinity and still counts as read.
    float huge = 0;
    EXPECT_EQ(ScanWide(u"1e300", u"%f", &huge), 1);
    EXPECT_TRUE(std::isinf(huge));
}

TEST(WideScan, StopsAtTheFirstMismatch)
{
    float x = 0, y = 7;
    EXPECT_EQ(ScanWide(u"1.0 abc", u"%f %f", &x, &y), 1);
    // A failed conversion leaves its target as it was.
    EXPECT_EQ(y, 7.0f);
    // Input that ends before the first conversion gives -1, while input that does not match gives
    // 0, as in the last check.
    EXPECT_EQ(ScanWide(u"", u"%f", &x), -1);
    EXPECT_EQ(ScanWide(u"   ", u"%f", &x), -1);
    EXPECT_EQ(ScanWide(u"x1", u"%f", &x), 0);
}

}  // namespace

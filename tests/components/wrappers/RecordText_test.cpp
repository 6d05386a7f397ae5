/*
 * Tests copying text into and out of fixed-size character buffers described by a pointer and a
 * capacity. Writing truncates and always terminates when there is room for anything; reading stops
 * at the terminator or the capacity.
 */
#include "components/wrappers/RecordText.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RecordText, CopiesAtMostCapacityLessOneAndTerminates)
{
    struct Case {
        const char16_t* text;
        int32_t capacity;
        std::u16string expected;
    };
    // A capacity of 4 holds three characters and the terminator, so "abcdef" is cut to "abc" while
    // "abc" just fits. Percent signs are copied as plain text, and a capacity of 1 leaves room for
    // the terminator alone.
    const Case cases[] = {
        {u"abcdef", 4, u"abc"},
        {u"abc", 4, u"abc"},
        {u"a%sb%d", 16, u"a%sb%d"},
        {u"abc", 1, u""},
    };
    for (const Case& c : cases) {
        // One element more than the largest capacity of 16, so the check just past the capacity
        // stays inside the array.
        char16_t buffer[17];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        CopyToRecord(CString(c.text), {buffer, c.capacity});
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.capacity;
        // Nothing written past the capacity.
        EXPECT_EQ(buffer[c.capacity], u'#');
    }

    char16_t untouched[4] = {u'x', u'y', u'z', u'\0'};
    // With no capacity, not even a terminator may be written.
    CopyToRecord(CString(u"abc"), {untouched, 0});
    CopyToRecord(CString(u"abc"), {untouched, -3});
    CopyToRecord(CString(u"abc"), {nullptr, 4});
    EXPECT_EQ(std::u16string(untouched), u"xyz");
}

TEST(RecordText, ReadsUpToTheTerminatorOrTheCapacity)
{
    char16_t unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(ReadFromRecord({unterminated, 3}), CString(u"abc"));
    EXPECT_EQ(ReadFromRecord({unterminated, 2}), CString(u"ab"));
    // Reading stops at index 1, so the "y" after the terminator is ignored.
    char16_t terminated[4] = {u'x', u'\0', u'y', u'\0'};
    EXPECT_EQ(ReadFromRecord({terminated, 4}), CString(u"x"));
    EXPECT_EQ(ReadFromRecord({nullptr, 4}), CString());
}

}  // namespace

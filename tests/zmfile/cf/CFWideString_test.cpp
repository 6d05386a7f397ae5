/*
 * Exercises a counted UTF-16 string and an array of such strings. The count includes the
 * terminating NUL, so text of n characters has length n + 1, while an empty string has length 0
 * and a null buffer. Strings are filled through several assign forms, read back as text, then
 * appended, copied and compared; the array adds a stored index and checked item access.
 */
#include <gtest/gtest.h>

#include "zmfile/cf/CFWideString.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

struct AssignCase {
    const char* label;
    std::u16string units;
    int32_t expectedLength;
    std::u16string expectedText;
};

TEST(CFWideString, AssignKeepsEveryTextAndTerminatesIt)
{
    // A missing terminator is added and a present one is not doubled: u"a" and u"a\0" both end at
    // length 2. A lone NUL counts as nothing.
    const AssignCase cases[] = {
        {"nothing", u"", 0, u""},
        {"lone NUL", std::u16string(1, u'\0'), 0, u""},
        {"one character without NUL", u"a", 2, u"a"},
        {"one character with NUL", std::u16string(u"a\0", 2), 2, u"a"},
        {"two characters without NUL", u"ab", 3, u"ab"},
    };
    for (const AssignCase& c : cases) {
        CCFWideString s;
        s.Assign(c.units.data(), static_cast<int32_t>(c.units.size()));
        EXPECT_EQ(s.GetLength(), c.expectedLength) << c.label;
        EXPECT_EQ(s.ToText(), c.expectedText) << c.label;
        if (s.GetLength() > 0)
            EXPECT_EQ(s.GetUnits()[s.GetLength() - 1], u'\0') << c.label;
        else
            EXPECT_EQ(s.GetUnits(), nullptr) << c.label;
    }
}

TEST(CFWideString, OtherAssignFormsAndConversions)
{
    CCFWideString chars;
    chars.AssignChars(u"xyz", 3);  // the count includes the terminator's place
    EXPECT_EQ(chars.ToText(), u"xy");
    EXPECT_EQ(chars.GetLength(), 3);

    const char narrow[] = {'A', static_cast<char>(0xE9), 'x'};
    CCFWideString widened;
    widened.AssignNarrow(narrow, 3);
    // 0xE9 is widened with its sign bit extended, giving 0xFFE9, and the third place goes to the
    // terminator, so the x is lost.
    EXPECT_EQ(widened.ToText(), std::u16string({u'A', static_cast<char16_t>(0xFFE9)}));
    // Narrowing keeps the low byte of each unit and the terminator as well, hence the explicit
    // length of 3.
    EXPECT_EQ(widened.ToNarrow(), std::string("A\xE9\0", 3));

    CCFWideString allocated;
    allocated.Allocate(4);
    EXPECT_EQ(allocated.GetLength(), 4);
    EXPECT_EQ(allocated.GetBuffer()[3], u'\0');
    allocated.Allocate(0);
    EXPECT_EQ(allocated.GetUnits(), nullptr);

    const CString text(u"Caf\u00e9 \u4e2d");
    const CCFWideString fromString = CCFWideString::FromString(text);
    EXPECT_EQ(fromString.GetLength(), text.GetLength() + 1);
    EXPECT_TRUE(fromString.ToString() == text);
    EXPECT_EQ(CCFWideString::FromString(CString()).GetLength(), 0);
    EXPECT_TRUE(CCFWideString().ToString().IsEmpty());
}

TEST(CFWideString, AppendCopyAndCompare)
{
    CCFWideString s(u"ab");
    s.Append(CCFWideString());
    EXPECT_EQ(s.ToText(), u"ab");
    s.Append(CCFWideString(u"c"));
    EXPECT_EQ(s.ToText(), u"abc");
    EXPECT_EQ(s.GetLength(), 4);
    CCFWideString empty;
    empty.Append(s);
    EXPECT_EQ(empty.ToText(), u"abc");

    CCFWideString copy = s;
    // Writing through the copy's buffer must leave s alone, so the two may not share storage.
    copy.GetBuffer()[0] = u'X';
    EXPECT_EQ(s.ToText(), u"abc");

    EXPECT_TRUE(CCFWideString(u"abc").Equals(s));
    EXPECT_FALSE(CCFWideString(u"abd").Equals(s));
    EXPECT_TRUE(CCFWideString().Equals(CCFWideString()));
    EXPECT_TRUE(CCFWideString(u"zz").Less(CCFWideString(u"aaa")));  // shorter first
    EXPECT_TRUE(CCFWideString(u"abc").Less(CCFWideString(u"abd")));
    EXPECT_FALSE(CCFWideString(u"abd").Less(CCFWideString(u"abc")));
}

TEST(CFWideStringArray, ItemsIndexAndBounds)
{
    CCFWideStringArray list;
    list.Resize(2);
    list.GetItem(1) = CCFWideString(u"b");
    list.SetIndex(1);
    CCFWideStringArray copy = list;
    copy.GetItem(1) = CCFWideString(u"changed");
    EXPECT_EQ(list.GetItem(1).ToText(), u"b");
    EXPECT_EQ(copy.GetIndex(), 1);
    EXPECT_THROW(list.GetItem(2), Zevro::CCanonicalException);
    EXPECT_THROW(list.GetItem(-1), Zevro::CCanonicalException);
    // A negative count empties the list instead of throwing.
    list.Resize(-3);
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace

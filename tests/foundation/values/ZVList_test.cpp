/*
 * Checks a list of strings that also carries a selected index: editing, bounds failures, copying
 * and comparison. The index is kept apart from the items, so clearing them leaves it alone, yet it
 * counts in equality.
 */
#include "foundation/values/ZVList.h"

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"

namespace {

TEST(ZVList, AddRemoveAndSelectedIndex)
{
    ZVList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.Add(CString(u"a")), 0);
    EXPECT_EQ(list.Add(CString(u"b")), 1);
    EXPECT_EQ(list.Add(CString(u"c")), 2);

    // The later items move down by one: "b" is now at 0 and "c" at 1, where SetAt replaces it.
    list.RemoveAt(0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.At(0).EqualsWide(u"b"));
    list.SetAt(1, CString(u"z"));
    EXPECT_TRUE(list.At(1).EqualsWide(u"z"));

    list.SetSelectedIndex(1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelectedIndex(), 1);  // the selection is its users' business
}

TEST(ZVList, IndexOutsideTheListRaisesTheGenericFailure)
{
    ZVList empty;
    EXPECT_EQ(ThrownCode([&] { empty.At(0); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { empty.RemoveAt(0); }), kErrorGeneric);

    ZVList list;
    list.Add(CString(u"only"));
    // With one item only index 0 is valid; 1 equals the count and is already outside. The count
    // checked after the loop shows that refused calls remove nothing.
    for (int32_t index : {-1, 1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(ThrownCode([&] { list.At(index); }), kErrorGeneric) << index;
        EXPECT_EQ(ThrownCode([&] { list.SetAt(index, CString(u"x")); }), kErrorGeneric) << index;
        EXPECT_EQ(ThrownCode([&] { list.RemoveAt(index); }), kErrorGeneric) << index;
    }
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(ZVList, CopiesAndEquality)
{
    ZVList a;
    a.Add(CString(u"Red"));
    a.Add(CString(u"Green"));
    a.SetSelectedIndex(1);

    ZVList copy(a);
    EXPECT_EQ(copy, a);
    const ZVList& alias = copy;
    copy = alias;  // assigning a list to itself changes nothing
    EXPECT_EQ(copy, a);
    copy.SetAt(0, CString(u"Blue"));
    EXPECT_TRUE(a.At(0).EqualsWide(u"Red"));  // copies are independent

    ZVList otherSelection(a);
    otherSelection.SetSelectedIndex(0);
    EXPECT_NE(otherSelection, a);

    // Selection and count match those of a, so the lower-case "red" alone makes the lists differ.
    ZVList otherCase;
    otherCase.Add(CString(u"red"));
    otherCase.Add(CString(u"Green"));
    otherCase.SetSelectedIndex(1);
    EXPECT_NE(otherCase, a);

    ZVList shorter;
    shorter.Add(CString(u"Red"));
    // Index 1 lies past the single item and is still accepted; it equals a's selection, leaving
    // the missing item as the difference.
    shorter.SetSelectedIndex(1);
    EXPECT_NE(shorter, a);
}

}  // namespace

/*
 * Checks that short equal texts made through CTextSharing share one block while a table is in use
 * on the calling thread. A CUse object makes a table current for its scope and then brings back
 * the previous one. Blocks outlive the use and the table's own reference, because each string
 * holds its own.
 */
#include "foundation/text/TextSharing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

CString Make(const std::u16string& text)
{
    return CTextSharing::Make(text.data(), static_cast<int32_t>(text.size()));
}

TEST(TextSharing, EqualShortTextsShareOneBlockOnlyWhileATableIsInUse)
{
    // Both temporaries live until the comparison is done, so a reused address cannot make the
    // pointers equal.
    EXPECT_NE(Make(u"Group").GetText(), Make(u"Group").GetText());

    CTextSharing table;
    CString first, second, other, longText, longAgain;
    {
        const CTextSharing::CUse use(table);
        first = Make(u"Group");
        second = Make(u"Group");
        other = Make(u"Grou");
        const std::u16string beyond(CTextSharing::kLongestShared + 1, u'x');
        longText = Make(beyond);
        longAgain = Make(beyond);
        // Another thread has no table in use.
        std::thread([&] { EXPECT_NE(Make(u"Group").GetText(), first.GetText()); }).join();
    }
    EXPECT_EQ(first.GetText(), second.GetText());
    EXPECT_EQ(first.GetShareCount(), 3);  // the table keeps one more
    EXPECT_NE(other.GetText(), first.GetText());
    EXPECT_EQ(other, CString(u"Grou"));
    EXPECT_NE(longText.GetText(), longAgain.GetText());
    EXPECT_NE(Make(u"Group").GetText(), first.GetText());  // the use has ended

    // A shared string changes only its own copy.
    second.Append(u"s");
    EXPECT_EQ(first, CString(u"Group"));
    EXPECT_EQ(second, CString(u"Groups"));

    // With second moved to its own block, dropping the table's reference leaves first as the sole
    // holder.
    table.Clear();
    EXPECT_EQ(first.GetShareCount(), 1);
    EXPECT_EQ(first, CString(u"Group"));
}

TEST(TextSharing, ANestedUseEndsBackOnTheOuterTable)
{
    CTextSharing outer, inner;
    const CTextSharing::CUse useOuter(outer);
    const CString a = Make(u"speed");
    {
        const CTextSharing::CUse useInner(inner);
        // The inner table does not look into the outer one, so the same text gets a new block.
        EXPECT_NE(Make(u"speed").GetText(), a.GetText());
    }
    EXPECT_EQ(Make(u"speed").GetText(), a.GetText());
}

}  // namespace

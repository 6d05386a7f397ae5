/*
 * Checks how an index list is filled from one vertex page. Each test builds a page, fills the list
 * with a count and a base, and reads back the values, each moved by that base. The list is reused
 * between fills, so count and width must follow the latest one.
 */
#include "render/IndexList.h"

#include <gtest/gtest.h>

#include <vector>

#include "components/model/PagedVertexArray.h"

namespace {

// One page of the given triangles over vertexCount vertices.
const CVertexPage& MakePage(CPagedVertexArray& pages, const std::vector<int32_t>& indices, int32_t vertexCount)
{
    const std::vector<CModelVertex> vertices(static_cast<size_t>(vertexCount));
    pages.BuildPages(static_cast<int32_t>(indices.size()), indices.data(), vertexCount, vertices.data());
    // The last page is handed back, so the triangles must fit in one page to be seen whole.
    return pages.GetPage(pages.GetPageCount() - 1);
}

TEST(IndexList, CopiesWholeTrianglesMovedByTheBase)
{
    CPagedVertexArray pages;
    const CVertexPage& page = MakePage(pages, {0, 1, 2, 2, 1, 3, 3, 0}, 4);
    CIndexList list;
    list.Fill(8, page, 100);
    ASSERT_EQ(list.GetCount(), 8);
    ASSERT_FALSE(list.IsWide());
    const std::vector<uint16_t> copied(list.GetData(), list.GetData() + 6);
    EXPECT_EQ(copied, (std::vector<uint16_t>{100, 101, 102, 102, 101, 103}));

    // Filled again in place: same count, new base.
    list.Fill(8, page, 0);
    EXPECT_EQ(list.GetData()[5], 3);
}

TEST(IndexList, GoesWideWhenAMovedIndexPassesSixteenBits)
{
    CPagedVertexArray pages;
    const CVertexPage& page = MakePage(pages, {0, 1, 2}, 3);
    CIndexList list;
    // The highest index becomes 2 + 65534 = 65536, one past what uint16_t holds.
    list.Fill(3, page, 65534);
    ASSERT_TRUE(list.IsWide());
    EXPECT_EQ(list.GetWideData()[2], 65536u);
    list.Fill(3, page, 0);
    EXPECT_FALSE(list.IsWide());
    EXPECT_EQ(list.GetData()[2], 2);
}

TEST(IndexList, TakesNoMoreThanThePageHolds)
{
    CPagedVertexArray pages;
    const CVertexPage& page = MakePage(pages, {0, 1, 2}, 3);
    CIndexList list;
    list.Fill(300, page, 0);
    EXPECT_EQ(list.GetCount(), 3);
    // A negative count empties the list.
    list.Fill(-3, page, 0);
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace

/*
 * Tests how CPagedVertexArray spreads geometry over pages and maps indices back. Each successful
 * BuildPages call adds to what the array already holds. A page counts its indices from its own
 * first vertex, while GetIndex on the array gives positions among all vertices. ForEachSpan cuts a
 * range of the joint index list into pieces, one per page it reaches.
 */
#include "components/model/PagedVertexArray.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "components/model/ModelTestSupport.h"
#include "foundation/ThrownCode.h"

namespace {

struct PageShape {
    int32_t vertices;
    int32_t indices;
    bool wide;
};

std::vector<PageShape> ShapesOf(const CPagedVertexArray& array)
{
    std::vector<PageShape> shapes;
    for (int32_t i = 0; i < array.GetPageCount(); ++i)
        shapes.push_back(
            {array.GetPage(i).GetVertexCount(), array.GetPage(i).GetIndexCount(), array.GetPage(i).HasWideIndices()});
    return shapes;
}

// Kept in the namespace of PageShape so that the vector comparison inside EXPECT_EQ finds it by
// argument-dependent lookup.
bool operator==(const PageShape& a, const PageShape& b)
{
    return std::tie(a.vertices, a.indices, a.wide) == std::tie(b.vertices, b.indices, b.wide);
}

TEST(PagedVertexArray, PagesFollowTheVertexCountAndTheIndexList)
{
    {
        CPagedVertexArray array;
        const auto vertices = NumberedVertices(65535);
        const auto indices = IdentityIndices(65535);
        array.BuildPages(65535, indices.data(), 65535, vertices.data());
        EXPECT_EQ(ShapesOf(array), (std::vector<PageShape>{{65535, 65535, false}}));
    }
    {
        // The plain sequence is cut into pages that number their own vertices.
        CPagedVertexArray array;
        const auto vertices = NumberedVertices(65536);
        const auto indices = IdentityIndices(65536);
        array.BuildPages(65536, indices.data(), 65536, vertices.data());
        EXPECT_EQ(ShapesOf(array), (std::vector<PageShape>{{65535, 65535, false}, {1, 1, false}}));
        // The page's own number for its single vertex. The array adds the 65535 vertices before
        // it, so the same entry reads 65535 below.
        EXPECT_EQ(array.GetPage(1).GetIndex(0), 0);
        EXPECT_EQ(array.GetIndex(65535), 65535);
        EXPECT_EQ(array.GetAt(65535).Position.x, 65535.0f);
        EXPECT_EQ(array.GetCount(), 65536);
        EXPECT_EQ(array.GetIndexCount(), 65536);
    }
}

TEST(PagedVertexArray, ALargePageKeepsItsIndicesWhole)
{
    // Reversed, so no index equals its position.
    CPagedVertexArray array;
    const auto vertices = NumberedVertices(70000);
    // A list that is not the plain sequence cannot be cut by position, so it stays on one page.
    // Its largest index, 69999, is above the 16-bit limit of 65535, which makes the page wide.
    std::vector<int32_t> indices(70000);
    for (int32_t k = 0; k < 70000; ++k)
        indices[k] = 69999 - k;
    array.BuildPages(70000, indices.data(), 70000, vertices.data());
    ASSERT_EQ(ShapesOf(array), (std::vector<PageShape>{{70000, 70000, true}}));
    EXPECT_EQ(array.GetIndex(0), 69999);
    EXPECT_EQ(array.GetAt(array.GetIndex(0)).Position.x, 69999.0f);
    EXPECT_EQ(array.GetAt(69999).Position.x, 69999.0f);
}

TEST(PagedVertexArray, AListThatOnlyLooksLikeTheSequenceKeepsItsEntries)
{
    // Matches the sequence at every 1000th position, but not at 1.
    CPagedVertexArray array;
    const auto vertices = NumberedVertices(70000);
    auto indices = IdentityIndices(70000);
    // Checking only some positions would take this list for the plain sequence and cut it into
    // pages, and the entry 69999 would be lost. Every entry has to be compared.
    indices[1] = 69999;
    array.BuildPages(70000, indices.data(), 70000, vertices.data());
    ASSERT_EQ(array.GetPageCount(), 1);
    EXPECT_EQ(array.GetIndex(1), 69999);
}

TEST(PagedVertexArray, SpansCoverThePagesARangeTouches)
{
    CPagedVertexArray array;
    const auto vertices = NumberedVertices(600);
    const auto first = IdentityIndices(300);
    const auto second = IdentityIndices(600);
    array.BuildPages(300, first.data(), 300, vertices.data());
    array.BuildPages(600, second.data(), 600, vertices.data());
    const int32_t firstId = array.GetPage(0).GetId();
    const int32_t secondId = array.GetPage(1).GetId();
    EXPECT_EQ(secondId, firstId + 1);

    using Span = std::tuple<int32_t, int32_t, int32_t>;
    const auto spans = [&array](int32_t start, int32_t count) {
        std::vector<Span> seen;
        const int32_t total = array.ForEachSpan(
            start, count, [&seen](int32_t id, int32_t from, int32_t n) { seen.emplace_back(id, from, n); });
        // The return value is the index count of the whole array, 300 + 600, whatever range was
        // asked for.
        EXPECT_EQ(total, 900);
        return seen;
    };
    // A range that ends exactly at a page boundary still reports the next page, with a count of 0,
    // so callbacks must accept empty spans. Pages before the start are left out, as the third
    // check shows.
    EXPECT_EQ(spans(0, 300), (std::vector<Span>{{firstId, 0, 300}, {secondId, 0, 0}}));
    // The first page has 300 - 250 = 50 indices left, and the other 50 come from the start of the
    // second.
    EXPECT_EQ(spans(250, 100), (std::vector<Span>{{firstId, 250, 50}, {secondId, 0, 50}}));
    EXPECT_EQ(spans(400, 100), (std::vector<Span>{{secondId, 100, 100}}));

    // Indices of the second build are global past the first's vertices.
    EXPECT_EQ(array.GetIndex(300), 300);
    // Entry 899 is the last of the second build: local index 599 plus 300 earlier vertices gives
    // 899, which is vertex 599 of that build.
    EXPECT_EQ(array.GetAt(array.GetIndex(899)).Position.x, 599.0f);
}

TEST(PagedVertexArray, SubsetRangesDrawTheirOwnIndices)
{
    CPagedVertexArray array;
    const auto vertices = NumberedVertices(888);
    const auto indices = IdentityIndices(888);
    array.BuildPages(888, indices.data(), 888, vertices.data());
    struct Subset {
        int32_t start, triangles, first, count;
    };
    // Subsets count in triangles and spans in indices, hence the factor 3: 272 * 3 = 816 and 280 *
    // 3 = 840. The last subset ends at 840 + 48 = 888, the full list.
    for (const Subset& s : {Subset{0, 272, 0, 816}, Subset{272, 8, 816, 24}, Subset{280, 16, 840, 48}}) {
        std::vector<std::tuple<int32_t, int32_t>> seen;
        array.ForEachSpan(s.start * 3, s.triangles * 3,
                          [&seen](int32_t, int32_t from, int32_t n) { seen.emplace_back(from, n); });
        EXPECT_EQ(seen, (std::vector<std::tuple<int32_t, int32_t>>{{s.first, s.count}}));
    }
}

TEST(PagedVertexArray, BadGeometryIsRefusedAndChangesNothing)
{
    const auto vertices = NumberedVertices(3);
    const int32_t outside[3] = {0, 1, 3};
    const int32_t negative[3] = {0, -1, 2};
    const int32_t good[3] = {0, 1, 2};
    struct Case {
        int32_t indexCount;
        const int32_t* indices;
        int32_t vertexCount;
        const char* reason;
    };
    for (const Case& c :
         {Case{3, outside, 3, "vertex index outside the vertices"},
          Case{3, negative, 3, "vertex index outside the vertices"}, Case{-3, good, 3, "negative geometry count"},
          Case{3, good, -1, "negative geometry count"}, Case{3, nullptr, 3, "indices missing"}}) {
        // A new array for each case, so that pages left by one refused build could not be blamed
        // on another.
        CPagedVertexArray array;
        EXPECT_EQ(ThrownFailure([&] { array.BuildPages(c.indexCount, c.indices, c.vertexCount, vertices.data()); }),
                  std::string("0x80004005: ") + c.reason);
        EXPECT_EQ(array.GetPageCount(), 0);
        EXPECT_EQ(array.GetCount(), 0);
    }
}

TEST(PagedVertexArray, TheBaseCopyFollowsTheVertexCount)
{
    CPagedVertexArray array;
    const auto vertices = NumberedVertices(4);
    const auto indices = IdentityIndices(4);
    array.BuildPages(4, indices.data(), 4, vertices.data());
    // Four vertices plus four 16-bit indices of 2 bytes each. The base copy then adds four more
    // vertices and no indices.
    EXPECT_EQ(array.GetByteSize(), 4 * static_cast<int32_t>(sizeof(CModelVertex)) + 4 * 2);
    array.TakeBaseCopy();
    EXPECT_EQ(array.GetByteSize(), 8 * static_cast<int32_t>(sizeof(CModelVertex)) + 4 * 2);
    array.BuildPages(4, indices.data(), 4, vertices.data());
    // The copy has to be taken again after the second build to cover its vertices. Entry 7 is then
    // the fourth vertex of that build, with x = 3.
    array.TakeBaseCopy();
    EXPECT_EQ(array.GetBaseAt(7).Position.x, 3.0f);
}

}  // namespace

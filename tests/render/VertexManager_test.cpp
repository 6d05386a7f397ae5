/*
 * Checks how model pages are placed in shared vertex buffers and index lists. Prepare gives each
 * new page a record that says which buffer and list hold it and from which vertex on, and later
 * calls find the page by its id. MarkDirty makes the next Prepare load a page again into the same
 * place. Draw turns a record into a call on its buffer, and ReleaseAll forgets the records with
 * their buffers.
 */
#include "render/VertexManager.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "components/model/PagedVertexArray.h"
#include "foundation/ThrownCode.h"
#include "render/RenderErrors.h"
#include "render/ResourceDoubles.h"

namespace {

// A page list of one page: vertexCount vertices, triangles over them.
void BuildModel(CPagedVertexArray& pages, int32_t vertexCount, int32_t triangles, float x = 0)
{
    std::vector<CModelVertex> vertices(static_cast<size_t>(vertexCount));
    for (CModelVertex& vertex : vertices)
        vertex.Position.x = x;
    std::vector<int32_t> indices(static_cast<size_t>(triangles) * 3);
    // Indices run through the vertices and start over: 4 vertices and 2 triangles give 0 1 2 3 0
    // 1. This keeps them in range for any positive vertex count.
    for (size_t k = 0; k < indices.size(); ++k)
        indices[k] = static_cast<int32_t>(k % static_cast<size_t>(vertexCount));
    pages.BuildPages(static_cast<int32_t>(indices.size()), indices.data(), vertexCount, vertices.data());
}

int32_t PageId(const CPagedVertexArray& pages)
{
    // Good for models of one page, as BuildModel makes them; the id is the key of the manager's
    // records.
    return pages.GetPage(0).GetId();
}

// The log comes before the manager that refers to it, so it is destroyed after it.
class VertexManager : public testing::Test {
protected:
    CallLog log;
    CMemoryVertexManager manager{log};
};

TEST_F(VertexManager, PreparesEachPageOnce)
{
    CPagedVertexArray model;
    BuildModel(model, 4, 2);
    EXPECT_TRUE(manager.Prepare(model));
    const VertexRecord* record = manager.GetRecord(PageId(model));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->source, &model);
    EXPECT_EQ(record->page, &model.GetPage(0));
    EXPECT_EQ(record->indexCount, 6);
    EXPECT_EQ(record->vertexCount, 4);
    EXPECT_EQ(record->vertexBuffer, 0);
    EXPECT_EQ(record->indexList, 0);
    EXPECT_FALSE(record->changed);

    log.clear();
    // False means no page was new; the empty log shows that nothing was stored again either.
    EXPECT_FALSE(manager.Prepare(model));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.GetVertexBufferCount(), 1);
    EXPECT_EQ(manager.GetIndexListCount(), 1);
}

TEST_F(VertexManager, PagesShareABufferUntilOneDoesNotFit)
{
    CPagedVertexArray a, b, large, small;
    BuildModel(a, 3000, 1);
    BuildModel(b, 3000, 1);
    BuildModel(large, 12000, 1);
    BuildModel(small, 3, 1);
    manager.Prepare(a);
    manager.Prepare(b);
    EXPECT_EQ(manager.GetRecord(PageId(b))->vertexBuffer, 0);
    // Both pages go into buffer 0, the second behind the first one's 3000 vertices.
    EXPECT_EQ(manager.GetRecord(PageId(b))->firstVertex, 3000);

    // Larger than the default: a buffer of its own size, which it fills.
    manager.Prepare(large);
    const VertexRecord* record = manager.GetRecord(PageId(large));
    EXPECT_EQ(record->vertexBuffer, 1);
    EXPECT_EQ(record->firstVertex, 0);
    EXPECT_TRUE(manager.GetVertexBuffer(0)->IsFull()) << "the page that did not fit marked it full";
    EXPECT_EQ(manager.GetVertexBuffer(1)->GetCapacity(), 12000);

    manager.Prepare(small);
    // Three vertices would fit behind the 6000 in buffer 0, but it was marked full when the large
    // page was refused. Buffer 1 has no room left, so a third buffer is made.
    EXPECT_EQ(manager.GetRecord(PageId(small))->vertexBuffer, 2);
    EXPECT_EQ(manager.GetVertexBufferCount(), 3);
}

TEST_F(VertexManager, IndexListsAreMovedIntoTheSharedBufferWhenTheBackEndAsks)
{
    // Prepares the same pages as the fixture's manager but moves the indices, so the two results
    // can be compared side by side. Each manager keeps its own records for the shared page ids.
    CMemoryVertexManager rebasing(log, true);
    CPagedVertexArray a, b;
    BuildModel(a, 5, 1);
    BuildModel(b, 3, 1);
    for (CVertexManager* each : {static_cast<CVertexManager*>(&manager), static_cast<CVertexManager*>(&rebasing)}) {
        each->Prepare(a);
        each->Prepare(b);
    }
    const VertexRecord* kept = manager.GetRecord(PageId(b));
    const VertexRecord* moved = rebasing.GetRecord(PageId(b));
    EXPECT_EQ(manager.GetIndexList(kept->indexList)->GetData()[2], 2);
    // Page b starts at vertex 5 of the shared buffer, so its index 2 becomes 7.
    EXPECT_EQ(rebasing.GetIndexList(moved->indexList)->GetData()[2], 7);
}

TEST_F(VertexManager, MarkedPagesAreReloadedInPlaceAtTheNextPrepare)
{
    CMemoryVertexManager rebasing(log, true);
    CPagedVertexArray a, b;
    BuildModel(a, 5, 1);
    BuildModel(b, 3, 1, 1.0f);
    rebasing.Prepare(a);
    rebasing.Prepare(b);

    // The geometry changes in place, as a morph does.
    CModelVertex& vertex = const_cast<CVertexPage&>(b.GetPage(0)).GetVertices()[1];
    // Written straight into the page's memory, so the manager learns of it only through MarkDirty.
    vertex.Position.x = 9;
    rebasing.MarkDirty(a);  // known but unchanged pages of another list stay as they are
    // Takes back the mark just set on a, leaving b as the only changed page.
    rebasing.GetRecord(PageId(a))->changed = false;
    rebasing.MarkDirty(b);
    EXPECT_TRUE(rebasing.GetRecord(PageId(b))->changed);

    log.clear();
    EXPECT_FALSE(rebasing.Prepare(b));
    // Three vertices go back to slot 5, where b was first placed, and none are appended.
    EXPECT_EQ(log, (CallLog{"Store 5 3"}));
    const auto* buffer = static_cast<const CMemoryVertexBuffer*>(rebasing.GetVertexBuffer(0));
    // Slot 6 is b's vertex 1, since the page begins at slot 5.
    EXPECT_EQ(buffer->GetStorage()[6].Position.x, 9);
    // The base is added to the page's own index 0. Adding it to the list already moved would give
    // 10.
    EXPECT_EQ(rebasing.GetIndexList(1)->GetData()[0], 5) << "indices reloaded with the same base";
    EXPECT_FALSE(rebasing.GetRecord(PageId(b))->changed);
}

TEST_F(VertexManager, DrawsSpansOfPreparedPagesOnly)
{
    CPagedVertexArray a, b;
    BuildModel(a, 3, 1);
    BuildModel(b, 4, 2);
    manager.Prepare(a);
    manager.Prepare(b);
    log.clear();
    manager.Draw(PageId(b), 1, 3);
    // Page b begins at vertex 3 and has 4 vertices; the span is its second triangle, three indices
    // long.
    EXPECT_EQ(log, (CallLog{"Draw 3 4 1 3"}));

    EXPECT_EQ(ThrownCode([&] { manager.Draw(PageId(b) + 100, 0, 3); }), kErrorNoVertexRecord);
    // Triangle 1 starts at index 3, and 3 + 6 = 9 goes past the page's 6 indices.
    EXPECT_EQ(ThrownCode([&] { manager.Draw(PageId(b), 1, 6); }), kErrorNoVertexRecord);
    EXPECT_EQ(ThrownCode([&] { manager.Draw(PageId(b), -1, 3); }), kErrorNoVertexRecord);
}

TEST_F(VertexManager, ReleaseAllForgetsEverything)
{
    CPagedVertexArray a;
    BuildModel(a, 3, 1);
    manager.Prepare(a);
    manager.ReleaseAll();
    EXPECT_FALSE(manager.Contains(PageId(a)));
    EXPECT_EQ(manager.GetVertexBufferCount(), 0);
    EXPECT_EQ(manager.GetIndexListCount(), 0);
    // True again, since without its record the page counts as new.
    EXPECT_TRUE(manager.Prepare(a)) << "prepared afresh";
    EXPECT_EQ(manager.GetBufferCountStatistic(), 123456789);
}

TEST_F(VertexManager, APageOfMoreThanSixteenBitsOfVerticesKeepsWideIndices)
{
    // More vertices than the 65536 that a 16-bit index can address.
    constexpr int32_t kVertices = 70000;
    std::vector<CModelVertex> vertices(kVertices);
    // Not the plain sequence, so the page is not split.
    std::vector<int32_t> indices = {kVertices - 1, 0, 1};
    CPagedVertexArray big;
    big.BuildPages(3, indices.data(), kVertices, vertices.data());
    ASSERT_EQ(big.GetPageCount(), 1);
    manager.Prepare(big);
    const VertexRecord* record = manager.GetRecord(PageId(big));
    // The page exceeds the default capacity, so its buffer is made exactly as large as the page.
    EXPECT_EQ(manager.GetVertexBuffer(record->vertexBuffer)->GetCapacity(), kVertices);
    const CIndexList* list = manager.GetIndexList(record->indexList);
    ASSERT_TRUE(list->IsWide());
    // 69999 would be cut to 4463 in 16 bits.
    EXPECT_EQ(list->GetWideData()[0], static_cast<uint32_t>(kVertices - 1));
}

}  // namespace

/*
 * Checks how a vertex buffer hands out its room. Allocate fixes the capacity, Append takes the
 * next free vertices and reports where they start, and Write overwrites a given range without
 * using any room up. The memory double shows where the vertices landed.
 */
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/ResourceDoubles.h"

namespace {

// One x for the whole run, so a stored vertex tells which run it came from.
std::vector<CModelVertex> Vertices(int32_t count, float x)
{
    std::vector<CModelVertex> vertices(static_cast<size_t>(count));
    for (CModelVertex& vertex : vertices)
        vertex.Position.x = x;
    return vertices;
}

TEST(VertexBuffer, AllocatesAtLeastTheDefaultCapacity)
{
    CallLog log;
    CMemoryVertexBuffer small(log), large(log);
    small.Allocate(50);
    EXPECT_EQ(small.GetCapacity(), CVertexBuffer::kDefaultCapacity);
    large.Allocate(12000);
    EXPECT_EQ(large.GetCapacity(), 12000);
    EXPECT_EQ(large.GetCount(), 0);
    EXPECT_FALSE(large.IsFull());
}

TEST(VertexBuffer, AppendsBehindTheUsedVerticesUntilOneDoesNotFit)
{
    CallLog log;
    CMemoryVertexBuffer buffer(log);
    // Asking for 0 gives the default 10000, which 6000 + 4000 fill exactly.
    buffer.Allocate(0);
    int32_t first = 0;
    const std::vector<CModelVertex> a = Vertices(6000, 1), b = Vertices(4000, 2), c = Vertices(1, 3);
    ASSERT_TRUE(buffer.Append(6000, a.data(), first));
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(buffer.Append(4000, b.data(), first));
    EXPECT_EQ(first, 6000);
    EXPECT_EQ(buffer.GetCount(), 10000);
    EXPECT_EQ(buffer.GetStorage()[5999].Position.x, 1);
    EXPECT_EQ(buffer.GetStorage()[6000].Position.x, 2);

    // A refused append stores nothing, sets the start to -1 and marks the buffer full.
    EXPECT_FALSE(buffer.Append(1, c.data(), first));
    EXPECT_EQ(first, -1);
    EXPECT_TRUE(buffer.IsFull());
    EXPECT_EQ(buffer.GetCount(), 10000);
}

TEST(VertexBuffer, WritesInPlaceWithinTheCapacity)
{
    CallLog log;
    CMemoryVertexBuffer buffer(log);
    buffer.Allocate(0);
    const std::vector<CModelVertex> vertices = Vertices(10, 7);
    // 9990 + 10 ends exactly at the capacity of 10000; starting at 9991 would need 10001.
    EXPECT_TRUE(buffer.Write(10, vertices.data(), 9990));
    EXPECT_EQ(buffer.GetStorage()[9999].Position.x, 7);
    EXPECT_FALSE(buffer.Write(10, vertices.data(), 9991));
    EXPECT_FALSE(buffer.Write(1, vertices.data(), -1));
    EXPECT_EQ(buffer.GetCount(), 0) << "writing uses no room";
}

}  // namespace

/*
 * These tests check how vertex pages are packed into shared buffers and how a buffer's contents
 * come back after a loss. They use a manager of their own, tied to the device set of the fixture's
 * context.
 */
#include "render/dx7/DX7VertexManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/dx7/DX7Fixture.h"

namespace {

using dx7test::DX7SceneTest;

// The x coordinate of each vertex is its own index, so a value read back from a buffer tells which
// vertex it came from.
std::vector<CModelVertex> Vertices(int32_t count)
{
    std::vector<CModelVertex> vertices(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        vertices[static_cast<size_t>(i)].Position = CVector3(static_cast<float>(i), 1.0f, 2.0f);
    return vertices;
}

class DX7VertexManagerTest : public DX7SceneTest {
protected:
    void SetUp() override
    {
        DX7SceneTest::SetUp();
        m_Manager.SetDevice(&m_Context->GetDeviceSet());
    }
    void TearDown() override
    {
        // Released before the base class tears down, while the device the buffers belong to is
        // still there.
        m_Manager.ReleaseAll();
        DX7SceneTest::TearDown();
    }
    CDX7VertexBuffer& Buffer(int32_t index)
    {
        return static_cast<CDX7VertexBuffer&>(*m_Manager.GetVertexBuffer(index));
    }

    CDX7VertexManager m_Manager;
};

TEST_F(DX7VertexManagerTest, PagesShareABufferWhileItHasRoomAndNoBufferPassesSixteenBits)
{
    const std::vector<CModelVertex> large = Vertices(12000);
    int32_t index = -1, first = -1;
    m_Manager.CreateVertexBuffer(12000, large.data(), index, first);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Buffer(0).GetCapacity(), 12000);
    const std::vector<CModelVertex> small = Vertices(100);
    m_Manager.CreateVertexBuffer(100, small.data(), index, first);
    // The first buffer holds exactly its 12000 vertices and has no room, so the small page opens a
    // second one, made with 10000 places for later pages to share.
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(Buffer(0).IsFull());
    EXPECT_EQ(Buffer(1).GetCapacity(), 10000);
    m_Manager.CreateVertexBuffer(100, small.data(), index, first);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(first, 100);

    const std::vector<CModelVertex> huge = Vertices(70000);
    m_Manager.CreateVertexBuffer(70000, huge.data(), index, first);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Buffer(2).GetCapacity(), CDX7VertexBuffer::kMaxVertices);
    // The 70000 vertices are cut to the maximum; vertex 65534 still holds its own number.
    EXPECT_EQ(Buffer(2).GetCount(), CDX7VertexBuffer::kMaxVertices);
    EXPECT_EQ(Buffer(2).GetVertex(65534)[0], 65534.0f);
    // A page never prepared draws nothing.
    EXPECT_NO_THROW(m_Manager.Draw(12345, 0, 3));
}

TEST_F(DX7VertexManagerTest, ALostBufferIsRefilledFromItsSystemCopy)
{
    const std::vector<CModelVertex> vertices = Vertices(50);
    int32_t index = -1, first = -1;
    m_Manager.CreateVertexBuffer(50, vertices.data(), index, first);
    IDX7VertexBuffer* before = Buffer(0).GetDeviceBuffer();
    m_System->SimulateLoss(0);
    void* data = nullptr;
    uint32_t bytes = 0;
    EXPECT_EQ(before->Lock(0, data, bytes), kDDErrSurfaceLost);

    m_Manager.RestoreBuffers();
    // Fetched again, since the pointer from before the loss need not be the current buffer after
    // restoring.
    IDX7VertexBuffer* after = Buffer(0).GetDeviceBuffer();
    ASSERT_EQ(after->Lock(0, data, bytes), kDDOk);
    ASSERT_EQ(bytes, 10000u * CDX7VertexBuffer::kVertexBytes);
    const auto* floats = static_cast<const float*>(data);
    EXPECT_EQ(floats[0], 0.0f);
    // A vertex takes 8 floats, so 49 * 8 is the x of the last one and two further on is its z.
    EXPECT_EQ(floats[49 * 8], 49.0f);
    EXPECT_EQ(floats[49 * 8 + 2], 2.0f);
    // Past the 50 stored vertices, the rest of the 10000 places holds the fill byte, up to the
    // buffer's last byte.
    EXPECT_EQ(static_cast<const uint8_t*>(data)[50 * CDX7VertexBuffer::kVertexBytes], CDX7VertexBuffer::kRestoreFill);
    EXPECT_EQ(static_cast<const uint8_t*>(data)[bytes - 1], CDX7VertexBuffer::kRestoreFill);
    after->Unlock();
}

}  // namespace

/*
 * Pins down how the byte buffers manage capacity, size and ownership. The heap buffer grows in
 * blocks of 65535 bytes and owns its memory, the fixed buffer works in the caller's memory and
 * refuses to grow, and the reference passes each operation to its target. Misuse is expected to
 * raise CIOException.
 */
#include "foundation/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/errors/IOException.h"

namespace {

TEST(ByteBuffer, HeapReserveRoundsToWholeBlocks)
{
    struct Case {
        int32_t request;
        bool exact;
        int32_t capacity;
    };
    // Exact size matters only below one block: 1000 stays 1000, but 70000 still becomes two
    // blocks. Without it, 65535 fits one block while 2 * 65535 is given a third.
    const Case cases[] = {
        {0, false, 0},
        {1000, false, 65535},
        {1000, true, 1000},
        {65535, false, 65535},
        {65535, true, 65535},
        {65536, false, 2 * 65535},
        {2 * 65535, false, 3 * 65535},
        {70000, true, 2 * 65535},
    };
    for (const Case& c : cases) {
        CHeapByteBuffer buffer;
        buffer.SetExactSize(c.exact);
        buffer.Reserve(c.request);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.request << (c.exact ? " exact" : "");
        EXPECT_EQ(buffer.GetSize(), 0);
    }
}

TEST(ByteBuffer, ReserveKeepsTheUsedBytesButNotTheSize)
{
    CHeapByteBuffer buffer;
    buffer.Reserve(1000);
    std::memcpy(buffer.GetData(), "abc", 3);
    buffer.SetSize(3);
    buffer.Reserve(500);  // already enough: nothing moves
    EXPECT_EQ(buffer.GetSize(), 3);

    // This passes the 65535 bytes held, so the buffer grows. The old bytes move along but the size
    // falls to 0, so a caller must set it again.
    buffer.Reserve(70000);
    EXPECT_EQ(buffer.GetCapacity(), 2 * 65535);
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abc", 3), 0);
}

TEST(ByteBuffer, FailedReserveLeavesTheBufferAsItWas)
{
    CHeapByteBuffer buffer;
    buffer.Reserve(10);
    buffer.SetSize(4);
    // Kept to show that the failed call neither moved nor freed the block.
    uint8_t* data = buffer.GetData();
    // Rounding up to whole blocks would pass the 32-bit limit.
    EXPECT_THROW(buffer.Reserve(std::numeric_limits<int32_t>::max()), CIOException);
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetCapacity(), 65535);
    EXPECT_EQ(buffer.GetSize(), 4);
}

TEST(ByteBuffer, SizeStaysWithinTheCapacity)
{
    CHeapByteBuffer heap;
    heap.Reserve(100);
    // The limit is the capacity, not the 100 asked for: that was rounded up to 65535, so 65535
    // passes and 65536 does not.
    EXPECT_THROW(heap.SetSize(65536), CIOException);
    EXPECT_THROW(heap.SetSize(-1), CIOException);
    heap.SetSize(65535);
    EXPECT_EQ(heap.GetSize(), 65535);

    uint8_t memory[8];
    CFixedByteBuffer fixed;
    fixed.SetBuffer(memory, 8);
    EXPECT_THROW(fixed.SetSize(9), CIOException);
}

TEST(ByteBuffer, AttachAndDetachHandTheBlockOver)
{
    CHeapByteBuffer heap;
    heap.Reserve(10);
    auto* block = static_cast<uint8_t*>(std::malloc(16));
    heap.Attach(block, 16);  // frees the old block, takes this one
    EXPECT_EQ(heap.GetData(), block);
    EXPECT_EQ(heap.GetCapacity(), 16);
    EXPECT_EQ(heap.GetSize(), 0);
    // Detach gives ownership back, which is why the test frees the block itself below.
    EXPECT_EQ(heap.Detach(), block);
    EXPECT_EQ(heap.GetData(), nullptr);
    EXPECT_EQ(heap.GetCapacity(), 0);
    std::free(block);
    // A null block with a size above zero is refused.
    EXPECT_THROW(heap.Attach(nullptr, 5), CIOException);
}

TEST(ByteBuffer, FixedBufferUsesCallerMemoryAndNeverGrows)
{
    uint8_t memory[8];
    {
        CFixedByteBuffer fixed;
        fixed.SetBuffer(memory, 8);
        EXPECT_EQ(fixed.GetData(), memory);
        EXPECT_EQ(fixed.GetCapacity(), 8);
        // Even 4 bytes, which would fit in the 8, are refused: Reserve raises here whatever the
        // size.
        EXPECT_THROW(fixed.Reserve(4), CIOException);
        EXPECT_THROW(fixed.Reserve(9), CIOException);
    }  // frees nothing: the sanitizer would object to freeing stack memory
}

TEST(ByteBuffer, ReferenceForwardsToTheTargetsOwnOperations)
{
    CByteBufferRef ref;
    // Without a target there is nothing to forward to, so even a query raises.
    EXPECT_THROW(ref.GetSize(), CIOException);

    uint8_t memory[8];
    CFixedByteBuffer fixed;
    ref.SetTarget(&fixed);
    ref.Attach(memory, 8);  // the fixed buffer's way: in place
    EXPECT_EQ(fixed.GetData(), memory);
    // The refusal is the fixed buffer's own, seen through the reference.
    EXPECT_THROW(ref.Reserve(1), CIOException);
    ref.SetSize(5);
    EXPECT_EQ(fixed.GetSize(), 5);
}

}  // namespace

/*
 * Tests a growable in-memory store whose output side writes bytes that its input side can read at
 * once, and the buffer streams that work over memory owned by the caller. The two sides of the
 * store keep separate positions but share one block, so growth, SetSize and Detach through the
 * store affect both. Position, size and capacity are distinct here: output seeks are limited by
 * the capacity, input seeks by the data.
 */
#include "foundation/bytes/MemoryIOStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/StreamDoubles.h"

namespace {

std::string ReadString(CInputStream& in, int32_t count)
{
    std::string out(static_cast<size_t>(count), '\0');
    out.resize(static_cast<size_t>(in.Read(out.data(), count)));
    return out;
}

TEST(MemoryIOStream, WritesAreReadableAtOnceWithoutSeeking)
{
    CMemoryIOStream memory;
    EXPECT_EQ(memory.GetCapacity(), 65535);
    COutputStream& out = *memory.GetOutputStream();
    CInputStream& in = *memory.GetInputStream();

    EXPECT_EQ(out.Write("abc", 3), 3);
    EXPECT_EQ(memory.GetSize(), 3);
    EXPECT_EQ(ReadString(in, 10), "abc");
    EXPECT_EQ(ReadString(in, 10), "");
    // The input side has already met the end once. It must pick up the new bytes from where it
    // stopped.
    out.Write("de", 2);
    EXPECT_EQ(ReadString(in, 10), "de");

    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), "abcde");
}

TEST(MemoryIOStream, GrowsByHalfAgainInWholeBlocksAndKeepsEveryByte)
{
    CMemoryIOStream memory;
    std::vector<uint8_t> bytes(65535);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    COutputStream& out = *memory.GetOutputStream();
    out.Write(bytes.data(), 65535);
    EXPECT_EQ(memory.GetCapacity(), 65535);
    // The 65536 bytes now needed, plus half, make 98304. That is more than one block of 65535, so
    // the capacity becomes 131070.
    out.Write("x", 1);  // asks for 98304, which rounds to two blocks
    EXPECT_EQ(memory.GetCapacity(), 2 * 65535);

    // Many uneven appends stay intact across several moves.
    std::vector<uint8_t> more(300001);
    std::iota(more.begin(), more.end(), uint8_t{7});
    // Since 777 does not divide 300001, the last of these appends carries 79 bytes, and the writes
    // do not line up with the block size.
    for (size_t at = 0; at < more.size(); at += 777)
        out.Write(more.data() + at, static_cast<int32_t>(std::min<size_t>(777, more.size() - at)));

    // The first fill and the single x make up 65536 bytes, so the uneven appends start at that
    // offset.
    std::vector<uint8_t> back(65536 + more.size());
    // Asks for 10 bytes more than are stored. The result must be the stored count, not the
    // requested one.
    EXPECT_EQ(memory.GetInputStream()->Read(back.data(), static_cast<int32_t>(back.size()) + 10),
              static_cast<int32_t>(back.size()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
    EXPECT_EQ(back[65535], 'x');
    EXPECT_TRUE(std::equal(more.begin(), more.end(), back.begin() + 65536));
}

TEST(MemoryIOStream, SetSizeBeyondTheCapacityRaises)
{
    CMemoryIOStream memory;
    // One byte more than the initial capacity of 65535: setting a size does not make the store
    // grow.
    EXPECT_THROW(memory.SetSize(65536), CIOException);
    // Within the capacity, a new size is at once what the input side reads.
    memory.GetOutputStream()->Write("abcdef", 6);
    memory.SetSize(2);
    memory.GetInputStream()->Seek(kSeekBegin, 0);
    EXPECT_EQ(ReadString(*memory.GetInputStream(), 10), "ab");
}

TEST(MemoryIOStream, DetachHandsOverTheBlockAndEmptiesTheStore)
{
    CMemoryIOStream memory;
    memory.GetOutputStream()->Write("abc", 3);
    uint8_t* block = memory.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 3), "abc");
    // Detach passes ownership to the caller, who releases the block with free. The store must
    // therefore get its memory from the malloc family.
    std::free(block);
    EXPECT_EQ(memory.GetCapacity(), 0);
    EXPECT_EQ(memory.GetSize(), 0);
    EXPECT_EQ(ReadString(*memory.GetInputStream(), 10), "");
    // The output side still counts 3 written bytes, which the empty store
    // cannot hold: a further write fails instead of writing into nothing.
    EXPECT_THROW(memory.GetOutputStream()->Write("d", 1), CIOException);
}

TEST(MemoryIOStream, OutputSideSeeksWithinTheCapacity)
{
    CMemoryIOStream memory;
    CBufferOutputStream& out = *memory.GetBufferOutputStream();
    out.Write("abcdef", 6);
    struct Case {
        int32_t origin, offset, position;
    };
    // The end for this side is the capacity of 65535, not the 6 bytes written. Targets outside the
    // range are clamped: 1 << 30 stops at 65535, and 65535 - 100000 stops at 0. The rows share one
    // stream, so the relative seek depends on the row before it.
    for (const Case& c : {Case{kSeekEnd, 0, 65535}, Case{kSeekBegin, 1 << 30, 65535}, Case{kSeekCurrent, -100000, 0},
                          Case{kSeekBegin, 2, 2}}) {
        EXPECT_EQ(out.Seek(c.origin, c.offset), 0);
        EXPECT_EQ(out.Tell(), c.position) << c.origin << " " << c.offset;
    }
    EXPECT_THROW(out.Seek(4, 0), CIOException);
    // The position is 2 after the last row, so this write makes the readable size 3 and drops
    // "def" from view.
    out.Write("X", 1);  // the write position is also the readable size
    EXPECT_EQ(ReadString(*memory.GetInputStream(), 10), "abX");
}

TEST(BufferStream, InputSideSeeksWithinTheDataAndStopsAtItsEnd)
{
    CBytesSource source({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    CBufferInputStream& in = source.stream;
    EXPECT_EQ(ReadString(in, 4), "0123");
    EXPECT_EQ(in.Seek(kSeekEnd, -2), 0);
    EXPECT_EQ(ReadString(in, 8), "89");
    EXPECT_EQ(ReadString(in, 8), "");
    // Input seeks are clamped to the data as well: 10 - 100 becomes 0, and 50 becomes 10.
    in.Seek(kSeekCurrent, -100);
    EXPECT_EQ(in.Tell(), 0);
    in.Seek(kSeekBegin, 50);
    EXPECT_EQ(in.Tell(), 10);
    EXPECT_THROW(in.Seek(0, 0), CIOException);
    char byte = 0;
    EXPECT_THROW(in.Read(&byte, -1), CIOException);
    // INT32_MIN has no positive counterpart in 32 bits, so a check that relied on negating the
    // count would miss it.
    EXPECT_THROW(in.Read(&byte, INT32_MIN), CIOException);

    // The caller's memory is read in place.
    in.Seek(kSeekBegin, 0);
    source.bytes[0] = 'Z';
    EXPECT_EQ(ReadString(in, 1), "Z");
}

TEST(BufferStream, OutputOverCallerMemoryNeverWritesPastIt)
{
    uint8_t memory[4] = {};
    CFixedByteBuffer fixed;
    CByteBufferOutputStream out(&fixed);
    out.SetData(memory, 4);
    out.Write("abc", 3);
    EXPECT_EQ(fixed.GetSize(), 3);
    // With 3 of 4 bytes used, 2 more would need 5. The write raises, and the bytes written earlier
    // stay as they were.
    EXPECT_THROW(out.Write("de", 2), CIOException);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 3), "abc");
}

}  // namespace

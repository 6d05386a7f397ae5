/*
 * Tests block compression and decompression with zlib, using text that shrinks well, noise that
 * does not, and empty data. The helpers wrap the calls in vectors: the length argument goes in as
 * the destination's capacity and comes back as the bytes produced. Decompression also takes an
 * expected size, which allows the first part of a longer stream to be taken on purpose. The damage
 * cases make sure that a full destination alone does not count as success.
 */
#include "foundation/bytes/ZCompress.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors/ZVException.h"

namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data)
{
    // The bound gives a destination large enough even for data that does not shrink, and length
    // then cuts the vector to the real size.
    std::vector<uint8_t> packed(ZCompressBound(static_cast<uint32_t>(data.size())));
    uint32_t length = static_cast<uint32_t>(packed.size());
    EXPECT_TRUE(ZCompress(static_cast<uint32_t>(data.size()), data.data(), length, packed.data()));
    packed.resize(length);
    return packed;
}

std::vector<uint8_t> Text()
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + " of a presentation that compresses well\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Random bytes do not compress, so zlib stores them and a flipped byte in the
// data changes one output byte without upsetting the stream's structure.
std::vector<uint8_t> Noise()
{
    // The seed is fixed and the standard defines the generator's sequence, so the noise is the
    // same on each run.
    std::mt19937 random(12345);
    std::vector<uint8_t> bytes(5000);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

struct Unpacked {
    bool ok;
    std::vector<uint8_t> bytes;
};

Unpacked Uncompress(const std::vector<uint8_t>& packed, uint32_t capacity, uint32_t expected)
{
    std::vector<uint8_t> out(capacity + 1);  // never empty, so the pointer is never null
    uint32_t length = capacity;
    bool ok = ZUncompress(static_cast<uint32_t>(packed.size()), packed.data(), length, out.data(), expected);
    // Resizes to the reported length on failure too, so a caller can see how far a damaged stream
    // got.
    out.resize(length);
    return {ok, out};
}

TEST(ZCompress, BoundAddsAFifthAndTwelveBytes)
{
    EXPECT_EQ(ZCompressBound(0), 12u);
    // 100 plus a fifth is 120, and 12 more make 132. For 7 the exact sum is 20.4, which is rounded
    // up to 21. The largest input must stay at the maximum, since a wrapped sum would give a far
    // too small buffer.
    EXPECT_EQ(ZCompressBound(100), 132u);
    EXPECT_EQ(ZCompressBound(7), 21u);
    EXPECT_EQ(ZCompressBound(std::numeric_limits<uint32_t>::max()), std::numeric_limits<uint32_t>::max());
}

TEST(ZCompress, BlocksRoundTrip)
{
    for (const std::vector<uint8_t>& data : {Text(), Noise(), std::vector<uint8_t>{}}) {
        std::vector<uint8_t> packed = Compress(data);
        if (data == Text()) {
            EXPECT_LT(packed.size(), data.size() / 4);
        }
        auto n = static_cast<uint32_t>(data.size());
        Unpacked exact = Uncompress(packed, n, n);
        EXPECT_TRUE(exact.ok);
        EXPECT_EQ(exact.bytes, data);
    }
}

TEST(ZCompress, CompressionIntoTooSmallADestinationFails)
{
    std::vector<uint8_t> data = Noise();
    std::vector<uint8_t> packed(100);
    // The 5000 bytes of noise cannot fit into 100, so the call must report failure.
    uint32_t length = 100;
    EXPECT_FALSE(ZCompress(static_cast<uint32_t>(data.size()), data.data(), length, packed.data()));
}

TEST(ZCompress, ExpectedSizeTakesTheFirstBytesOfALongerStream)
{
    std::vector<uint8_t> data = Text();
    std::vector<uint8_t> packed = Compress(data);
    auto n = static_cast<uint32_t>(data.size());
    // Capacity and expected size are equal here, which marks the early stop as intended, down to a
    // single byte.
    for (uint32_t wanted : {n - 1, n / 2, 1u}) {
        Unpacked first = Uncompress(packed, wanted, wanted);
        EXPECT_TRUE(first.ok) << wanted;
        EXPECT_EQ(first.bytes, std::vector<uint8_t>(data.begin(), data.begin() + wanted));
    }
    // Full but not what was expected, or nothing expected: failure.
    EXPECT_FALSE(Uncompress(packed, n - 1, n).ok);
    EXPECT_FALSE(Uncompress(packed, n - 1, 0).ok);
    // A shorter stream that ends cleanly succeeds with what it holds.
    Unpacked shorter = Uncompress(packed, n + 100, n + 100);
    EXPECT_TRUE(shorter.ok);
    EXPECT_EQ(shorter.bytes, data);
}

TEST(ZCompress, DamagedBlocksNeverPassEvenWhenTheDestinationFills)
{
    std::vector<uint8_t> data = Noise();
    const std::vector<uint8_t> packed = Compress(data);
    auto n = static_cast<uint32_t>(data.size());
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fillsDestination;  // the damage goes unseen until the checksum
    };
    std::vector<Damage> cases;
    // Dropping 100 bytes removes the trailing checksum and some of the data, so the output cannot
    // reach its full size.
    cases.push_back({"truncated", std::vector<uint8_t>(packed.begin(), packed.end() - 100), false});
    cases.push_back({"data byte flipped", packed, true});
    // The middle of the stream is stored noise, so the output still has the right length and just
    // the checksum can expose the change.
    cases.back().bytes[packed.size() / 2] ^= 0x10;
    cases.push_back({"checksum byte flipped", packed, true});
    // A zlib stream ends with its Adler-32 checksum. Here the data is intact and the stored sum is
    // wrong.
    cases.back().bytes.back() ^= 0x01;
    cases.push_back({"header byte flipped", packed, false});
    // The first byte belongs to the zlib header, so the stream is rejected before any output.
    cases.back().bytes[0] ^= 0xFF;

    for (const Damage& d : cases) {
        // The destination is exactly the size of the data, so it fills before the checksum has
        // been looked at. Success must wait for that check.
        Unpacked result = Uncompress(d.bytes, n, n);
        EXPECT_FALSE(result.ok) << d.name;
        if (d.fillsDestination) {
            EXPECT_EQ(result.bytes.size(), n) << d.name;
        }
    }
}

TEST(ZCompress, NullDestinationRaisesTheGenericFailure)
{
    uint8_t source[4] = {};
    uint32_t length = 10;
    for (bool compress : {true, false}) {
        try {
            if (compress)
                ZCompress(4, source, length, nullptr);
            else
                ZUncompress(4, source, length, nullptr, 0);
            FAIL() << "no exception";
        } catch (const CZVExceptionClass& e) {
            EXPECT_EQ(e.GetCode(), kErrorGeneric);
            // The exception carries the path of the source file that raised it, so this text must
            // change if that file moves.
            EXPECT_EQ(std::u16string(e.GetFile()), u"src/foundation/bytes/ZCompress.cpp");
        }
    }
}

}  // namespace

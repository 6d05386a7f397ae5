// The image buffer payload: written nodes read back with the same pixels
// (compared decoded, never as compressed bytes), hand-made payloads of the
// exact, encoded and older forms, and payloads that are cut or lie about
// their sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "zmfile/AllocationWatch.h"
#include "zmfile/ImageTestSupport.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/ImageTrans.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

using namespace payloadtest;

// Serializes the node through ImageBufferWriter and returns the bytes, which the tests feed to
// Read or cut up.
Bytes Write(const CCFImageBufferNode& node)
{
    return Written([&](CDataOutputStream& out) { ImageBufferWriter(node, out); });
}

// The node stays null when the parser throws, so tests check the outcome before they touch it.
struct CImageRead {
    CReadResult result;
    std::unique_ptr<CCFImageBufferNode> node;
};

// Parses a payload and keeps both the outcome, as text, and the node. The parser's result is
// assigned inside the callback, because ReadPayload returns only how the read went and how much it
// consumed.
CImageRead Read(const Bytes& payload, bool trickle = false)
{
    CImageRead read;
    read.result = ReadPayload(
        payload, [&](CRecordInput& in, int32_t length) { read.node = ImageBufferParser(in, length); }, trickle);
    return read;
}

// The node's pixels as RGBA, decoding an encoded block first.
std::vector<uint8_t> Rgba(const CCFImageBufferNode& node)
{
    // Pixel format 0 marks a node that holds an encoded block; the other formats hold plain pixels
    // that can be expanded directly.
    if (node.GetPixelFormat() != 0)
        return imagetest::ExpandPixels(node);
    std::vector<uint8_t> block(node.GetPixelData(), node.GetPixelData() + node.GetDataSize());
    return imagetest::ExpandPixels(*imagetest::Decompress(block));
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Two bytes differ by at most 255, so 256 for unequal sizes exceeds any tolerance a caller
    // could sensibly allow.
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

// The two compression settings get distinct values, so a reader that swapped them would be caught.
std::unique_ptr<CCFImageBufferNode> MakeNode(int32_t bytesPerPixel, uint8_t lossless, int32_t type)
{
    auto node = imagetest::MakeImage(9, 7, bytesPerPixel);
    node->SetLossless(lossless);
    node->SetCompressionType(type);
    node->SetCompressionA(80.0f);
    node->SetCompressionB(50.0f);
    return node;
}

Bytes Deflated(const std::vector<uint8_t>& plain)
{
    Bytes packed;
    EXPECT_TRUE(DeflateBlock(plain.data(), static_cast<uint32_t>(plain.size()), packed));
    return packed;
}

// 2 x 1 RGBA pixels as 8102 stores them: raw size, compressed size, data.
const std::vector<uint8_t> kTwoPixels = {1, 2, 3, 4, 5, 6, 7, 8};

// Appends an 8102 record. Its length is the packed size plus 8 for the two 32-bit sizes ahead of
// the data. The raw size is a separate argument so that a case can state a wrong one while the
// data stays valid.
CZmFileBuilder& PixelRecord(CZmFileBuilder& f, const std::vector<uint8_t>& plain, uint32_t rawSize)
{
    const Bytes packed = Deflated(plain);
    return f.Record(8102, static_cast<uint32_t>(packed.size()) + 8)
        .U32(rawSize)
        .U32(static_cast<uint32_t>(packed.size()))
        .Bytes(packed);
}

// Starts a revision 2 payload whose 8002 record selects form 1, the exact one. Callers append the
// shape and pixel records themselves, in whatever order the case needs.
CZmFileBuilder ExactPayload()
{
    CZmFileBuilder f;
    f.BufferHeader(16, 2).Record(8002, 4).U32(1);
    return f;
}

TEST(ImageBufferPayload, WrittenNodesReadBackWithTheirPixels)
{
    struct Case {
        uint8_t lossless;
        int32_t type;
        int tolerance;  // JPEG is lossy
    };
    // Only the lossy JPEG case, lossless 0 with type 1, is allowed a difference; the other three
    // must give back identical pixels.
    for (const Case c : {Case{1, 0, 0}, Case{1, 1, 0}, Case{0, 0, 0}, Case{0, 1, 24}}) {
        for (int32_t bytesPerPixel = 1; bytesPerPixel <= 4; ++bytesPerPixel) {
            for (bool trickle : {false, true}) {
                SCOPED_TRACE("lossless " + std::to_string(c.lossless) + " type " + std::to_string(c.type) + ", " +
                             std::to_string(bytesPerPixel) + " bytes per pixel" + (trickle ? ", trickled" : ""));
                auto node = MakeNode(bytesPerPixel, c.lossless, c.type);
                const Bytes bytes = Write(*node);
                CImageRead read = Read(bytes, trickle);
                ASSERT_EQ(read.result.outcome, "ok");
                // The reader must stop exactly at the payload's end, as whatever comes next in a
                // stream would otherwise be misread.
                EXPECT_EQ(read.result.consumed, bytes.size());
                EXPECT_LE(LargestDifference(Rgba(*read.node), Rgba(*node)), c.tolerance);
                EXPECT_EQ(read.node->IsLossless(), c.lossless);
                if (c.lossless) {
                    // Any pixel format is stored as RGBA, with the settings.
                    EXPECT_EQ(read.node->GetPixelFormat(), 4);
                    EXPECT_EQ(read.node->GetCompressionType(), c.type);
                    EXPECT_EQ(read.node->GetCompressionA(), 80.0f);
                    EXPECT_EQ(read.node->GetCompressionB(), 50.0f);
                } else {
                    EXPECT_EQ(read.node->GetPixelFormat(), 0);
                    // For an encoded node the data is the block itself, so both sizes agree.
                    EXPECT_EQ(read.node->GetEncodedSize(), read.node->GetDataSize());
                    // A node holding its block writes it as it came.
                    EXPECT_EQ(Write(*read.node), bytes);
                }
            }
        }
    }
}

// A node read from the encoded form holds a block and no plain pixels. Once it is marked lossless,
// the writer has to decode that block first, which is why the second read yields format 4 instead
// of 0.
TEST(ImageBufferPayload, NodeHoldingABlockIsWrittenExactlyAsItsPixels)
{
    auto node = MakeNode(3, 0, 0);
    CImageRead encoded = Read(Write(*node));
    ASSERT_EQ(encoded.result.outcome, "ok");
    encoded.node->SetLossless(1);
    CImageRead exact = Read(Write(*encoded.node));
    ASSERT_EQ(exact.result.outcome, "ok");
    EXPECT_EQ(exact.node->GetPixelFormat(), 4);
    EXPECT_EQ(Rgba(*exact.node), Rgba(*node));
}

TEST(ImageBufferPayload, ExactRecordsReadInAnyOrderSkippingOthers)
{
    CZmFileBuilder f = ExactPayload();
    // The shape in 8101 has to precede the pixels in 8102, but the settings may stand on either
    // side of them. Record 9999 is unknown and must be passed over by its stated length. 8103
    // carries the compression type and 8105 the second setting.
    f.Record(8101, 8).I32(2).I32(1).Record(8103, 4).I32(1).Record(9999, 3).Fill(3);
    PixelRecord(f, kTwoPixels, 8).Record(8105, 4).F32(25.0f);
    CImageRead read = Read(f.Data());
    ASSERT_EQ(read.result.outcome, "ok");
    EXPECT_EQ(read.result.consumed, f.Size());
    EXPECT_EQ(read.node->GetPixelFormat(), 4);
    EXPECT_EQ(std::vector<uint8_t>(read.node->GetPixelData(), read.node->GetPixelData() + 8), kTwoPixels);
    EXPECT_EQ(read.node->IsLossless(), 1);
    EXPECT_EQ(read.node->GetCompressionType(), 1);
    EXPECT_EQ(read.node->GetCompressionB(), 25.0f);
}

TEST(ImageBufferPayload, OlderRevisionsRead)
{
    CZmFileBuilder marked;
    // In revision 1 a 16-bit marker follows the header instead of records. A marker of 1 means
    // there is no image, so the node comes back empty and the read still succeeds.
    marked.BufferHeader(16, 1, 3).U16(1);
    CImageRead empty = Read(marked.Data());
    ASSERT_EQ(empty.result.outcome, "ok");
    EXPECT_EQ(empty.node->GetPixelFormat(), 0);
    EXPECT_EQ(empty.node->GetDataSize(), 0);

    // Without the revision flag, record 2003 is dropped and the revision is 1.
    for (int32_t flags : {1, 3}) {
        const Bytes packed = Deflated(kTwoPixels);
        CZmFileBuilder f;
        // A marker of 0 is followed directly by width, height, raw size, packed size and data,
        // with no record heads around them.
        f.BufferHeader(16, 1, flags)
            .U16(0)
            .I32(2)
            .I32(1)
            .U32(8)
            .U32(static_cast<uint32_t>(packed.size()))
            .Bytes(packed);
        CImageRead read = Read(f.Data());
        ASSERT_EQ(read.result.outcome, "ok") << flags;
        EXPECT_EQ(read.result.consumed, f.Size());
        EXPECT_EQ(std::vector<uint8_t>(read.node->GetPixelData(), read.node->GetPixelData() + 8), kTwoPixels);
    }
}

// Each case breaks one rule and names the exact failure expected, so a payload refused for some
// other reason also fails the test.
TEST(ImageBufferPayload, BadPayloadsFailWithTheSystemError)
{
    const Bytes packed = Deflated(kTwoPixels);
    const auto packedSize = static_cast<uint32_t>(packed.size());
    struct Case {
        std::string name;
        CZmFileBuilder payload;
        std::string outcome;
    };
    std::vector<Case> cases;
    const std::string beyond = "0x80004005: a count or size beyond the payload";
    auto add = [&](std::string name, CZmFileBuilder f, std::string outcome) {
        cases.push_back({std::move(name), std::move(f), std::move(outcome)});
    };
    {
        CZmFileBuilder f = ExactPayload();
        // Without a shape the raw size cannot be checked, so pixels that come first are refused
        // even though a valid shape follows them.
        PixelRecord(f, kTwoPixels, 8).Record(8101, 8).I32(2).I32(1);
        add("pixels before the shape", f, "0x80004005: pixels before a positive width and height");
    }
    {
        CZmFileBuilder f = ExactPayload();
        // 2 x 1 pixels of 4 bytes make 8, not 12.
        PixelRecord(f.Record(8101, 8).I32(2).I32(1), kTwoPixels, 12);
        add("raw size is not width x height x 4", f, "0x80004005: a raw size other than width x height x 4");
    }
    {
        // 1 GiB of pixels: beyond the cap, refused before anything is made.
        CZmFileBuilder f = ExactPayload();
        // 16384 x 16384 x 4 is exactly 1 << 30, so the raw size agrees with the shape and only the
        // cap can refuse it.
        PixelRecord(f.Record(8101, 8).I32(16384).I32(16384), kTwoPixels, 1u << 30);
        add("shape beyond the image cap", f, "0x80004005: an image shape beyond the image cap");
    }
    {
        CZmFileBuilder f = ExactPayload();
        // The record's own length is truthful here; the packed size inside it is the lie.
        f.Record(8101, 8).I32(2).I32(1).Record(8102, packedSize + 8).U32(8).U32(0x7FFFFFF0).Bytes(packed);
        add("compressed size beyond the payload", f, beyond);
    }
    {
        CZmFileBuilder f = ExactPayload();
        // The length of 12 covers the two sizes and 4 bytes of data, so the record is well formed
        // and the failure comes from uncompressing.
        f.Record(8101, 8).I32(2).I32(1).Record(8102, 12).U32(8).U32(4).U32(0xDEADBEEF);
        add("pixels that do not uncompress", f, "0x80004005: pixels that do not uncompress");
    }
    {
        CZmFileBuilder f = ExactPayload();
        f.Record(9999, 0x7FFFFFF0).Fill(4);
        add("record beyond the payload", f, beyond);
    }
    {
        CZmFileBuilder f;
        f.BufferHeader(16, 2).Record(8100, 4).U32(1);
        add("no form record", f, "0x80004005: an image payload without its form record");
    }
    {
        CZmFileBuilder f;
        f.BufferHeader(16, 2).Record(8002, 4).U32(3);
        add("unknown form", f, "0x80004005: an unknown image form");
    }
    {
        CZmFileBuilder f;
        // The block has its full 64 header bytes, so the absent 8200 record is the only thing
        // wrong.
        f.BufferHeader(16, 2).Record(8002, 4).U32(2).Record(8201, 64).Fill(64);
        add("encoded form without 8200", f, "0x80004005: an encoded image without its 8200 record");
    }
    {
        CZmFileBuilder f;
        f.BufferHeader(16, 2).Record(8002, 4).U32(2).Record(8200, 4).U32(0).Record(8202, 64).Fill(64);
        add("encoded form without 8201", f, "0x80004005: an encoded image without its block record");
    }
    {
        CZmFileBuilder f;
        // 63 bytes is one short of the block header. This failure carries its own code, unlike the
        // general one used by the other cases.
        f.BufferHeader(16, 2).Record(8002, 4).U32(2).Record(8200, 4).U32(0).Record(8201, 63).Fill(63);
        add("block shorter than its header", f, "0x80043C31: an encoded block shorter than its header");
    }
    {
        CZmFileBuilder f;
        // Read as a signed number this length would be -16, which a plain "greater than what is
        // left" test would let through.
        f.BufferHeader(16, 2).Record(8002, 4).U32(2).Record(8200, 4).U32(0).Record(8201, 0xFFFFFFF0).Fill(64);
        add("block beyond the payload", f, beyond);
    }
    {
        CZmFileBuilder f;
        // Flags of 2 keep the revision but lack the bit of value 1, which both successful older
        // reads above have set.
        f.BufferHeader(16, 1, 2).U16(0).I32(2).I32(1).U32(8).U32(packedSize).Bytes(packed);
        add("older pixels without their header flag", f, "0x80004005: older pixels without their header flag");
    }
    {
        CZmFileBuilder f;
        // -2 x -1 x 4 is 8, the stated raw size, so the product alone looks right and the signs
        // must be checked by themselves.
        f.BufferHeader(16, 1, 3).U16(0).I32(-2).I32(-1).U32(8).U32(packedSize).Bytes(packed);
        add("older pixels of a negative shape", f, "0x80004005: an image shape beyond the image cap");
    }
    for (const Case& c : cases) {
        CAllocationWatch watch;
        CImageRead read = Read(c.payload.Data());
        EXPECT_EQ(read.result.outcome, c.outcome) << c.name;
        EXPECT_LE(read.result.consumed, c.payload.Size()) << c.name;
        // No single allocation may reach 1 MiB, which shows that the sizes claimed by a payload
        // are checked before memory is requested for them.
        EXPECT_LT(watch.Largest(), size_t{1} << 20) << c.name;
    }
}

TEST(ImageBufferPayload, CutPayloadsFailWithoutReadingPastTheirEnd)
{
    for (uint8_t lossless : {0, 1}) {
        const Bytes bytes = Write(*MakeNode(4, lossless, 0));
        // The exact form's records are all optional: a cut between two of
        // them leaves a whole, shorter payload.
        std::set<size_t> wholes;
        // The last three offsets step back over 8105, 8104 and 8103, 10 bytes apiece, to the end
        // of the pixels. They are counted from the end because the length of the compressed pixels
        // is not fixed.
        if (lossless)
            wholes = {56, 66, 80, bytes.size() - 30, bytes.size() - 20, bytes.size() - 10};
        // Every cut is tried through the first 120 bytes, where the header and small records lie;
        // after that a stride of 37 samples the rest.
        for (size_t cut = 0; cut < bytes.size(); cut += (cut < 120 ? 1 : 37)) {
            SCOPED_TRACE("lossless " + std::to_string(lossless) + " cut at " + std::to_string(cut));
            const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            CImageRead read = Read(part);
            const std::string& outcome = read.result.outcome;
            if (wholes.count(cut))
                EXPECT_EQ(outcome, "ok");
            else
                EXPECT_TRUE(outcome == "io" || outcome.starts_with("0x80004005")) << outcome;
            EXPECT_LE(read.result.consumed, cut);
        }
    }
}

TEST(ImageBufferPayload, DataCutShortInsideARecordIsThePayloadsFailure)
{
    // A file that ends inside the pixels or inside a record passed over: the
    // system's error, as for any record that holds less than it states.
    const Bytes exact = Write(*MakeNode(4, 1, 0));
    CZmFileBuilder other = ExactPayload();
    other.Record(8101, 8).I32(2).I32(1);
    // Record 8300 comes last, so the cut below falls inside data that the parser would merely
    // skip.
    PixelRecord(other, kTwoPixels, 8).Open(8300).Fill(12).Close();
    const Bytes packed = Deflated(kTwoPixels);
    CZmFileBuilder older;
    older.BufferHeader(16, 1, 3).U16(0).I32(2).I32(1).U32(8).U32(static_cast<uint32_t>(packed.size())).Bytes(packed);
    const struct {
        const char* name;
        Bytes bytes;
        size_t tail;  // bytes after the record whose data is cut
    } cases[] = {
        // 8103, 8104 and 8105 follow the pixels.
        {"exact pixels", exact, 30},
        {"record of no meaning", other.Data(), 0},
        {"older pixels", older.Data(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut lands 2 bytes before the end of the chosen record's data. For the exact payload
        // that means leaving off the 30 bytes of trailing records as well.
        const size_t cut = c.bytes.size() - c.tail - 2;
        CReadResult result =
            ReadCutPayload(c.bytes, cut, [](CRecordInput& in, int32_t length) { ImageBufferParser(in, length); });
        EXPECT_EQ(result.outcome, "0x80004005: a record's data cut short");
        EXPECT_LE(result.consumed, cut);
    }
}

// The writer has to check the node before its first output, since bytes already sent to a stream
// could not be taken back. One node has no pixels at all, the other asks for compression type 2 in
// the encoded form.
TEST(ImageBufferPayload, WriterRefusesWhatNoReaderWouldTakeWritingNothing)
{
    CCFImageBufferNode empty;
    empty.SetLossless(1);
    auto unknownType = MakeNode(3, 0, 2);
    for (const CCFImageBufferNode* node : std::vector<const CCFImageBufferNode*>{&empty, unknownType.get()}) {
        // The exception is caught inside the callback, so Written still returns and shows whatever
        // was output before the throw.
        const Bytes bytes = Written(
            [&](CDataOutputStream& out) { EXPECT_THROW(ImageBufferWriter(*node, out), Zevro::CCanonicalException); });
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace

/*
 * Turns image buffer payloads into nodes and nodes back into payloads. The parser reads the common
 * header, picks the older layout or the record layout by revision, and lets the form record choose
 * between deflated pixels and an encoded block. The writer first prepares everything in memory,
 * decoding or encoding when the node holds one form and its lossless flag asks for the other, and
 * only then emits the records.
 */
#include "zmfile/image/ImageBufferPayload.h"

#include <limits>
#include <utility>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageTrans.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/payloads/BufferParser.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

// These numbers are part of the stored layout and serve both the parser and the writer, so a
// changed value makes existing payloads unreadable.
constexpr uint16_t kTagForm = 8002;
constexpr uint32_t kFormExact = 1;
constexpr uint32_t kFormEncoded = 2;
constexpr uint16_t kTagExactStart = 8100;
constexpr uint16_t kTagShape = 8101;
constexpr uint16_t kTagPixels = 8102;
constexpr uint16_t kTagCompressionType = 8103;
constexpr uint16_t kTagQuality = 8104;
constexpr uint16_t kTagScale = 8105;
constexpr uint16_t kTagEncodedStart = 8200;
constexpr uint16_t kTagBlock = 8201;
// Header flag that older payloads set when their pixels follow.
constexpr int32_t kLegacyPixelsFlag = 1;

// uint32 raw size, uint32 compressed size, the compressed RGBA pixels of the
// node's shape.
void ReadPixels(CRecordInput& in, CCFImageBufferNode& node)
{
    uint32_t rawSize = 0;
    uint32_t packedSize = 0;
    in.Read(rawSize).Read(packedSize);
    // The announced size is checked against the input before that many bytes are read, so a false
    // size fails early.
    CheckPayloadFits(in, packedSize);
    const std::vector<uint8_t> packed = ReadRecordBytes(in, packedSize);
    int32_t width = 0;
    int32_t height = 0;
    node.GetSize(width, height);
    // In 64 bits and within the image cap before the pixels are allocated.
    ZV_CHECK(IsImageShapeAllowed(width, height, 4), kErrorGeneric, "an image shape beyond the image cap");
    // The node must already have its shape, because the expected size comes from it: 40 x 30
    // pixels must announce 4800 bytes. Widening the width first makes the whole product 64-bit.
    ZV_CHECK(rawSize == int64_t{width} * height * 4, kErrorGeneric, "a raw size other than width x height x 4");
    std::vector<uint8_t> pixels;
    ZV_CHECK(InflateBlock(packed, rawSize, pixels), kErrorGeneric, "pixels that do not uncompress");
    node.AdoptPixels(std::move(pixels), 4);
}

void ReadLegacyForm(CRecordInput& in, CCFImageBufferNode& node, int32_t flags)
{
    // Nothing here carries a tag or a length, so the reads must keep this order. The dimensions go
    // into the node before ReadPixels, which takes the shape from there.
    uint16_t marker = 0;
    in.Read(marker);
    if (marker != 0)
        return;
    ZV_CHECK(flags & kLegacyPixelsFlag, kErrorGeneric, "older pixels without their header flag");
    int32_t width = 0;
    int32_t height = 0;
    in.Read(width).Read(height);
    node.SetDimensions(width, height);
    ReadPixels(in, node);
}

void ReadExactForm(CRecordInput& in, CCFImageBufferNode& node, int64_t left)
{
    // The loop has no end marker and stops once the records account for all the bytes left. Each
    // record counts 6 bytes for its tag and length plus its data, so a shape record of length 8
    // uses 14.
    for (int64_t used = 0; used < left;) {
        const CPayloadRecord record = ReadPayloadRecord(in);
        CheckPayloadFits(in, record.length);
        used += 6 + static_cast<int64_t>(record.length);
        switch (record.tag) {
            case kTagExactStart: {
                // The value has no use here, but it must be read to bring the stream to the next
                // record.
                uint32_t dropped = 0;
                in.Read(dropped);
                break;
            }
            case kTagShape: {
                int32_t width = 0;
                int32_t height = 0;
                in.Read(width).Read(height);
                node.SetDimensions(width, height);
                break;
            }
            case kTagPixels: {
                int32_t width = 0;
                int32_t height = 0;
                node.GetSize(width, height);
                ZV_CHECK(width >= 1 && height >= 1, kErrorGeneric, "pixels before a positive width and height");
                // ImageBufferWriter picks the form by this flag, so a node read from exact pixels
                // is written back as exact pixels.
                node.SetLossless(1);
                ReadPixels(in, node);
                break;
            }
            // This setting and the two after it do not touch the exact pixels; the node carries
            // them so that the writer can store them again.
            case kTagCompressionType: {
                int32_t type = 0;
                in.Read(type);
                node.SetCompressionType(type);
                break;
            }
            case kTagQuality: {
                float quality = 0;
                in.Read(quality);
                node.SetCompressionA(quality);
                break;
            }
            case kTagScale: {
                float scale = 0;
                in.Read(scale);
                node.SetCompressionB(scale);
                break;
            }
            default:
                // Skipping the data keeps the stream at a record boundary, so a payload with
                // unknown tags still parses.
                SkipRecordBytes(in, record.length);
                break;
        }
    }
}

void ReadEncodedForm(CRecordInput& in, CCFImageBufferNode& node)
{
    // Unlike the exact form, these records have a fixed order: 8200 comes first and the block
    // record straight after it.
    ZV_CHECK(ReadPayloadRecord(in).tag == kTagEncodedStart, kErrorGeneric, "an encoded image without its 8200 record");
    uint32_t dropped = 0;
    in.Read(dropped);
    const CPayloadRecord block = ReadPayloadRecord(in);
    ZV_CHECK(block.tag == kTagBlock, kErrorGeneric, "an encoded image without its block record");
    // A length below the block header is the block reader's own failure.
    if (block.length >= static_cast<uint32_t>(kImageBlockHeaderBytes)) {
        CheckPayloadFits(in, block.length);
        ZV_CHECK(block.length <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()), kErrorGeneric,
                 "an encoded block too large");
    }
    // The cast keeps the value: the length is either below 64 or was just checked against the
    // int32_t maximum.
    const auto length = static_cast<int32_t>(block.length);
    node.SetEncodedSize(length);
    node.AdoptEncoded(ReadImageDataBlock(in, length));
}

std::vector<uint8_t> Contents(CMemoryStream& memory)
{
    // The bytes are copied out because the stream is a local of EncodeBlock and ends before its
    // result is used.
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    return std::vector<uint8_t>(data, data + size);
}

// The block a node holding pixels encodes to, with its compression type and quality.
std::vector<uint8_t> EncodeBlock(const CCFImageBufferNode& node)
{
    // CompressCFImage writes the header as well as the codec bytes, so the result is a complete
    // block, ready to be the data of record 8201.
    ImageCompressionSettings settings;
    CImageTrans::DescribeCFImage(node, settings);
    ImageCompressor compressor;
    compressor.SetQuality(settings.type, settings.quality);
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    // The compressor only reads the node.
    compressor.CompressCFImage(const_cast<CCFImageBufferNode&>(node), out);
    return Contents(memory);
}

std::unique_ptr<CCFImageBufferNode> DecodeBlock(const CCFImageBufferNode& node)
{
    // A node of pixel format 0 keeps its encoded block where pixels would be. Decoding goes from a
    // copy of those bytes into a new node, so the source node stays as it was.
    std::vector<uint8_t> block(node.GetPixelData(), node.GetPixelData() + node.GetDataSize());
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream(&buffer);
    stream.SetData(block.data(), static_cast<int32_t>(block.size()));
    CDataInputStream in(&stream);
    auto decoded = std::make_unique<CCFImageBufferNode>();
    ImageCompressor().DecompressCFImage(in, *decoded);
    return decoded;
}

// Carries the exact form from packing to writing, so that a failure in packing comes before any
// output.
struct CExactPixels {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rawSize = 0;
    std::vector<uint8_t> packed;
};

CExactPixels PackPixels(const CCFImageBufferNode& node)
{
    CExactPixels exact;
    node.GetSize(exact.width, exact.height);
    ImagePixelFormat format;
    std::vector<uint8_t> pixels;
    // The pixels come out as RGBA whatever the node holds: a grey node of 10 x 5 gives a raw size
    // of 200, not 50.
    CImageTrans::CFImageToPixels(node, format, pixels);
    // Node pixel blocks are within the image cap, far below 4 GiB.
    exact.rawSize = static_cast<uint32_t>(pixels.size());
    ZV_CHECK(DeflateBlock(pixels.data(), exact.rawSize, exact.packed), kErrorGeneric, "pixels that do not compress");
    return exact;
}

}  // namespace

std::unique_ptr<CCFImageBufferNode> ImageBufferParser(CRecordInput& in, int32_t length)
{
    const BufferParser::CBufferHeader header = BufferParser::ReadHeader(in);
    // Counts the payload bytes not yet read. Only the exact form needs it, as the end of its
    // record loop.
    int64_t left = length - header.bytes;
    auto node = std::make_unique<CCFImageBufferNode>();
    if (header.revision < kImagePayloadRevision) {
        ReadLegacyForm(in, *node, header.flags);
        return node;
    }
    const CPayloadRecord form = ReadPayloadRecord(in);
    ZV_CHECK(form.tag == kTagForm, kErrorGeneric, "an image payload without its form record");
    uint32_t value = 0;
    in.Read(value);
    // With a payload of 100 bytes and a header of 20, 80 are left; the form record takes 6 + 4, so
    // 70 remain for the form's own records.
    left -= 6 + static_cast<int64_t>(form.length);
    if (value == kFormExact)
        ReadExactForm(in, *node, left);
    else if (value == kFormEncoded)
        ReadEncodedForm(in, *node);
    else
        ZV_THROW(kErrorGeneric, "an unknown image form");
    return node;
}

void ImageBufferWriter(const CCFImageBufferNode& node, CDataOutputStream& out)
{
    // Pixel format 0 means that the node has no plain pixels: with data it holds an encoded block,
    // without data it is empty and cannot be written.
    const bool holdsBlock = node.GetPixelFormat() == 0 && node.GetDataSize() > 0;
    if (node.GetPixelFormat() == 0 && !holdsBlock)
        Zevro::ThrowCanonicalException();
    const bool exact = node.IsLossless() != 0;
    // Everything is made before the first byte is written.
    CExactPixels pixels;
    std::vector<uint8_t> block;
    // The flag and the node's content give four cases: pixels are packed directly, a block is
    // decoded before packing, a block is kept, or pixels are encoded. The node from DecodeBlock is
    // a temporary that lives until PackPixels returns.
    if (exact)
        pixels = PackPixels(holdsBlock ? *DecodeBlock(node) : node);
    else if (holdsBlock)
        block.assign(node.GetPixelData(), node.GetPixelData() + node.GetDataSize());  // kept as it is
    else
        block = EncodeBlock(node);

    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags, kBufferKindImage, kImagePayloadRevision);
    if (exact) {
        const auto packedSize = static_cast<uint32_t>(pixels.packed.size());
        WritePayloadRecord(out, kTagForm, 4).Write(kFormExact);
        WritePayloadRecord(out, kTagExactStart, 4).Write(uint32_t{0});
        WritePayloadRecord(out, kTagShape, 8).Write(pixels.width).Write(pixels.height);
        // The record length includes the two 4-byte sizes that ReadPixels reads first: 92 packed
        // bytes make a record of length 100.
        WritePayloadRecord(out, kTagPixels, packedSize + 8).Write(pixels.rawSize).Write(packedSize);
        WriteAllBytes(out, pixels.packed.data(), pixels.packed.size());
        WritePayloadRecord(out, kTagCompressionType, 4).Write(node.GetCompressionType());
        WritePayloadRecord(out, kTagQuality, 4).Write(node.GetCompressionA());
        WritePayloadRecord(out, kTagScale, 4).Write(node.GetCompressionB());
    } else {
        WritePayloadRecord(out, kTagForm, 4).Write(kFormEncoded);
        // The parser reads this zero and drops it, but it refuses an encoded form that does not
        // begin with this record.
        WritePayloadRecord(out, kTagEncodedStart, 4).Write(uint32_t{0});
        WritePayloadRecord(out, kTagBlock, static_cast<uint32_t>(block.size()));
        WriteAllBytes(out, block.data(), block.size());
    }
}

// Reads arbitrary bytes as an image buffer payload, bounded as the media-file
// walker bounds it: every outcome must be a node or the system's own
// exception, never a crash, an over-read or a huge allocation. A small node
// that reads is written again and must read back with the same pixels, or
// the same encoded block, and the same settings.
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/DataStream.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageTrans.h"

namespace {

std::vector<uint8_t> Expanded(const CCFImageBufferNode& node)
{
    ImagePixelFormat format;
    std::vector<uint8_t> pixels;
    CImageTrans::CFImageToPixels(node, format, pixels);
    return pixels;
}

std::unique_ptr<CCFImageBufferNode> ReadPayload(std::vector<uint8_t>& bytes)
{
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream(&buffer);
    stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CRecordInput in(&stream);
    in.SetBudget(bytes.size());
    auto node = ImageBufferParser(in, static_cast<int32_t>(bytes.size()));
    if (in.GetConsumed() > bytes.size())
        std::abort();
    return node;
}

std::vector<uint8_t> WritePayload(const CCFImageBufferNode& node)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    CHeapDataOutputStream out(&memory);
    ImageBufferWriter(node, out);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    return std::vector<uint8_t>(data, data + size);
}

std::vector<uint8_t> Data(const CCFImageBufferNode& node)
{
    return std::vector<uint8_t>(node.GetPixelData(), node.GetPixelData() + node.GetDataSize());
}

void CheckRewrite(const CCFImageBufferNode& node)
{
    const bool pixels = node.GetPixelFormat() != 0;
    if ((!pixels && node.GetDataSize() == 0) || node.GetPixelCount() > 4096)
        return;
    std::vector<uint8_t> written;
    try {
        written = WritePayload(node);
    } catch (const CZevroException&) {
        // A held block is written as it is; pixels of an unknown compression
        // type (the encoded form of older payloads) are refused.
        if (!pixels || (node.GetCompressionType() == 0 || node.GetCompressionType() == 1))
            std::abort();
        return;
    }
    auto back = ReadPayload(written);
    if (back->GetCompressionType() != node.GetCompressionType() && node.IsLossless())
        std::abort();
    if (node.IsLossless() &&
        (std::bit_cast<uint32_t>(back->GetCompressionA()) != std::bit_cast<uint32_t>(node.GetCompressionA()) ||
         std::bit_cast<uint32_t>(back->GetCompressionB()) != std::bit_cast<uint32_t>(node.GetCompressionB())))
        std::abort();
    if (!pixels) {
        if (Data(*back) != Data(node) || back->GetEncodedSize() != node.GetDataSize())
            std::abort();
        return;
    }
    // Pixels come back exactly: as RGBA, or through PNG for older payloads.
    if (back->GetPixelFormat() == 0) {
        if (node.GetCompressionType() != 0)
            return;
        std::vector<uint8_t> block = Data(*back);
        CFixedByteBuffer buffer;
        CByteBufferInputStream stream(&buffer);
        stream.SetData(block.data(), static_cast<int32_t>(block.size()));
        CDataInputStream in(&stream);
        ImageCompressor().DecompressCFImage(in, *back);
    }
    if (Expanded(*back) != Expanded(node))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<CCFImageBufferNode> node;
    try {
        node = ReadPayload(bytes);
    } catch (const CZevroException&) {
        return 0;
    }
    CheckRewrite(*node);
    return 0;
}

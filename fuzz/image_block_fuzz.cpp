// Decodes arbitrary bytes as an image data block, as a block read whole, and
// as the complete PNG and JPEG files a block may carry: every outcome
// must be pixels or the system's own exception, never a crash, an over-read
// or a huge allocation. Small images that decode are encoded again, and PNG
// must then give back the very same pixels. Decoding straight into 32-bit
// pixels, as image buffers do, must end as the node path then the expansion
// end: the same failure or the same pixels.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageTrans.h"
#include "zmfile/image/JPEGDecompressor.h"
#include "zmfile/image/PNGDecompressor.h"

namespace {

struct Reader {
    explicit Reader(std::vector<uint8_t>& bytes, size_t skip = 0)
    {
        stream.SetData(bytes.data() + skip, static_cast<int32_t>(bytes.size() - skip));
    }
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream{&buffer};
    CDataInputStream in{&stream};
};

void RoundTrip(CCFImageBufferNode& node, int32_t type)
{
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    ImageCompressor compressor;
    compressor.SetQuality(type, 75.0f);
    compressor.CompressCFImage(node, out);
    CDataInputStream in(memory.GetInputStream());
    CCFImageBufferNode back;
    ImageCompressor().DecompressCFImage(in, back);
    if (back.GetDataSize() != node.GetDataSize() || back.GetPixelFormat() != node.GetPixelFormat())
        std::abort();
    if (type == 0 && !std::equal(back.GetPixelData(), back.GetPixelData() + back.GetDataSize(), node.GetPixelData()))
        std::abort();
}

void CompareWithNodePath(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> expected;
    ImagePixelFormat expectedFormat;
    bool nodeDecoded = false;
    try {
        std::vector<uint8_t> copy = bytes;
        Reader reader(copy);
        CCFImageBufferNode node;
        ImageCompressor().DecompressCFImage(reader.in, node);
        CImageTrans::CFImageToPixels(node, expectedFormat, expected);
        nodeDecoded = true;
    } catch (const CZevroException&) {
    }
    // Stale bytes in the target must not show through.
    std::vector<uint8_t> pixels(expected.size(), 0xAB);
    ImagePixelFormat format;
    bool decoded = false;
    try {
        ImageCompressor().DecompressToPixels(bytes.data(), bytes.size(), pixels, format);
        decoded = true;
    } catch (const CZevroException&) {
    }
    if (decoded != nodeDecoded || (decoded && (pixels != expected || !(format == expectedFormat))) ||
        (!decoded && !pixels.empty()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    try {
        Reader reader(bytes);
        CCFImageBufferNode node;
        ImageCompressor().DecompressCFImage(reader.in, node);
        if (node.GetPixelCount() <= 4096) {
            RoundTrip(node, 0);
            RoundTrip(node, 1);
        }
    } catch (const CZevroException&) {
    }
    CompareWithNodePath(bytes);
    try {
        Reader reader(bytes);
        ImagePixelFormat format;
        ImageCompressor().ReadFormat(reader.in, format);
        Reader again(bytes);
        ReadImageDataBlock(again.in, static_cast<int32_t>(size));
    } catch (const CZevroException&) {
    }
    if (size > kImageBlockHeaderBytes) {
        std::vector<uint8_t> pixels;
        ImagePixelFormat format;
        try {
            Reader file(bytes, kImageBlockHeaderBytes);
            PNGDecompressor().Decode(file.in, pixels, format);
        } catch (const CZevroException&) {
        }
        try {
            Reader file(bytes, kImageBlockHeaderBytes);
            JPEGDecompressor().Decode(file.in, pixels, format);
        } catch (const CZevroException&) {
        }
    }
    return 0;
}

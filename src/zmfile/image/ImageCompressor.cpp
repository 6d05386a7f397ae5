/*
 * Encodes image nodes into blocks and decodes blocks into nodes or plain pixels, with PNG or JPEG
 * data inside. Encoding makes all codec bytes before it writes the header and then the bytes.
 * Decoding reads the header, checks the tag and lets the codec number pick a helper; for stream
 * codecs the helper compares the stream with the block's shape before the node's pixels are
 * allocated. The methods run under one shared lock, and DecompressToPixels calls DecompressCFImage
 * while holding it.
 */
#include "zmfile/image/ImageCompressor.h"

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/threads/CriticalSection.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/ImageTrans.h"
#include "zmfile/image/JPEGDecompressor.h"
#include "zmfile/image/JpegCodec.h"
#include "zmfile/image/PNGDecompressor.h"
#include "zmfile/image/PngCodec.h"
#include "zmfile/reader/ReadByteBlock.h"

namespace {

// One lock serves all ImageCompressor objects and is made on first use. It has to let the same
// thread enter twice, because DecompressToPixels holds it while DecompressCFImage takes it again;
// a plain mutex would deadlock there.
CCriticalSection& CompressorLock()
{
    static CCriticalSection lock;
    return lock;
}

// A borrowed view: the data belongs to the node and is valid only while the node keeps its pixels.
struct NodePixels {
    const uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
};

NodePixels PixelsOf(CCFImageBufferNode& node)
{
    NodePixels pixels{node.GetPixelData(), 0, 0, node.GetPixelFormat()};
    node.GetSize(pixels.width, pixels.height);
    // Pixel format 0, which a node holding an encoded block has, fails here, so block bytes are
    // not encoded as if they were pixels.
    if (pixels.bytesPerPixel < 1 || pixels.bytesPerPixel > 4 || pixels.data == nullptr)
        ZV_THROW(kErrorGeneric, "an image node without pixels");
    return pixels;
}

std::vector<uint8_t> EncodeJpegStreams(const NodePixels& pixels, float qualityPercent)
{
    // The range check applies to the converted integer, since that is the value the encoder gets.
    const int32_t quality = FloatToInt(qualityPercent);
    if (quality < 0 || quality > 100)
        ZV_THROW(kErrorJpegCodec, "a JPEG quality outside 0 to 100");
    const int32_t stride = pixels.bytesPerPixel;
    // Colour (or grey) first, then the alpha channel on its own.
    const int32_t colourComponents = stride >= 3 ? 3 : 1;
    std::vector<uint8_t> out;
    AppendJpegStream(out, pixels.data, pixels.width, pixels.height, stride, 0, colourComponents, quality);
    // Four bytes per pixel give a second stream from channel 3, two give one from channel 1. RGB
    // and plain grey have no alpha, so their block ends after the first stream.
    if (stride == 2 || stride == 4)
        AppendJpegStream(out, pixels.data, pixels.width, pixels.height, stride, stride - 1, 1, quality);
    return out;
}

// The codec bytes of a block, read only as far as the stream holds them.
std::vector<uint8_t> ReadCodecBytes(CDataInputStream& in, const ImageBlockHeader& header)
{
    // This must come before the unsigned subtraction: a block size of 56 would wrap to 4294967288.
    // A size of 1064 asks for 1000 codec bytes.
    if (header.blockSize < static_cast<uint32_t>(kImageBlockHeaderBytes))
        ZV_THROW(kErrorImageBlockTag, "an encoded block shorter than its header");
    return ReadByteBlock(in, header.blockSize - kImageBlockHeaderBytes);
}

void DecodePngBlock(CDataInputStream& in, const ImageBlockHeader& header, CCFImageBufferNode& node)
{
    ZV_CHECK(header.version == kImageBlockVersion, kErrorPngCodec, "a PNG block of another version");
    ZV_CHECK(header.codec == kImageCodecPngStream, kErrorPngCodec, "a PNG block of another codec");
    const std::vector<uint8_t> bytes = ReadCodecBytes(in, header);
    CPngReader reader(bytes.data(), bytes.size());
    const PngStreamInfo info = reader.ReadInfo();
    const ImagePixelFormat& format = header.format;
    // The header and the stream each state a shape. They must agree, because the node is sized
    // from the header while the rows come from the stream.
    ZV_CHECK(info.width == static_cast<uint32_t>(format.width), kErrorPngCodec,
             "a PNG stream unlike its block's shape");
    ZV_CHECK(info.height == static_cast<uint32_t>(format.height), kErrorPngCodec,
             "a PNG stream unlike its block's shape");
    node.SetDimensions(format.width, format.height);

    // The node takes the stream's own layout; grey gains an opaque alpha byte
    // when the block says the image has alpha that the stream does not carry.
    uint32_t transforms = kPngExpandLowBitDepths | kPngStrip16;
    int32_t bytesPerPixel = 0;
    bool widenedGrey = false;
    // The two transforms bring each channel to 8 bits, so the bytes per pixel follow from the
    // number of channels alone.
    switch (info.colorType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            bytesPerPixel = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            bytesPerPixel = 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            bytesPerPixel = 4;
            break;
        case PNG_COLOR_TYPE_GRAY:
            // Widening needs both conditions: the block claims alpha and the stream has no
            // transparency chunk. A row of 100 grey pixels then takes 200 bytes instead of 100.
            widenedGrey = format.alpha && !info.hasTransparencyChunk;
            bytesPerPixel = widenedGrey ? 2 : 1;
            if (widenedGrey)
                transforms |= kPngAddOpaqueAlpha;
            break;
        // Palette streams end up here, since the other standard PNG colour types have their own
        // case.
        default:
            ZV_THROW(kErrorGeneric, "a PNG stream of a colour type blocks do not hold");
    }
    ZV_CHECK(IsImageShapeAllowed(format.width, format.height, bytesPerPixel), kErrorPngCodec,
             "an image shape beyond the image cap");
    const size_t rowBytes = reader.SetTransforms(transforms);
    // ReadRows places rows at this distance in the node's pixels, so a row wider than the node's
    // own would run past the allocation.
    ZV_CHECK(rowBytes == static_cast<size_t>(format.width) * static_cast<size_t>(bytesPerPixel), kErrorPngCodec,
             "PNG rows of an unexpected width");

    // Allocation waits until the shape, cap and row checks have passed, and it relies on the
    // dimensions set on the node above.
    switch (bytesPerPixel) {
        case 1:
            node.AllocGrey();
            break;
        case 2:
            node.AllocGreyAlpha();
            break;
        case 3:
            node.AllocRGB();
            break;
        default:
            node.AllocRGBA();
            break;
    }
    reader.ReadRows(node.GetPixelData(), rowBytes);
    // The added alpha is opaque at this point; when the block's flag says that luminance is also
    // the alpha, it is replaced.
    if (widenedGrey && format.luminanceIsAlpha)
        node.CopyLuminanceToAlpha();
}

// The reader of the stream at offset, its header read and checked against the
// block's shape and components. Called before the node's pixels exist, so a
// block whose stream is missing or unlike it costs no more than the header.
std::unique_ptr<CJpegStreamReader> OpenJpegStream(const std::vector<uint8_t>& bytes, size_t offset,
                                                  const ImagePixelFormat& format, int32_t components)
{
    // The reader is given a pointer into the vector, so callers keep the vector alive until
    // decoding is done.
    auto reader = std::make_unique<CJpegStreamReader>(bytes.data() + offset, bytes.size() - offset);
    const JpegStreamInfo info = reader->ReadHeader();
    ZV_CHECK(info.width == static_cast<uint32_t>(format.width) && info.height == static_cast<uint32_t>(format.height),
             kErrorGeneric, "a JPEG stream unlike its block's shape");
    // Decode later writes this many channels into each pixel, so a colour stream in the place of
    // an alpha stream must be refused here.
    ZV_CHECK(info.components == components, kErrorGeneric, "a JPEG stream of other components than its block");
    return reader;
}

// Decodes an opened stream into channels of the node's pixels and moves the
// offset past it.
void DecodeJpegStream(CJpegStreamReader& reader, size_t& offset, CCFImageBufferNode& node, int32_t components,
                      int32_t firstChannel)
{
    // The node's pixel format serves as the step between pixels. For the alpha of an RGBA node,
    // one component goes to channel 3 of every 4 bytes and the colours stay as they are.
    reader.Decode(components, node.GetPixelData(), static_cast<size_t>(node.GetDataSize()), node.GetPixelFormat(),
                  firstChannel);
    // Streams lie back to back with no stored lengths, so the bytes consumed are the only way to
    // find the next one. A colour stream of 5000 bytes puts the alpha stream at offset 5000.
    offset += reader.GetConsumed();
}

// The stream at offset, opened and decoded.
void DecodeNextJpegStream(const std::vector<uint8_t>& bytes, size_t& offset, CCFImageBufferNode& node,
                          const ImagePixelFormat& format, int32_t components, int32_t firstChannel)
{
    // The offset must already stand at the end of the previous stream. The opened reader is a
    // temporary that lives until the decoding call returns.
    DecodeJpegStream(*OpenJpegStream(bytes, offset, format, components), offset, node, components, firstChannel);
}

void FillAlpha(CCFImageBufferNode& node)
{
    uint8_t* pixels = node.GetPixelData();
    const size_t step = static_cast<size_t>(node.GetPixelFormat());
    // Starts at the last byte of the first pixel: with a step of 4 it sets bytes 3, 7, 11 and so
    // on, with a step of 2 bytes 1, 3, 5.
    for (size_t at = step - 1; at < static_cast<size_t>(node.GetDataSize()); at += step)
        pixels[at] = 0xFF;
}

// The node's pixels are allocated only once the first stream's header has
// been found to match the block, as the PNG path reads its header first.
void DecodeJpegBlock(CDataInputStream& in, const ImageBlockHeader& header, CCFImageBufferNode& node)
{
    ZV_CHECK(header.version == kImageBlockVersion, kErrorJpegCodec, "a JPEG block of another version");
    ZV_CHECK(header.codec == kImageCodecJpegStreams, kErrorJpegCodec, "a JPEG block of another codec");
    const std::vector<uint8_t> bytes = ReadCodecBytes(in, header);
    const ImagePixelFormat& format = header.format;
    int32_t bytesPerPixel = 0;
    // The layout comes from the block's format code, whereas the PNG path takes it from the
    // stream. A JPEG stream alone does not tell whether an alpha stream follows it.
    switch (format.formatCode) {
        case kImageFormatRGB:
            bytesPerPixel = 3;
            break;
        case kImageFormatRGBA:
            bytesPerPixel = 4;
            break;
        case kImageFormatGrey:
            bytesPerPixel = 1;
            break;
        case kImageFormatGreyAlpha:
            bytesPerPixel = 2;
            break;
        default:
            ZV_THROW(kErrorJpegCodec, "a JPEG block of an unknown pixel format");
    }
    ZV_CHECK(IsImageShapeAllowed(format.width, format.height, bytesPerPixel), kErrorJpegCodec,
             "an image shape beyond the image cap");
    // Colour (or grey) comes first.
    const int32_t colourComponents = bytesPerPixel >= 3 ? 3 : 1;
    const std::unique_ptr<CJpegStreamReader> colour = OpenJpegStream(bytes, 0, format, colourComponents);

    node.SetDimensions(format.width, format.height);
    node.SetCompressionType(1);
    size_t offset = 0;
    switch (bytesPerPixel) {
        case 3:
            node.AllocRGB();
            DecodeJpegStream(*colour, offset, node, 3, 0);
            break;
        // The colour stream has to be decoded first, since that moves the offset to the alpha
        // stream. The alpha stream then overwrites the opaque fill; a block without one fails.
        case 4:
            node.AllocRGBA();
            FillAlpha(node);
            DecodeJpegStream(*colour, offset, node, 3, 0);
            DecodeNextJpegStream(bytes, offset, node, format, 1, 3);
            break;
        case 1:
            node.AllocGrey();
            DecodeJpegStream(*colour, offset, node, 1, 0);
            break;
        default:
            node.AllocGreyAlpha();
            FillAlpha(node);
            DecodeJpegStream(*colour, offset, node, 1, 0);
            // With this flag set the alpha is made from the grey channel and no second stream is
            // read, even if the block holds one.
            if (format.luminanceIsAlpha)
                node.CopyLuminanceToAlpha();
            else
                DecodeNextJpegStream(bytes, offset, node, format, 1, 1);
            break;
    }
}

// A block that carries a complete PNG or JPEG file: the decoder reads the
// file to its own end, whatever the block size says, into 32-bit pixels.
// Blocks made around a download carry a zero shape, and the file's own shape
// stands; any other shape must be the file's.
void CheckFileShape(const ImageBlockHeader& header, const ImagePixelFormat& decoded, uint32_t errorCode)
{
    // One non-zero side is enough to count as a given shape. 0 x 0 accepts a file of any size,
    // while 100 x 0 matches no real image and fails.
    const bool shapeGiven = header.format.width != 0 || header.format.height != 0;
    ZV_CHECK(!shapeGiven || (decoded.width == header.format.width && decoded.height == header.format.height), errorCode,
             "a decoded file unlike its block's shape");
}

template <class Decompressor>
void DecodeFileBlock(CDataInputStream& in, const ImageBlockHeader& header, CCFImageBufferNode& node, uint32_t errorCode)
{
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    // The stream stands just past the 64 header bytes, where the file begins. Decoding into locals
    // keeps the node's shape and pixels unchanged until the file's shape has been accepted.
    Decompressor().Decode(in, pixels, format);
    CheckFileShape(header, format, errorCode);
    node.SetDimensions(format.width, format.height);
    node.AdoptPixels(std::move(pixels), 4);
}

bool IsFileCodec(int32_t codec)
{
    return codec == kImageCodecPngFile || codec == kImageCodecJpegFile;
}

}  // namespace

void ImageCompressor::SetQuality(int32_t compressionType, float quality)
{
    // The same lock guards the encoder's use of both values, so type and quality change together.
    // Neither is checked here: a bad type fails in CompressCFImage, and a bad quality only when
    // JPEG is encoded.
    CScopedLock lock(CompressorLock());
    m_CompressionType = compressionType;
    m_Quality = quality;
}

void ImageCompressor::CompressCFImage(CCFImageBufferNode& node, CDataOutputStream& out)
{
    CScopedLock lock(CompressorLock());
    int32_t width = 0, height = 0;
    node.GetSize(width, height);
    ImageBlockHeader header;
    // The compression type is written as the codec number. This works because 0 and 1 mean PNG
    // stream and JPEG streams in both, so the two numberings must stay aligned.
    header.codec = m_CompressionType;
    header.format = PixelFormatForBytesPerPixel(node.GetPixelFormat(), width, height);

    std::vector<uint8_t> codecBytes;
    switch (m_CompressionType) {
        case 0: {
            const NodePixels pixels = PixelsOf(node);
            codecBytes = EncodePngStream(pixels.data, pixels.width, pixels.height, pixels.bytesPerPixel);
        } break;
        case 1:
            codecBytes = EncodeJpegStreams(PixelsOf(node), m_Quality);
            break;
        default:
            ZV_THROW(kErrorUnknownCodec, "an unknown compression type");
    }
    // The limit is 2147483583 codec bytes, which keeps the block size and the cast of the byte
    // count below within int32_t. Checking before the first write means a failed encoding leaves
    // the output untouched.
    ZV_CHECK(codecBytes.size() <= size_t{std::numeric_limits<int32_t>::max()} - kImageBlockHeaderBytes, kErrorGeneric,
             "an encoded image too large for its block");
    header.blockSize = static_cast<uint32_t>(kImageBlockHeaderBytes + codecBytes.size());
    WriteImageHeader(out, header);
    out.WriteExact(codecBytes.data(), static_cast<int32_t>(codecBytes.size()));
}

void ImageCompressor::DecompressCFImage(CDataInputStream& in, CCFImageBufferNode& node)
{
    CScopedLock lock(CompressorLock());
    ImageBlockHeader header;
    ReadImageDataHeader(in, header);
    ZV_CHECK(header.tag == kImageBlockTag, kErrorImageBlockTag, "a block without the image block tag");
    // File codecs 3 and 4 set compression types 0 and 1, so encoding the node again stays with PNG
    // or JPEG. The type is set before decoding and remains on the node if decoding fails.
    switch (header.codec) {
        case kImageCodecPngStream:
            node.SetCompressionType(0);
            DecodePngBlock(in, header, node);
            break;
        case kImageCodecJpegStreams:
            node.SetCompressionType(1);
            DecodeJpegBlock(in, header, node);
            break;
        case kImageCodecPngFile:
            node.SetCompressionType(0);
            DecodeFileBlock<PNGDecompressor>(in, header, node, kErrorPngCodec);
            break;
        case kImageCodecJpegFile:
            node.SetCompressionType(1);
            DecodeFileBlock<JPEGDecompressor>(in, header, node, kErrorJpegCodec);
            break;
        // Codec -1 marks raw pixels, as WriteRawImageDataBlock stores them. They are not decoded
        // here and get the generic failure, distinct from an unknown codec.
        case -1:
            ZV_THROW(kErrorGeneric, "a block of no codec");
        default:
            ZV_THROW(kErrorUnknownCodec, "a block of an unknown codec");
    }
}

void ImageCompressor::DecompressToPixels(const uint8_t* block, size_t size, std::vector<uint8_t>& pixels,
                                         ImagePixelFormat& format)
{
    CScopedLock lock(CompressorLock());
    try {
        ZV_CHECK(block != nullptr || size == 0, kErrorGeneric, "an encoded block without bytes");
        ZV_CHECK(size <= size_t{std::numeric_limits<int32_t>::max()}, kErrorGeneric, "an encoded block above 2 GiB");
        CFixedByteBuffer buffer;
        CByteBufferInputStream stream(&buffer);
        stream.SetData(const_cast<uint8_t*>(block), static_cast<int32_t>(size));
        CDataInputStream in(&stream);
        ImageBlockHeader header;
        ReadImageDataHeader(in, header);
        // A wrong tag takes this branch too, and DecompressCFImage then raises the error for it.
        // Setting the data again rewinds the stream, because that method reads the header itself.
        if (header.tag != kImageBlockTag || !IsFileCodec(header.codec)) {
            // Every other codec goes through a node, read from the start.
            stream.SetData(const_cast<uint8_t*>(block), static_cast<int32_t>(size));
            CCFImageBufferNode node;
            DecompressCFImage(in, node);
            CImageTrans::CFImageToPixels(node, format, pixels);
            return;
        }
        ImagePixelFormat decoded;
        uint32_t errorCode = 0;
        // The JPEG decoder is given the memory after the header, while the PNG decoder continues
        // on the stream, which stands at the same place. The header was read in full, so the size
        // is at least 64 and the subtraction cannot wrap.
        if (header.codec == kImageCodecJpegFile) {
            errorCode = kErrorJpegCodec;
            JPEGDecompressor().Decode(block + kImageBlockHeaderBytes, size - kImageBlockHeaderBytes, pixels, decoded);
        } else {
            errorCode = kErrorPngCodec;
            PNGDecompressor().Decode(in, pixels, decoded);
        }
        CheckFileShape(header, decoded, errorCode);
        // A file's pixels are four bytes each, as a node of that layout.
        format = CImageTrans::ExpandedFormat(4, decoded.width, decoded.height);
    } catch (...) {
        // Whatever fails, the caller gets empty pixels and the original exception, not a partly
        // decoded image.
        pixels.clear();
        throw;
    }
}

void ImageCompressor::ReadFormat(CDataInputStream& in, ImagePixelFormat& format)
{
    CScopedLock lock(CompressorLock());
    ImageBlockHeader header;
    ReadImageDataHeader(in, header);
    // The codec is not looked at, so a raw block also gives its format, and a block around a
    // downloaded file gives its zero shape. The stream is left at the first codec byte.
    ZV_CHECK(header.tag == kImageBlockTag, kErrorImageBlockTag, "a block without the image block tag");
    format = header.format;
}

// Turns the pixels of an image node into an encoded image block (PNG or JPEG
// data behind the 64-byte block header) and encoded blocks back into pixels.
//
// PNG keeps the pixels exactly; JPEG stores colour or grey in one stream and
// alpha, when there is any, in a second single-channel stream. The bytes of a
// pixel are kept by position, whatever they mean. Blocks that carry a whole
// PNG or JPEG file decode to 4 bytes per pixel, blue, green, red, alpha, the
// bottom row first, as image buffers hold pixels. Every
// operation holds one process-wide lock for its whole duration, so images are
// encoded and decoded one at a time whatever thread asks.
//
// Failures raise CZVExceptionClass with kErrorPngCodec, kErrorJpegCodec,
// kErrorUnknownCodec, kErrorImageBlockTag (ImageErrors.h) or the generic
// code; a stream that ends early raises CIOException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "zmfile/image/ImagePixelFormat.h"
#include "zmfile/payloads/CFImageBufferNode.h"

class ImageCompressor {
public:
    // Compression type: 0 PNG, 1 JPEG; quality: percent, for JPEG.
    void SetQuality(int32_t compressionType, float quality);

    // Writes one encoded block of a node that holds pixels (1 to 4 bytes per
    // pixel). A JPEG quality that does not truncate to 0..100 fails.
    void CompressCFImage(CCFImageBufferNode& node, CDataOutputStream& out);
    // Reads one encoded block and fills the node with its pixels, dimensions
    // and compression type (0 for PNG, 1 for JPEG).
    void DecompressCFImage(CDataInputStream& in, CCFImageBufferNode& node);
    // Decodes one encoded block held in memory into 32-bit pixels and their
    // format, exactly as DecompressCFImage then CImageTrans::CFImageToPixels
    // give them. A block carrying a whole PNG or JPEG file is decoded
    // straight into pixels, reusing its block, with no node between. On
    // failure pixels are left empty.
    void DecompressToPixels(const uint8_t* block, size_t size, std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    // Reads a block header and returns its pixel-format record; the codec
    // bytes are left in the stream.
    void ReadFormat(CDataInputStream& in, ImagePixelFormat& format);

private:
    int32_t m_CompressionType = 0;
    float m_Quality = 50.0f;
};

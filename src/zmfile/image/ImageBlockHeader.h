// The 64-byte header of an image data block: block size, tag, version, codec
// and the image's pixel-format record, all little-endian. The codec bytes
// follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "zmfile/image/ImagePixelFormat.h"

constexpr uint32_t kImageBlockTag = 0x31415926u;
constexpr uint32_t kImageBlockVersion = 1;
constexpr int32_t kImageBlockHeaderBytes = 64;

enum EImageBlockCodec : int32_t {
    kImageCodecRawPixels = -1,   // the pixels as they are, pitch x height bytes
    kImageCodecPngStream = 0,    // one PNG stream of the image's own layout
    kImageCodecJpegStreams = 1,  // one or two JPEG streams (colour or grey, then alpha)
    kImageCodecPngFile = 3,      // a complete PNG file, decoded to 32-bit pixels
    kImageCodecJpegFile = 4,     // a complete JPEG file, decoded to 32-bit pixels
};

// The block size counts the header and the codec bytes. Blocks that wrap a
// downloaded file carry 56 there and a zero format: their file is read to its
// own end and gives its own shape.
struct ImageBlockHeader {
    uint32_t blockSize = 0;
    uint32_t tag = kImageBlockTag;
    uint32_t version = kImageBlockVersion;
    int32_t codec = 0;
    ImagePixelFormat format;
};

// Reads the 64 header bytes; nothing is checked.
void ReadImageDataHeader(CDataInputStream& in, ImageBlockHeader& header);
// Writes the 64 header bytes.
void WriteImageHeader(CDataOutputStream& out, const ImageBlockHeader& header);

// Reads one image data block of length bytes (header and codec bytes) into a
// new allocation. A length below 64 raises kErrorImageBlockTag; a stream that
// ends early raises CIOException.
std::vector<uint8_t> ReadImageDataBlock(CDataInputStream& in, int32_t length);

// Writes a block of raw pixels (codec -1): block size pitch x height + 64,
// tag, version 1, the format, then pitch x height bytes of pixels. A pitch
// or height that is not positive, pitch x height past kMaxImageBytes, or
// fewer pixel bytes than that raise the generic failure before anything is
// written.
void WriteRawImageDataBlock(CDataOutputStream& out, const ImagePixelFormat& format, const uint8_t* pixels,
                            size_t pixelBytes);

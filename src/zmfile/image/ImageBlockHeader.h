// The 64-byte header of an encoded image block: block size (64 + the codec
// bytes), tag, version, codec and the image's pixel-format record, all
// little-endian. The codec bytes follow it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "zmfile/image/ImagePixelFormat.h"

constexpr uint32_t kImageBlockTag = 0x31415926u;
constexpr uint32_t kImageBlockVersion = 1;
constexpr int32_t kImageBlockHeaderBytes = 64;

enum EImageBlockCodec : int32_t {
    kImageCodecPngStream = 0,    // one PNG stream of the image's own layout
    kImageCodecJpegStreams = 1,  // one or two JPEG streams (colour or grey, then alpha)
    kImageCodecPngFile = 3,      // a complete PNG file, decoded to RGBA
    kImageCodecJpegFile = 4,     // a complete JPEG file, decoded to RGBA
};

struct ImageBlockHeader {
    uint32_t blockSize = 0;
    uint32_t tag = kImageBlockTag;
    uint32_t version = kImageBlockVersion;
    int32_t codec = 0;
    ImagePixelFormat format;
};

// Reads the 64 header bytes; nothing is checked.
void ReadImageBlockHeader(CDataInputStream& in, ImageBlockHeader& header);
// Writes the 64 header bytes.
void WriteImageHeader(CDataOutputStream& out, const ImageBlockHeader& header);

// Reads one encoded block of length bytes (header and codec bytes) into a new
// allocation. A length below 64 raises kErrorImageBlockTag; a stream that
// ends early raises CIOException.
std::vector<uint8_t> ReadEncodedImageBlock(CDataInputStream& in, int32_t length);

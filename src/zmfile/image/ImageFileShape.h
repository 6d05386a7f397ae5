// The width and height a JPEG or PNG file declares, read from its first bytes
// without decoding anything, so that a download can be judged by the image
// it would make before it is kept or decoded.
#pragma once

#include <cstddef>
#include <cstdint>

enum class EImageShapeScan {
    kNeedMore,  // the bytes end before the size
    kFound,
    kInvalid,  // not a file of that kind, or a size of 0
};

// codec: kImageCodecJpegFile or kImageCodecPngFile. For a JPEG the size is
// that of its frame header, found by walking the segments before it.
EImageShapeScan ScanImageFileShape(int32_t codec, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height);

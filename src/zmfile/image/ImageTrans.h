// Conversions of image nodes that the image payload writer and the loaders
// share: any node to 32-bit RGBA pixels, and the encoding settings a node
// carries.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/payloads/CFImageBufferNode.h"

struct CImageDescription {
    int32_t compressionType = 0;  // 0 PNG, 1 JPEG
    float quality = 100.0f;       // percent
    float size = 100.0f;          // percent
};

class CImageTrans {
public:
    // width x height pixels of red, green, blue, alpha, rows from the top:
    // grey is copied into the three colours, a missing alpha becomes 255.
    // Raises Zevro::CCanonicalException for a node that holds no pixels.
    static std::vector<uint8_t> CFImageToPixels(const CCFImageBufferNode& node);
    // Raises Zevro::CCanonicalException for a compression type other than 0 or 1.
    static void DescribeCFImage(const CCFImageBufferNode& node, CImageDescription& description);
};

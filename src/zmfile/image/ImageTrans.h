// Conversions between image nodes and the 32-bit pixels image buffers hold,
// and between a node's encoding settings and compression settings.
//
// A node keeps 1 to 4 bytes per pixel by position: 1 a grey value that also
// serves as alpha (intensity), 2 grey and alpha, 3 three colour bytes, 4 three
// colour bytes and alpha. 32-bit pixels keep the bytes in the same positions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zmfile/image/ImagePixelFormat.h"
#include "zmfile/payloads/CFImageBufferNode.h"

class CImageTrans {
public:
    // width x height x 4 bytes into pixels, and the format {2, width, height,
    // width x 4} with the flags of the node's layout: 1 byte v gives
    // (v, v, v, 255), 2 bytes (v, a) give (v, v, v, a), 3 bytes gain 255, 4
    // are copied. Raises Zevro::CCanonicalException, before anything is
    // allocated, for a node without 1 to 4 bytes per pixel, with fewer pixel
    // bytes than its shape needs, or with a shape past kMaxImageBytes.
    static void CFImageToPixels(const CCFImageBufferNode& node, ImagePixelFormat& format, std::vector<uint8_t>& pixels);
    // The format CFImageToPixels gives a node of that layout and shape.
    static ImagePixelFormat ExpandedFormat(int32_t bytesPerPixel, int32_t width, int32_t height);
    // Replaces the node's pixels with width x height 32-bit pixels (read as
    // one block) packed to the fewest bytes per pixel the format's flags
    // allow: 1 keeps byte 0, 2 bytes 0 and 3, 3 bytes 0 to 2, 4 all. The
    // pixel values are not looked at. A format code other than 2, or fewer
    // pixel bytes than the shape needs, raise the generic failure; a shape
    // that is not positive or past kMaxImageBytes raises
    // Zevro::CCanonicalException. The node is untouched on failure.
    static void PixelsToCFImage(std::span<const uint8_t> pixels, const ImagePixelFormat& format,
                                CCFImageBufferNode& node);
    // The flags and format code of a node layout: 1 byte per pixel
    // (intensity, grey) code 11; 2 (grey, alpha) code 12; 3 (none) code 1;
    // 4 (alpha) code 2. Other values clear the flags and the code.
    static void SetChannelsForFormat(int32_t bytesPerPixel, ImagePixelFormat& format);
    // Grey or intensity: 2 with alpha, else 1; otherwise 4 with alpha, else 3.
    static int32_t BytesPerPixelForFormat(const ImagePixelFormat& format);
    // The node takes the quality as its value A, the size as its value B and
    // the type, which must be 0 (lossless) or 1 (JPEG): any other type raises
    // Zevro::CCanonicalException and leaves the node as it was.
    static void SetCFImageInfo(const ImageCompressionSettings& settings, CCFImageBufferNode& node);
    // Settings from the node: all zero but the scale factor 1, quality from
    // value A, size from value B and the node's type, which must be 0 or 1
    // (else Zevro::CCanonicalException).
    static void DescribeCFImage(const CCFImageBufferNode& node, ImageCompressionSettings& settings);
};

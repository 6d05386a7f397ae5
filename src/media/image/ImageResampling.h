// Changing the size of a block of pixels: the smooth filter that makes an
// image's display pixels and its encoded size, and the point filter and plain
// crop that texture code uses.
//
// Blocks are tightly packed rows (pitch = width x bytes per pixel), kept in
// their row order (bottom-up stays bottom-up); every byte of a pixel is worked
// on by itself. All arithmetic is integer, in the fixed-point steps given at
// each routine, so results are the same on every machine.
//
// A side of 0 or less, in the source or the destination, makes a routine do
// nothing. A source or destination block smaller than its shape, or a new
// block beyond kMaxImageBytes, raises the generic failure before anything is
// read or written.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum EImageScaleFilter : int32_t {
    kScaleFilterOverlap = -1,  // crop or pad with zero: CopyImageOverlap
    kScaleFilterPoint = 0,     // nearest pixel: ResizePointSample
    kScaleFilterSmooth = 1,    // box shrink and bilinear stretch: ScaleImageSmooth
};

// One block of pixels: its bytes and shape.
struct ImageBlockView {
    std::span<const uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// Filter -1 or 0 into a new block in out; any other filter does nothing.
void ScaleImagePixels(int32_t filter, const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width,
                      int32_t height, int32_t bytesPerPixel);
// Filter -1 or 1 into a new block in out; any other filter does nothing.
void ScaleImagePixelsAlloc(int32_t filter, const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width,
                           int32_t height, int32_t bytesPerPixel);
// ScaleImageSmooth into a new block in out.
void ScaleImageSmoothAlloc(const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width, int32_t height,
                           int32_t bytesPerPixel);

// The smooth filter into an existing block of width x height pixels: equal
// sizes copy, growing on both axes stretches bilinearly, shrinking averages
// boxes, and a mix shrinks one axis, then stretches the other. Shrinking
// needs 4 bytes per pixel (else the generic failure).
void ScaleImageSmooth(const ImageBlockView& source, std::span<uint8_t> destination, int32_t width, int32_t height,
                      int32_t bytesPerPixel);

// A new block whose overlap with the source (the first rows, the first pixels
// of each) is copied; the rest is zero.
void CopyImageOverlap(const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width, int32_t height,
                      int32_t bytesPerPixel);
// A new block of the nearest source pixels, stepping in 16.16 fixed point:
// destination pixel j of row i is source pixel j x W / w of row i x H / h
// (truncated), W, H the source sides and w, h the destination's.
void ResizePointSample(const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width, int32_t height,
                       int32_t bytesPerPixel);

// Bilinear stretch to a destination at least as large on both axes (else the
// generic failure), with 8-bit weights stepped like a line-drawing algorithm:
// 2 to 4 pixels give P0, P0, P1, P1 and a grown middle blends its neighbours.
void StretchBilinear(const ImageBlockView& source, std::span<uint8_t> destination, int32_t width, int32_t height,
                     int32_t bytesPerPixel);
// Area averages of 4-byte pixels in 1/1024 units along each row, to width
// pixels (at most the source width); the height stays.
void ShrinkRowsBox(const ImageBlockView& source, std::span<uint8_t> destination, int32_t width);
// The same along each column, to height rows (at most the source height).
void ShrinkColumnsBox(const ImageBlockView& source, std::span<uint8_t> destination, int32_t height);

/*
 * Resizes packed pixel blocks by cropping, point sampling, bilinear stretching or box averaging.
 * Two dispatchers choose a routine by filter number, and ScaleImageSmooth compares the sides to
 * choose between a copy, a stretch, a shrink or a shrink followed by a stretch. The routines pass
 * their shapes through PrepareSource before they touch a byte, and the later size arithmetic
 * relies on the positive sides it guarantees. Those that return a new block fill a local one and
 * swap it into out last, so a failure leaves out as it was.
 */
#include "media/image/ImageResampling.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "media/image/BoxShrink.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

constexpr int32_t kBoxBytesPerPixel = 4;

bool HasArea(int32_t width, int32_t height)
{
    return width > 0 && height > 0;
}

// True when both blocks have sides; then the source must hold its shape.
bool PrepareSource(const ImageBlockView& source, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    // Tested before the pixel size, so an empty shape returns quietly whatever bytesPerPixel is.
    if (!HasArea(source.width, source.height) || !HasArea(width, height))
        return false;
    ZV_CHECK(bytesPerPixel > 0, kErrorGeneric, "pixels of no bytes");
    // Dividing the byte count avoids a product of three factors that could pass 64 bits. A 100 x
    // 50 block at 4 bytes needs 20000 bytes: 20000 / 4 = 5000 passes, 19999 / 4 = 4999 fails.
    ZV_CHECK(uint64_t(source.width) * uint64_t(source.height) <= source.pixels.size() / uint64_t(bytesPerPixel),
             kErrorGeneric, "a source block smaller than its shape");
    return true;
}

// Call it after PrepareSource has returned true: a negative side would turn huge in the unsigned
// casts, and a bytesPerPixel of 0 would divide by zero.
void CheckDestination(std::span<uint8_t> destination, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    ZV_CHECK(uint64_t(width) * uint64_t(height) <= destination.size() / uint64_t(bytesPerPixel), kErrorGeneric,
             "a destination block smaller than its shape");
}

// A zeroed block of the shape, within the image cap.
std::vector<uint8_t> NewBlock(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    // The cap is checked before the product below is formed and allocated.
    ZV_CHECK(IsImageShapeAllowed(width, height, bytesPerPixel), kErrorGeneric,
             "a resampled block beyond the image cap");
    return std::vector<uint8_t>(size_t(width) * size_t(height) * size_t(bytesPerPixel));
}

size_t Pitch(int32_t width, int32_t bytesPerPixel)
{
    return size_t(width) * size_t(bytesPerPixel);
}

}  // namespace

// The smooth filter is not handled here and leaves out with its old contents;
// ScaleImagePixelsAlloc takes it, but in turn ignores the point filter.
void ScaleImagePixels(int32_t filter, const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width,
                      int32_t height, int32_t bytesPerPixel)
{
    if (filter == kScaleFilterOverlap)
        CopyImageOverlap(source, out, width, height, bytesPerPixel);
    else if (filter == kScaleFilterPoint)
        ResizePointSample(source, out, width, height, bytesPerPixel);
}

void ScaleImagePixelsAlloc(int32_t filter, const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width,
                           int32_t height, int32_t bytesPerPixel)
{
    if (filter == kScaleFilterOverlap)
        CopyImageOverlap(source, out, width, height, bytesPerPixel);
    else if (filter == kScaleFilterSmooth)
        ScaleImageSmoothAlloc(source, out, width, height, bytesPerPixel);
}

void ScaleImageSmoothAlloc(const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width, int32_t height,
                           int32_t bytesPerPixel)
{
    // ScaleImageSmooth makes the same test, but without this one an empty shape would go on to
    // NewBlock and the swap would replace out.
    if (!PrepareSource(source, width, height, bytesPerPixel))
        return;
    std::vector<uint8_t> block = NewBlock(width, height, bytesPerPixel);
    ScaleImageSmooth(source, block, width, height, bytesPerPixel);
    out.swap(block);
}

void ScaleImageSmooth(const ImageBlockView& source, std::span<uint8_t> destination, int32_t width, int32_t height,
                      int32_t bytesPerPixel)
{
    if (!PrepareSource(source, width, height, bytesPerPixel))
        return;
    CheckDestination(destination, width, height, bytesPerPixel);
    const int32_t sourceWidth = source.width;
    const int32_t sourceHeight = source.height;
    if (width == sourceWidth && height == sourceHeight) {
        // memcpy needs separate blocks, so destination must not overlap the source.
        std::memcpy(destination.data(), source.pixels.data(), Pitch(width, bytesPerPixel) * size_t(height));
        return;
    }
    // An axis that keeps its size counts as growing here, so a stretch of one axis alone comes
    // this way too. Like the copy above, it works for any pixel size.
    if (width >= sourceWidth && height >= sourceHeight) {
        StretchBilinear(source, destination, width, height, bytesPerPixel);
        return;
    }
    ZV_CHECK(bytesPerPixel == kBoxBytesPerPixel, kErrorGeneric, "box shrinking of other than 4 bytes per pixel");
    const bool narrower = width < sourceWidth;
    const bool lower = height < sourceHeight;
    // At least one side is smaller from here on, since the stretch took the rest. The last else
    // below therefore means that only the height shrinks.
    if (width <= sourceWidth && height <= sourceHeight) {
        if (narrower && lower) {
            // The row pass leaves the column pass less to read: 400 x 300 to 100 x 50 goes through
            // 100 x 300. Both passes round down, so their order shows in the result: the bytes 1,
            // 0 over 1, 2 halved on both axes give 0 and 1, then 0, while columns first would give
            // 1 and 1, then 1.
            std::vector<uint8_t> rows = NewBlock(width, sourceHeight, kBoxBytesPerPixel);
            ShrinkRowsBox(source, rows, width);
            ShrinkColumnsBox({rows, width, sourceHeight}, destination, height);
        } else if (narrower) {
            ShrinkRowsBox(source, destination, width);
        } else {
            ShrinkColumnsBox(source, destination, height);
        }
        return;
    }
    // One axis shrinks and the other grows: shrink first, so the stretch
    // works on the fewest pixels.
    if (narrower) {
        // For 400 x 100 to 200 x 300 this block is 200 x 100. The stretch then sees equal widths,
        // which meets its rule that neither side may shrink.
        std::vector<uint8_t> rows = NewBlock(width, sourceHeight, kBoxBytesPerPixel);
        ShrinkRowsBox(source, rows, width);
        StretchBilinear({rows, width, sourceHeight}, destination, width, height, kBoxBytesPerPixel);
    } else {
        std::vector<uint8_t> columns = NewBlock(sourceWidth, height, kBoxBytesPerPixel);
        ShrinkColumnsBox(source, columns, height);
        StretchBilinear({columns, sourceWidth, height}, destination, width, height, kBoxBytesPerPixel);
    }
}

void CopyImageOverlap(const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width, int32_t height,
                      int32_t bytesPerPixel)
{
    if (!PrepareSource(source, width, height, bytesPerPixel))
        return;
    std::vector<uint8_t> block = NewBlock(width, height, bytesPerPixel);
    // The two blocks have different pitches, so rows are copied one at a time. A 3 x 2 source into
    // a 2 x 4 block copies 2 pixels of 2 rows and leaves rows 2 and 3 zero.
    const size_t rowBytes = Pitch(std::min(source.width, width), bytesPerPixel);
    const int32_t rows = std::min(source.height, height);
    for (int32_t y = 0; y < rows; ++y) {
        std::memcpy(block.data() + size_t(y) * Pitch(width, bytesPerPixel),
                    source.pixels.data() + size_t(y) * Pitch(source.width, bytesPerPixel), rowBytes);
    }
    out.swap(block);
}

void ResizePointSample(const ImageBlockView& source, std::vector<uint8_t>& out, int32_t width, int32_t height,
                       int32_t bytesPerPixel)
{
    if (!PrepareSource(source, width, height, bytesPerPixel))
        return;
    std::vector<uint8_t> block = NewBlock(width, height, bytesPerPixel);
    // 16.16 steps in 64 bits: a side times 65536 passes 32 bits from 32768 on.
    const uint64_t stepX = (uint64_t(source.width) << 16) / uint64_t(width);
    const uint64_t stepY = (uint64_t(source.height) << 16) / uint64_t(height);
    const size_t pixel = size_t(bytesPerPixel);
    const size_t sourcePitch = Pitch(source.width, bytesPerPixel);
    uint8_t* to = block.data();
    // Column j reads source pixel floor(j x stepX / 65536) <= (w - 1) x W / w,
    // always inside the row; rows likewise.
    uint64_t fractionY = 0;
    size_t sourceRow = 0;
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* row = source.pixels.data() + sourceRow * sourcePitch;
        uint64_t fractionX = 0;
        size_t column = 0;
        for (int32_t j = 0; j < width; ++j, to += pixel) {
            fractionX += stepX;
            // The copy uses the column from before this step, so output 0 reads source pixel 0,
            // and the advance after the last output is never read.
            std::memcpy(to, row + column * pixel, pixel);
            column += size_t(fractionX >> 16);
            // Only the part below one pixel stays, as the whole pixels have just moved into
            // column.
            fractionX &= 0xFFFF;
        }
        fractionY += stepY;
        sourceRow += size_t(fractionY >> 16);
        fractionY &= 0xFFFF;
    }
    out.swap(block);
}

// Measure a row so that a source pixel is width units wide and an output pixel sourceWidth units.
// errorX is then what remains of source pixel x to the right of the start of output pixel j, that
// is width x (x + 1) - j x sourceWidth. When less than one output pixel remains, the output
// straddles x and x + 1 and blends them; otherwise it lies inside x and copies it. errorY does the
// same for rows.
void StretchBilinear(const ImageBlockView& source, std::span<uint8_t> destination, int32_t width, int32_t height,
                     int32_t bytesPerPixel)
{
    if (!PrepareSource(source, width, height, bytesPerPixel))
        return;
    CheckDestination(destination, width, height, bytesPerPixel);
    const uint64_t sourceWidth = uint64_t(source.width);
    const uint64_t sourceHeight = uint64_t(source.height);
    // The accumulators are unsigned and grow by width - sourceWidth and height - sourceHeight,
    // which would wrap if a side shrank.
    ZV_CHECK(uint64_t(width) >= sourceWidth && uint64_t(height) >= sourceHeight, kErrorGeneric,
             "a bilinear stretch to a smaller block");
    const size_t pixel = size_t(bytesPerPixel);
    const size_t sourcePitch = Pitch(source.width, bytesPerPixel);
    uint8_t* to = destination.data();

    // The accumulators step like a line-drawing algorithm: a source column
    // moves on W - 1 times per row and a source row H - 1 times in all, so
    // x + 1 and y + 1 are only read while they lie inside the source.
    uint64_t errorY = uint64_t(height);
    size_t y = 0;
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* row = source.pixels.data() + y * sourcePitch;
        const bool betweenRows = errorY < sourceHeight;
        // On the last source row betweenRows is false, so nextRow stays on the row itself and
        // never points past the block.
        const uint8_t* nextRow = betweenRows ? row + sourcePitch : row;
        const uint32_t fy = betweenRows ? uint32_t(errorY * 256 / sourceHeight) : 0;
        uint64_t errorX = uint64_t(width);
        size_t x = 0;
        for (int32_t j = 0; j < width; ++j, to += pixel) {
            const uint8_t* p00 = row + x * pixel;      // P(x, y)
            const uint8_t* p01 = nextRow + x * pixel;  // P(x, y + 1)
            if (errorX < sourceWidth) {
                // fx is the share of the left pixel, not of the right one, and is at most 255.
                // From 2 to 3 pixels errorX runs 3, 1, 2: the outputs are P0, an even blend with
                // fx = 1 x 256 / 2 = 128, and P1.
                const uint32_t fx = uint32_t(errorX * 256 / sourceWidth);
                const uint8_t* p10 = p00 + pixel;  // P(x + 1, y)
                const uint8_t* p11 = p01 + pixel;  // P(x + 1, y + 1)
                if (betweenRows) {
                    // fx belongs to column x and fy to row y, so their complements weigh x + 1 and
                    // y + 1. Each product is cut to 8 bits, so the four add up to at most 256 and
                    // the result fits a byte: fx = fy = 85 gives 56 + 114 + 28 + 56 = 254.
                    const uint32_t w10 = ((256 - fx) * fy) >> 8;
                    const uint32_t w11 = ((256 - fy) * (256 - fx)) >> 8;
                    const uint32_t w00 = (fy * fx) >> 8;
                    const uint32_t w01 = ((256 - fy) * fx) >> 8;
                    for (size_t c = 0; c < pixel; ++c)
                        to[c] = uint8_t((p10[c] * w10 + p11[c] * w11 + p00[c] * w00 + p01[c] * w01) >> 8);
                } else {
                    for (size_t c = 0; c < pixel; ++c)
                        to[c] = uint8_t((p10[c] * (256 - fx) + p00[c] * fx) >> 8);
                }
                ++x;
                errorX += uint64_t(width) - sourceWidth;
            } else {
                if (betweenRows) {
                    for (size_t c = 0; c < pixel; ++c)
                        to[c] = uint8_t((p01[c] * (256 - fy) + p00[c] * fy) >> 8);
                } else {
                    std::memcpy(to, p00, pixel);
                }
                // errorX is at least sourceWidth in this branch, so the subtraction cannot go
                // below zero.
                errorX -= sourceWidth;
            }
        }
        // The row accumulator moves once per output row, after all its pixels have used the same
        // fy.
        if (betweenRows) {
            errorY += uint64_t(height) - sourceHeight;
            ++y;
        } else {
            errorY -= sourceHeight;
        }
    }
}

void ShrinkRowsBox(const ImageBlockView& source, std::span<uint8_t> destination, int32_t width)
{
    if (!PrepareSource(source, width, source.height, kBoxBytesPerPixel))
        return;
    CheckDestination(destination, width, source.height, kBoxBytesPerPixel);
    // PrepareSource has made both widths at least 1, so together with this check
    // BoxShrinkAlongRows gets the 1 <= to <= from it requires.
    ZV_CHECK(width <= source.width, kErrorGeneric, "a box shrink to a wider block");
    BoxShrinkAlongRows(source.pixels.data(), source.width, source.height, destination.data(), width);
}

void ShrinkColumnsBox(const ImageBlockView& source, std::span<uint8_t> destination, int32_t height)
{
    if (!PrepareSource(source, source.width, height, kBoxBytesPerPixel))
        return;
    CheckDestination(destination, source.width, height, kBoxBytesPerPixel);
    ZV_CHECK(height <= source.height, kErrorGeneric, "a box shrink to a higher block");
    // A row is passed as plain bytes. Bytes one pitch apart belong to the same channel of the same
    // column, so channels do not mix.
    BoxShrinkAlongColumns(source.pixels.data(), Pitch(source.width, kBoxBytesPerPixel), source.height,
                          destination.data(), height);
}

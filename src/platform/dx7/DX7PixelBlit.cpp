/*
 * Fills and stretches rectangles of pixels in memory, converting between formats. StretchPixels
 * asks FindPixelCopy whether a mask and an OR turn one format into the other; if so, and the
 * widths agree, CopyRow handles whole rows, otherwise a table of source columns drives a loop over
 * single pixels. Nothing is clipped here, so the areas must already lie within the rows.
 */
#include "platform/dx7/DX7PixelBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/dx7/DX7Pixels.h"

namespace {

// count pixels through the copy rule; whole rows of equal pixels in one move.
void CopyRow(uint8_t* out, const uint8_t* in, int32_t count, uint32_t bytes, const DX7PixelCopy& copy)
{
    // The bits a pixel really has, 0xFFFF for two bytes; bits of keep above them do not matter.
    // Four bytes are a case apart because a shift by 32 is undefined.
    const uint32_t all = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    if ((copy.keep & all) == all && copy.add == 0) {
        std::memmove(out, in, static_cast<size_t>(count) * bytes);
        return;
    }
    if (bytes == 4) {
        // Eight pixels at a time in vector registers, then the rest.
        using Words = uint32_t __attribute__((vector_size(32)));
        const Words keep = {copy.keep, copy.keep, copy.keep, copy.keep, copy.keep, copy.keep, copy.keep, copy.keep};
        const Words add = {copy.add, copy.add, copy.add, copy.add, copy.add, copy.add, copy.add, copy.add};
        int32_t x = 0;
        // With 19 pixels two turns do 16 and the loop below the other 3. The memcpy calls allow
        // rows of any alignment.
        for (; x + 8 <= count; x += 8) {
            Words pixels;
            std::memcpy(&pixels, in + 4 * x, sizeof pixels);
            pixels = (pixels & keep) | add;
            std::memcpy(out + 4 * x, &pixels, sizeof pixels);
        }
        for (; x < count; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, in + 4 * x, 4);
            pixel = (pixel & copy.keep) | copy.add;
            std::memcpy(out + 4 * x, &pixel, 4);
        }
        return;
    }
    for (int32_t x = 0; x < count; ++x) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, in + bytes * x, bytes);
        pixel = (pixel & copy.keep) | copy.add;
        std::memcpy(out + bytes * x, &pixel, bytes);
    }
}

}  // namespace

void FillPixels(const DX7PixelRows& to, const CPixelRect& area, uint32_t argb)
{
    if (area.IsEmpty())
        return;
    const uint32_t bytes = BytesPerPixel(to.format);
    const uint32_t pixel = ArgbToPixel(to.format, argb) | to.setBits;
    const auto rowBytes = static_cast<size_t>(area.right - area.left) * bytes;
    // The first row by doubling what is written, the others copies of it.
    uint8_t* first = to.Row(area.top) + static_cast<size_t>(area.left) * bytes;
    WritePixel(to.format, first, pixel);
    // For a row of 10 bytes and 2-byte pixels the copies are 2, 4 and then the remaining 2 bytes.
    // None is longer than what is already written, so source and target never overlap.
    for (size_t done = bytes; done < rowBytes; done *= 2)
        std::memcpy(first + done, first, std::min(done, rowBytes - done));
    for (int32_t y = area.top + 1; y < area.bottom; ++y)
        std::memcpy(to.Row(y) + static_cast<size_t>(area.left) * bytes, first, rowBytes);
}

void StretchPixels(const DX7PixelRows& to, const CPixelRect& visible, const CPixelRect& dest, const DX7PixelRows& from,
                   const CPixelRect& src)
{
    if (visible.IsEmpty())
        return;
    const int64_t dw = dest.right - dest.left;
    const int64_t dh = dest.bottom - dest.top;
    const int64_t sw = src.right - src.left;
    const int64_t sh = src.bottom - src.top;
    const uint32_t toBytes = BytesPerPixel(to.format);
    const uint32_t fromBytes = BytesPerPixel(from.format);
    const int32_t count = visible.right - visible.left;
    DX7PixelCopy copy;
    const bool direct = FindPixelCopy(from.format, to.format, copy);
    copy.add |= to.setBits;
    // The source column of each visible column, for a stretch.
    std::vector<int32_t> columns;
    // A purely vertical stretch needs no table, as whole source rows are repeated or skipped. The
    // empty table later marks this case; count is above zero, so a needed one is never empty.
    if (dw != sw || !direct) {
        columns.resize(static_cast<size_t>(count));
        // Columns are measured from dest, not from visible, so clipping does not shift the
        // picture: 2 source pixels over 4 give columns 0, 0, 1, 1, and with the first one clipped
        // 0, 1, 1.
        for (int32_t x = 0; x < count; ++x)
            columns[static_cast<size_t>(x)] = static_cast<int32_t>(src.left + (visible.left + x - dest.left) * sw / dw);
    }
    for (int32_t y = visible.top; y < visible.bottom; ++y) {
        const auto sy = static_cast<int32_t>(src.top + (y - dest.top) * sh / dh);
        const uint8_t* in = from.Row(sy);
        uint8_t* out = to.Row(y) + static_cast<size_t>(visible.left) * toBytes;
        if (columns.empty()) {
            CopyRow(out, in + static_cast<size_t>(src.left + visible.left - dest.left) * fromBytes, count, toBytes,
                    copy);
            continue;
        }
        for (int32_t x = 0; x < count; ++x) {
            const uint32_t pixel = ReadPixel(from.format, in + static_cast<size_t>(columns[x]) * fromBytes);
            // Without a direct rule the pixel goes through ARGB, and setBits, already part of
            // copy.add, must be added separately.
            const uint32_t written = direct ? (pixel & copy.keep) | copy.add
                                            : ArgbToPixel(to.format, PixelToArgb(from.format, pixel)) | to.setBits;
            WritePixel(to.format, out + static_cast<size_t>(x) * toBytes, written);
        }
    }
}

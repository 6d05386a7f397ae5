/*
 * Checks the pixel copy and fill routines against a slow reference worked out one pixel at a time.
 * A test fills memory with repeatable noise, copies it as the expected result, and writes
 * reference pixels into that copy through ReadPixel, PixelToArgb, ArgbToPixel and WritePixel. It
 * then runs StretchPixels or FillPixels on the first memory and compares the two byte vectors
 * whole. Both start from the same noise, so a stray byte outside the visible area shows up just as
 * a wrong pixel does.
 */
#include "platform/dx7/DX7PixelBlit.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7Pixels.h"

namespace {

// Pixel memory of one format filled with a scatter of bytes; rows top-down,
// or bottom-up as GL reads them.
struct CPixelMemory {
    CPixelMemory(int32_t code, int32_t width, int32_t height, uint32_t seed, bool bottomUp = false)
        : width(width), height(height), bottomUp(bottomUp)
    {
        EXPECT_EQ(D3DXMakeDDPixelFormat(code, format), kDDOk);
        bytesPerPixel = BytesPerPixel(format);
        bytes.resize(static_cast<size_t>(width) * height * bytesPerPixel);
        // Takes the top byte of each generator step, because the low bits of such a generator
        // repeat after short periods. The same seed gives the same bytes, so a failure can be
        // repeated.
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    DX7PixelRows Rows(uint32_t setBits = 0)
    {
        const auto pitch = static_cast<ptrdiff_t>(width) * bytesPerPixel;
        // Bottom-up rows start at the last row in memory and step back: 24 x 10 pixels of 4 bytes
        // start 96 * 9 = 864 bytes in, with a pitch of -96. The pointer is worked out on every
        // call, so a copied CPixelMemory hands out rows of its own bytes.
        return bottomUp ? DX7PixelRows{bytes.data() + pitch * (height - 1), -pitch, format, setBits}
                        : DX7PixelRows{bytes.data(), pitch, format, setBits};
    }
    // Goes through Rows, so y counts from the top of the picture in either row order.
    uint8_t* At(int32_t x, int32_t y) { return Rows().Row(y) + static_cast<size_t>(x) * bytesPerPixel; }

    int32_t width, height;
    bool bottomUp;
    DX7PixelFormat format;
    uint32_t bytesPerPixel = 0;
    std::vector<uint8_t> bytes;
};

CPixelRect Cut(CPixelRect rect, int32_t width, int32_t height)
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, width);
    rect.bottom = std::min(rect.bottom, height);
    return rect;
}

struct StretchCase {
    const char* name;
    int32_t fromCode;
    bool bottomUp;
    int32_t toCode;
    uint32_t setBits;
    CPixelRect dest;
    CPixelRect src;
};

// Whatever way a row goes (one move, a mask per pixel, a conversion through
// ARGB, a stretch), each written pixel is the nearest source pixel converted
// through ARGB, and nothing outside the visible part of dest changes.
TEST(DX7PixelBlit, EachPixelIsTheNearestSourcePixelConvertedThroughArgb)
{
    const StretchCase cases[] = {
        {"same format, rows moved", kSFA8R8G8B8, false, kSFA8R8G8B8, 0, {0, 0, 16, 8}, {2, 1, 18, 9}},
        {"16-bit rows moved", kSFR5G6B5, false, kSFR5G6B5, 0, {3, 1, 13, 7}, {0, 0, 10, 6}},
        {"24-bit rows moved", kSFR8G8B8, false, kSFR8G8B8, 0, {1, 1, 6, 8}, {3, 2, 8, 9}},
        {"read back: bottom-up, alpha dropped", kSFA8R8G8B8, true, kSFX8R8G8B8, 0, {0, 0, 16, 8}, {0, 0, 16, 8}},
        {"into a window: clipped, opaque",
         kSFX8R8G8B8,
         false,
         kSFX8R8G8B8,
         0xFF000000u,
         {-3, 2, 17, 11},
         {1, 0, 21, 9}},
        {"alpha kept opaque in a window", kSFA8R8G8B8, false, kSFX8R8G8B8, 0xFF000000u, {0, 0, 16, 8}, {0, 0, 16, 8}},
        {"16-bit to 32-bit converted", kSFR5G6B5, false, kSFX8R8G8B8, 0xFF000000u, {2, 0, 14, 8}, {0, 1, 12, 9}},
        {"32-bit to 16-bit converted", kSFA8R8G8B8, false, kSFA4R4G4B4, 0, {0, 0, 16, 8}, {4, 0, 20, 8}},
        {"stretched twice as large", kSFX8R8G8B8, false, kSFX8R8G8B8, 0xFF000000u, {0, 0, 16, 8}, {5, 3, 13, 7}},
        {"shrunk and converted", kSFR5G6B5, true, kSFX8R8G8B8, 0, {1, 1, 4, 7}, {0, 0, 21, 10}},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPixelMemory from(c.fromCode, 24, 10, 1, c.bottomUp);
        CPixelMemory to(c.toCode, 16, 8, 2);
        CPixelMemory expected = to;
        const CPixelRect visible = Cut(c.dest, to.width, to.height);
        const int64_t dw = c.dest.right - c.dest.left, dh = c.dest.bottom - c.dest.top;
        const int64_t sw = c.src.right - c.src.left, sh = c.src.bottom - c.src.top;
        for (int32_t y = visible.top; y < visible.bottom; ++y)
            for (int32_t x = visible.left; x < visible.right; ++x) {
                // Scales by the uncut dest, not by visible: in the clipped case x = 0 reads 1 + (0
                // + 3) * 20 / 20 = 4, so the cut columns still count.
                const auto sx = static_cast<int32_t>(c.src.left + (x - c.dest.left) * sw / dw);
                // Whole-number division rounds down: in the shrunk case y = 6 reads 0 + (6 - 1) *
                // 10 / 6 = 8.
                const auto sy = static_cast<int32_t>(c.src.top + (y - c.dest.top) * sh / dh);
                const uint32_t argb = PixelToArgb(from.format, ReadPixel(from.format, from.At(sx, sy)));
                WritePixel(to.format, expected.At(x, y), ArgbToPixel(to.format, argb) | c.setBits);
            }

        StretchPixels(to.Rows(c.setBits), visible, c.dest, from.Rows(), c.src);
        EXPECT_EQ(to.bytes, expected.bytes);
    }
}

TEST(DX7PixelBlit, AFillWritesOneColourInEveryFormatsOwnPixels)
{
    struct FillCase {
        int32_t code;
        uint32_t setBits;
        CPixelRect area;
    } const cases[] = {
        {kSFX8R8G8B8, 0xFF000000u, {0, 0, 16, 8}},
        {kSFR5G6B5, 0, {3, 2, 4, 7}},
        {kSFR8G8B8, 0, {1, 1, 16, 3}},
        {kSFA4R4G4B4, 0, {5, 0, 12, 8}},
    };
    const uint32_t argb = 0x80336699u;
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.code);
        CPixelMemory to(c.code, 16, 8, 3);
        CPixelMemory expected = to;
        for (int32_t y = c.area.top; y < c.area.bottom; ++y)
            for (int32_t x = c.area.left; x < c.area.right; ++x)
                WritePixel(to.format, expected.At(x, y), ArgbToPixel(to.format, argb) | c.setBits);
        // The colour goes in as ARGB, and the set bits come after the conversion: the X8R8G8B8
        // pixels end as 0xFF336699, not with the alpha of 0x80.
        FillPixels(to.Rows(c.setBits), c.area, argb);
        EXPECT_EQ(to.bytes, expected.bytes);
    }
}

}  // namespace

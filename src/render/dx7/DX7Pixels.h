// Pixels of DirectDraw pixel formats to and from 0xAARRGGBB words, by the
// format's masks: RGB formats, luminance (grey replicated), alpha only, and
// the bump offsets as red and green.
#pragma once

#include <cstdint>

#include "render/dx7/DX7System.h"

// Bytes of one pixel (the bit count rounded up, at least 1).
uint32_t BytesPerPixel(const DX7PixelFormat& format);
// A missing alpha reads opaque; a format without colour reads white.
uint32_t PixelToArgb(const DX7PixelFormat& format, uint32_t pixel);
uint32_t ArgbToPixel(const DX7PixelFormat& format, uint32_t argb);
// One pixel of the format at p, little-endian.
uint32_t ReadPixel(const DX7PixelFormat& format, const uint8_t* p);
void WritePixel(const DX7PixelFormat& format, uint8_t* p, uint32_t pixel);

// A pixel of one format as a pixel of another without going through ARGB:
// (pixel & keep) | add, the value ArgbToPixel(to, PixelToArgb(from, pixel))
// gives, so that rows of such pixels are copied a word at a time.
struct DX7PixelCopy {
    uint32_t keep = 0;
    uint32_t add = 0;
};
// False where only the conversion through ARGB gives that value: other
// pixel sizes or channel masks, channels wider than 8 bits, two different
// alpha channels, luminance to colour, palette, FourCC and bump formats.
bool FindPixelCopy(const DX7PixelFormat& from, const DX7PixelFormat& to, DX7PixelCopy& copy);

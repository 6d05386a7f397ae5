// PNG encoding and decoding in memory over libpng.
//
// libpng reports errors by jumping out of the failing call. Every library
// call here runs inside a guarded section that catches that jump and raises
// the system's error afterwards, from ordinary code: nothing unwinds through
// the library, and no object with a destructor lives in the skipped frames.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytes/Stream.h"

// One PNG stream of 8-bit pixels: grey (1 byte per pixel), grey and alpha
// (2), RGB (3) or RGBA (4); no interlace, all five row filters allowed, the
// library's default compression. Raises kErrorPngCodec when libpng fails.
std::vector<uint8_t> EncodePngStream(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel);

struct PngStreamInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t colorType = 0;  // PNG_COLOR_TYPE_...
    int32_t bitDepth = 0;
    bool hasTransparencyChunk = false;
};

// Transformations a reader applies before handing out rows.
enum EPngTransform : uint32_t {
    kPngExpandLowBitDepths = 1,  // grey of 1, 2 or 4 bits to 8
    kPngStrip16 = 2,             // 16-bit samples to 8
    kPngPaletteToRgb = 4,
    kPngTransparencyToAlpha = 8,  // a tRNS chunk becomes an alpha channel
    kPngGreyToRgb = 16,
    kPngAddOpaqueAlpha = 32,  // an alpha byte of 255 after every pixel without one
    kPngSwapRedBlue = 64,     // colour bytes in the order blue, green, red
};

// Decodes one PNG stream held in memory or read from a stream. Every failure,
// a read past the data and a failing stream included, raises kErrorPngCodec.
class CPngReader {
public:
    CPngReader(const uint8_t* data, size_t size);
    // Reads from the stream as the library asks, no further than the image's
    // last chunk.
    explicit CPngReader(CInputStream& in);
    ~CPngReader();
    CPngReader(const CPngReader&) = delete;
    CPngReader& operator=(const CPngReader&) = delete;

    // Reads the signature and the chunks up to the image data.
    PngStreamInfo ReadInfo();
    // Sets the transformations (EPngTransform bits) and returns the bytes of
    // one row as they will then come out.
    size_t SetTransforms(uint32_t transforms);
    // Reads the whole image, row i at pixels + i x rowBytes, or with
    // bottomUp at row height - 1 - i. rowBytes must be what SetTransforms
    // returned and the block height x rowBytes long.
    void ReadRows(uint8_t* pixels, size_t rowBytes, bool bottomUp = false);

private:
    void Start();
    static void ReadFromMemory(png_structp png, png_bytep out, size_t count);
    static void ReadFromStream(png_structp png, png_bytep out, size_t count);

    png_structp m_Png = nullptr;
    png_infop m_Info = nullptr;
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
    CInputStream* m_Stream = nullptr;
    int m_Passes = 1;
};

// What a graph offers its renderer: the media type of a stream (major type,
// subtype and format block, named by the media framework's published
// identifiers) and the samples that carry its frames.
#pragma once

#include <cstdint>

#include "foundation/values/GUID.h"

// Major type video.
const CGUID& MediaTypeVideo();
// The format block is a video information header.
const CGUID& FormatVideoInfo();
// Uncompressed 32-bit frames: bytes blue, green, red, unused; bottom row first.
const CGUID& MediaSubtypeRGB32();
// Uncompressed 24-bit frames.
const CGUID& MediaSubtypeRGB24();

struct CVideoRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const CVideoRect&) const = default;
};

// A media type with its video information header. A negative height is a
// top-down frame; the usual positive height stores the bottom row first.
struct CVideoMediaType {
    CGUID majorType;
    CGUID subtype;
    CGUID formatType;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    // Bits a pixel of the frames the graph decodes before it converts them
    // (what its decoder holds); 0 when unknown, counted as 32.
    uint16_t decodedBitCount = 0;

    // Video, 32-bit RGB, video information header.
    static CVideoMediaType RGB32(int32_t width, int32_t height);
};

// One frame's bytes as the graph hands them to its renderer.
class IVideoMediaSample {
public:
    virtual ~IVideoMediaSample() = default;
    // kVideoOk and the bytes, or a failure.
    // A sample that writes its rows itself may give no bytes (kVideoOk, null).
    virtual int32_t GetPointer(const uint8_t** bytes) = 0;
    virtual int32_t GetSize() const = 0;
    // Writes rows rows of rowBytes bytes each, in the order the sample stores
    // them, to target rows pitch bytes apart; false when it could not. This
    // copies from GetPointer; a graph that converts its frames writes them
    // straight to the target, so it holds no converted frame of its own.
    virtual bool WriteRows(uint8_t* target, int32_t pitch, int32_t rowBytes, int32_t rows);
};

// JPEG encoding and decoding in memory over libjpeg.
//
// libjpeg reports errors through an exit hook that must not return. Ours
// jumps back to a guard around the library call, and the system's error is
// raised afterwards from ordinary code: nothing unwinds through the library,
// and no object with a destructor lives in the skipped frames.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "foundation/bytes/Stream.h"

// Appends one JPEG stream to out: components 1 (greyscale) or 3 (RGB), taken
// from pixels of pixelStride bytes starting at firstChannel; the library's
// defaults with the given quality (0..100). Raises kErrorJpegCodec when
// libjpeg fails.
void AppendJpegStream(std::vector<uint8_t>& out, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t pixelStride, int32_t firstChannel, int32_t components, int32_t quality);

struct JpegStreamInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t components = 0;
};

// What decompression gives out: size, bytes per pixel and colour space.
struct JpegOutputInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t components = 0;
    J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
};

// Decodes one JPEG stream from the start of a memory block (several streams
// may follow one another, and GetConsumed tells where the next one begins) or
// from an input stream. Data that ends early, or a stream that fails, is
// closed with an end-of-image marker, so the library never reads past the
// data (the missing rows come out flat). Every library failure raises
// kErrorJpegCodec.
class CJpegStreamReader {
public:
    CJpegStreamReader(const uint8_t* data, size_t size);
    // Reads the stream kJpegStreamChunk bytes at a time, as the library asks.
    explicit CJpegStreamReader(CInputStream& in);
    ~CJpegStreamReader();
    CJpegStreamReader(const CJpegStreamReader&) = delete;
    CJpegStreamReader& operator=(const CJpegStreamReader&) = delete;

    JpegStreamInfo ReadHeader();
    // Decodes into outComponents bytes (1 grey, 3 RGB) per pixel, pixel (x, y)
    // at pixels + (y x width + x) x pixelStride + firstChannel. The block of
    // pixelBytes bytes must hold the stream's whole image.
    void Decode(int32_t outComponents, uint8_t* pixels, size_t pixelBytes, int32_t pixelStride, int32_t firstChannel);
    // Row by row, after ReadHeader: starts decompression in the library's
    // default output colour space, except that colour comes out as blue,
    // green, red and a byte of 255 (JCS_EXT_BGRX).
    JpegOutputInfo StartBgrxRows();
    // The next scanline, output width x output components bytes.
    void ReadRow(uint8_t* row);
    void FinishRows();
    // Bytes of the block the stream took: all of them when it ended early.
    size_t GetConsumed() const;

    static constexpr int32_t kJpegStreamChunk = 4096;

    struct Source {
        jpeg_source_mgr manager;
        size_t size;
        bool ended;
        CInputStream* stream;  // null over a memory block
        JOCTET* chunk;         // kJpegStreamChunk bytes when reading a stream
    };
    struct ErrorExit {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

private:
    void Start();

    std::vector<JOCTET> m_Chunk;
    jpeg_decompress_struct m_Info{};
    ErrorExit m_Error{};
    Source m_Source{};
    jpeg_progress_mgr m_Progress{};
};

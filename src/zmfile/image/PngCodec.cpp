/*
 * Writes and reads PNG streams through libpng, feeding it bytes through callbacks over a vector, a
 * memory block or an input stream. Each run of library calls that can fail goes through Guarded,
 * which turns the library's error jump into a false result; the caller then cleans up and throws.
 * A CPngReader is used in a fixed order: ReadInfo, SetTransforms, ReadRows. SetTransforms leaves
 * the number of interlace passes in the reader for ReadRows to use.
 */
#include "zmfile/image/PngCodec.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"

namespace {

// Runs body with libpng's error jump aimed here; false when libpng failed.
// body must keep no object with a destructor: the jump skips its frame.
template <class Body>
bool Guarded(png_structp png, Body&& body)
{
    // A failing call comes back here with a nonzero value. The jump target is valid only while
    // this frame is live, so body has to run inside this function and not after it returns.
    if (setjmp(png_jmpbuf(png)))
        return false;
    body();
    return true;
}

void OnPngError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler not return. The message is dropped, and the caller
    // raises its own after Guarded reports false.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteToVector(png_structp png, png_bytep data, size_t count)
{
    // An exception must not pass through libpng's C frames, so a failed allocation is noted in a
    // flag. The error is raised after the catch block has ended, because jumping out of a handler
    // would skip the release of the caught exception.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        out->insert(out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored)
        png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

constexpr int ColorTypeFor(int32_t bytesPerPixel)
{
    switch (bytesPerPixel) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 2:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        // Reached only for 4, since EncodePngStream has already limited the value to 1..4.
        default:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

}  // namespace

std::vector<uint8_t> EncodePngStream(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    ZV_CHECK(pixels != nullptr && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4, kErrorGeneric,
             "PNG pixels of no shape");
    // Both factors are widened before multiplying, so a wide image does not overflow 32-bit
    // arithmetic. Rows are taken as tightly packed, with no padding between them.
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = const_cast<png_bytep>(pixels + i * rowBytes);  // only read: no transformations are set

    std::vector<uint8_t> out;
    out.reserve(100000);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    ZV_CHECK(png != nullptr, kErrorPngCodec, "libpng could not start");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        ZV_THROW(kErrorPngCodec, "libpng could not start");
    }
    png_bytepp rowPointers = rows.data();
    std::vector<uint8_t>* target = &out;
    const bool written = Guarded(png, [&] {
        png_set_write_fn(png, target, WriteToVector, FlushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     ColorTypeFor(bytesPerPixel), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_write_info(png, info);
        png_write_image(png, rowPointers);
        png_write_end(png, nullptr);
    });
    // Runs on success and failure alike, and before the throw, because the library structures have
    // no owner that would free them during unwinding.
    png_destroy_write_struct(&png, &info);
    if (!written)
        ZV_THROW(kErrorPngCodec, "libpng could not write the image");
    return out;
}

CPngReader::CPngReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size)
{
    Start();
    png_set_read_fn(m_Png, this, ReadFromMemory);
}

CPngReader::CPngReader(CInputStream& in) : m_Stream(&in)
{
    Start();
    png_set_read_fn(m_Png, this, ReadFromStream);
}

void CPngReader::Start()
{
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    ZV_CHECK(m_Png != nullptr, kErrorPngCodec, "libpng could not start");
    m_Info = png_create_info_struct(m_Png);
    if (m_Info == nullptr) {
        // A throw from here leaves the constructor, so the destructor will not run and the read
        // structure has to be freed first.
        png_destroy_read_struct(&m_Png, nullptr, nullptr);
        ZV_THROW(kErrorPngCodec, "libpng could not start");
    }
}

CPngReader::~CPngReader()
{
    png_destroy_read_struct(&m_Png, &m_Info, nullptr);
}

void CPngReader::ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* self = static_cast<CPngReader*>(png_get_io_ptr(png));
    // Compared with the bytes left rather than by adding to the position, which could wrap. With
    // 100 bytes and position 90, a request for 20 exceeds the 10 left and fails before anything is
    // copied.
    if (count > self->m_Size - self->m_Position)
        png_error(png, "read past the data");
    std::memcpy(out, self->m_Data + self->m_Position, count);
    self->m_Position += count;
}

void CPngReader::ReadFromStream(png_structp png, png_bytep out, size_t count)
{
    auto* self = static_cast<CPngReader*>(png_get_io_ptr(png));
    // The stream's failure is caught here and reported as the library's own,
    // outside the handler: nothing may unwind through libpng.
    bool complete = false;
    try {
        while (count > 0) {
            // Read takes a signed 32-bit count, so larger requests are split into pieces of at
            // most 0x40000000 bytes.
            const int32_t asked = count > 0x40000000 ? 0x40000000 : static_cast<int32_t>(count);
            const int32_t got = self->m_Stream->Read(out, asked);
            // A short read just continues the loop. Zero or a negative result ends it as
            // incomplete, and so does a result larger than the request, which would otherwise make
            // count wrap around.
            if (got <= 0 || got > asked)
                break;
            out += got;
            count -= static_cast<size_t>(got);
        }
        complete = count == 0;
    } catch (...) {
        complete = false;
    }
    if (!complete)
        png_error(png, "read past the data");
}

PngStreamInfo CPngReader::ReadInfo()
{
    png_structp png = m_Png;
    png_infop info = m_Info;
    PngStreamInfo result;
    PngStreamInfo* out = &result;
    const bool read = Guarded(png, [png, info, out] {
        png_read_info(png, info);
        out->width = png_get_image_width(png, info);
        out->height = png_get_image_height(png, info);
        out->colorType = png_get_color_type(png, info);
        out->bitDepth = png_get_bit_depth(png, info);
        out->hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    });
    if (!read)
        ZV_THROW(kErrorPngCodec, "a damaged PNG header");
    return result;
}

// Call after ReadInfo and before ReadRows: the transforms depend on the header, and the row size
// returned here is what the caller uses to size its block.
size_t CPngReader::SetTransforms(uint32_t transforms)
{
    png_structp png = m_Png;
    png_infop info = m_Info;
    size_t rowBytes = 0;
    size_t* out = &rowBytes;
    int* passes = &m_Passes;
    const bool set = Guarded(png, [png, info, transforms, out, passes] {
        if (transforms & kPngPaletteToRgb)
            png_set_palette_to_rgb(png);
        if (transforms & kPngExpandLowBitDepths)
            png_set_expand_gray_1_2_4_to_8(png);
        if (transforms & kPngTransparencyToAlpha)
            png_set_tRNS_to_alpha(png);
        if (transforms & kPngStrip16)
            png_set_strip_16(png);
        if (transforms & kPngGreyToRgb)
            png_set_gray_to_rgb(png);
        if (transforms & kPngAddOpaqueAlpha)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        if (transforms & kPngSwapRedBlue)
            png_set_bgr(png);
        // Interlaced images arrive in passes over the same rows.
        *passes = png_set_interlace_handling(png);
        // Applies the transforms to the info structure, so the row size asked for next is that of
        // the transformed rows and not of the stored ones.
        png_read_update_info(png, info);
        *out = png_get_rowbytes(png, info);
    });
    if (!set)
        ZV_THROW(kErrorPngCodec, "PNG transforms refused");
    return rowBytes;
}

void CPngReader::ReadRows(uint8_t* pixels, size_t rowBytes, bool bottomUp)
{
    png_structp png = m_Png;
    png_infop info = m_Info;
    const int passes = m_Passes;
    const bool read = Guarded(png, [png, info, pixels, rowBytes, passes, bottomUp] {
        const png_uint_32 height = png_get_image_height(png, info);
        // Each pass of an interlaced image fills in more pixels of the same rows, so the block
        // must keep its contents between passes. Bottom-up, an image of height 3 puts rows 0, 1, 2
        // at 2, 1, 0.
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, pixels + (bottomUp ? height - 1 - y : y) * rowBytes, nullptr);
        }
        // Reads on to the end chunk, so a file cut off after its pixel data is also reported as
        // damaged.
        png_read_end(png, nullptr);
    });
    if (!read)
        ZV_THROW(kErrorPngCodec, "damaged PNG rows");
}

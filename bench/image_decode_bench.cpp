// Decoding 1024 x 1024 PNG and JPEG files into bottom-up blue, green, red,
// alpha pixels, read from a stream, against libpng and libjpeg called alone
// on the same bytes in memory, each into its own RGB rows: each ratio should
// stay at most 1.3. Also an image buffer making its display pixels from a
// JPEG file block (what a downloaded picture holds) against the same libjpeg
// run: that ratio should stay at most 1.5.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "foundation/bytes/BufferStream.h"
#include "media/buffers/ImageBuffer.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/JPEGDecompressor.h"
#include "zmfile/image/JpegCodec.h"
#include "zmfile/image/PNGDecompressor.h"
#include "zmfile/image/PngCodec.h"

namespace {

constexpr int32_t kSide = 1024;

// A photograph stand-in: smooth ramps with a little noise.
const std::vector<uint8_t>& Picture()
{
    // Built on the first call and kept, so the PNG and the JPEG file are encoded from the same
    // pixels.
    static const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> pixels;
        pixels.reserve(size_t{kSide} * kSide * 3);
        uint32_t seed = 99;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Only the top three bits of the seed are used, a value from 0 to 7 that is added
                // to both the first and the second channel of the pixel.
                const int32_t noise = static_cast<int32_t>(seed >> 29);
                pixels.push_back(static_cast<uint8_t>((x / 4 + noise) & 0xFF));
                pixels.push_back(static_cast<uint8_t>((y / 4 + noise) & 0xFF));
                // This channel carries no noise and never wraps: its largest value is (1023 +
                // 1023) / 8 = 255.
                pixels.push_back(static_cast<uint8_t>(((x + y) / 8) & 0xFF));
            }
        }
        return pixels;
    }();
    return rgb;
}

const std::vector<uint8_t>& PngFile()
{
    static const std::vector<uint8_t> file = EncodePngStream(Picture().data(), kSide, kSide, 3);
    return file;
}

const std::vector<uint8_t>& JpegFile()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> out;
        AppendJpegStream(out, Picture().data(), kSide, kSide, 3, 0, 3, 90);
        return out;
    }();
    return file;
}

// Decoder must be default constructible and offer Decode(stream, pixels, format). A new one is
// made in each iteration, so no decoder state carries over, while the pixel vector lives outside
// the loop and can keep its storage.
template <class Decoder>
void DecodeFile(benchmark::State& state, const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    for (auto _ : state) {
        // A new buffer and stream in each iteration start the read at the first byte of the file
        // again.
        CFixedByteBuffer buffer;
        CByteBufferInputStream stream(&buffer);
        // The cast drops const from the shared static file, so the bytes must only be read: a
        // write would change the input of later iterations and of the other benchmarks.
        stream.SetData(const_cast<uint8_t*>(file.data()), static_cast<int32_t>(file.size()));
        Decoder().Decode(stream, pixels, format);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}

void BM_PNGDecompressorDecode(benchmark::State& state)
{
    DecodeFile<PNGDecompressor>(state, PngFile());
}

void BM_JPEGDecompressorDecode(benchmark::State& state)
{
    DecodeFile<JPEGDecompressor>(state, JpegFile());
}

// Read position in the file held in memory. libpng carries a pointer to it and passes it back
// through png_get_io_ptr.
struct MemoryRead {
    const uint8_t* data;
    size_t left;
};

void ReadMemory(png_structp png, png_bytep out, size_t count)
{
    auto* read = static_cast<MemoryRead*>(png_get_io_ptr(png));
    // libpng expects exactly count bytes or an error. png_error does not return, so the copy below
    // never runs past the end of the file.
    if (count > read->left)
        png_error(png, "short");
    std::memcpy(out, read->data, count);
    read->data += count;
    read->left -= count;
}

void BM_LibpngAlone(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t{kSide} * kSide * 3);
    // png_read_image takes one pointer per row. They are set up once, since the pixel vector is
    // never resized: row 2 starts at byte 2 * 1024 * 3 = 6144.
    std::vector<png_bytep> rows(kSide);
    for (int32_t y = 0; y < kSide; ++y)
        rows[size_t(y)] = pixels.data() + size_t(y) * kSide * 3;
    for (auto _ : state) {
        // Must outlive the reads below, because libpng keeps only its address.
        MemoryRead read{PngFile().data(), PngFile().size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // png_error, including the call in ReadMemory, jumps back here with a non-zero value; the
        // reads are then skipped and the structures are still destroyed below.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_set_read_fn(png, &read, ReadMemory);
            png_read_info(png, info);
            png_read_image(png, rows.data());
            // Reads on through the chunks after the image data, so that the whole file is
            // consumed.
            png_read_end(png, nullptr);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}

void BM_LibjpegAlone(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t{kSide} * kSide * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        // jpeg_std_error fills in libjpeg's default handlers, whose fatal error exit ends the
        // process, so no recovery path is needed here.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, JpegFile().data(), static_cast<unsigned long>(JpegFile().size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // The loop ends because each jpeg_read_scanlines call moves output_scanline forward, and
        // all rows must be read before jpeg_finish_decompress.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + size_t{info.output_scanline} * kSide * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}

void BM_ImageBufferGetRawBuffer(benchmark::State& state)
{
    std::vector<uint8_t> block(kImageBlockHeaderBytes, 0);
    const uint32_t words[4] = {56, kImageBlockTag, kImageBlockVersion, static_cast<uint32_t>(kImageCodecJpegFile)};
    // Shifting by 8 * b puts the lowest byte first: word i fills bytes 4 * i to 4 * i + 3, so the
    // codec lands in bytes 12 to 15.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            block[size_t(i * 4 + b)] = static_cast<uint8_t>(words[i] >> (8 * b));
    // The file follows the header directly, unchanged, so this run and BM_LibjpegAlone decode the
    // same JPEG bytes.
    block.insert(block.end(), JpegFile().begin(), JpegFile().end());
    CImageBuffer buffer;
    buffer.SetCompressedData(static_cast<int32_t>(block.size()), block.data(), nullptr);
    for (auto _ : state) {
        // Without this release an iteration could find the pixels of the one before and measure no
        // decoding.
        buffer.ReleaseDisplayPixels();
        buffer.UseRawBuffer([](const std::vector<uint8_t>& pixels, const ImagePixelFormat&) {
            benchmark::DoNotOptimize(pixels.data());
        });
    }
    // 1024 * 1024 * 4 = 4,194,304 bytes per iteration, the same count as in the other benchmarks
    // here, so the rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}

}  // namespace

BENCHMARK(BM_PNGDecompressorDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGDecompressorDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageBufferGetRawBuffer)->Unit(benchmark::kMillisecond);

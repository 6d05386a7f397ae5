// Making an image buffer's display pixels from a 1024 x 1024 JPEG file block
// (what a downloaded picture holds), against libjpeg decoding the same file
// alone in memory: the ratio should stay at most 1.5.
#include <benchmark/benchmark.h>

#include <vector>

#include <jpeglib.h>

#include "media/buffers/ImageBuffer.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/JpegCodec.h"

namespace {

constexpr int32_t kSide = 1024;

// Encodes the picture once, on the first call, and hands out the same bytes afterwards, so both
// benchmarks decode an identical file.
const std::vector<uint8_t>& JpegFile()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> rgb;
        rgb.reserve(size_t{kSide} * kSide * 3);
        uint32_t seed = 99;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                // Unsigned multiplication wraps modulo 2^32, and with the fixed start seed the
                // noise is the same in every run.
                seed = seed * 1103515245u + 12345u;
                // The top three bits give 0 to 7. At x = 1023 the ramp is 255, so a noise of 7
                // makes 262, which the mask wraps to 6.
                const int32_t noise = static_cast<int32_t>(seed >> 29);
                rgb.push_back(static_cast<uint8_t>((x / 4 + noise) & 0xFF));
                rgb.push_back(static_cast<uint8_t>((y / 4 + noise) & 0xFF));
                rgb.push_back(static_cast<uint8_t>(((x + y) / 8) & 0xFF));
            }
        std::vector<uint8_t> out;
        AppendJpegStream(out, rgb.data(), kSide, kSide, 3, 0, 3, 90);
        return out;
    }();
    return file;
}

void BM_ImageBufferGetRawBuffer(benchmark::State& state)
{
    // The loop below sets only the first 16 bytes of the header; the rest stays zero.
    std::vector<uint8_t> block(kImageBlockHeaderBytes, 0);
    const uint32_t words[4] = {56, kImageBlockTag, kImageBlockVersion, static_cast<uint32_t>(kImageCodecJpegFile)};
    // Stores each word lowest byte first, whatever the host's byte order: 56 becomes 56, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            block[size_t(i * 4 + b)] = static_cast<uint8_t>(words[i] >> (8 * b));
    block.insert(block.end(), JpegFile().begin(), JpegFile().end());
    CImageBuffer buffer;
    buffer.SetCompressedData(static_cast<int32_t>(block.size()), block.data(), nullptr);
    for (auto _ : state) {
        // Drops the pixels of the previous iteration, so that each pass has to make them from the
        // file again.
        buffer.ReleaseDisplayPixels();
        buffer.UseRawBuffer([](const std::vector<uint8_t>& pixels, const ImagePixelFormat&) {
            benchmark::DoNotOptimize(pixels.data());
        });
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}

void BM_LibjpegAlone(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t{kSide} * kSide * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        // The error manager must be set before jpeg_create_decompress, which may already report
        // through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, JpegFile().data(), static_cast<unsigned long>(JpegFile().size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the target follows it: scanline 2
            // starts at byte 6144.
            JSAMPROW row = pixels.data() + size_t{info.output_scanline} * kSide * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts four bytes per pixel although the rows hold three, so that the rate compares directly
    // with the image buffer's.
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}

}  // namespace

BENCHMARK(BM_ImageBufferGetRawBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);

// The smooth filter halving a 2048 x 2048 image of 4-byte pixels (box shrinks
// of rows, then columns) against the plainest fast box filter: one pass of a
// plain loop, without intrinsics, that averages each 2 x 2 block into the same
// pixels, rounded down at each step as the filter is (the run fails unless
// the two agree), eight bytes at a time in 64-bit words.
// BM_ScaleImageSmoothHalf / BM_PlainAverage2x2 should stay at most 2.
// A shrink to an uneven size shows the general path.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/image/ImageResampling.h"

namespace {

constexpr int32_t kSide = 2048;

const std::vector<uint8_t>& Source()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> block(size_t{kSide} * kSide * 4);
        uint32_t seed = 12345;
        for (uint8_t& byte : block) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        return block;
    }();
    return pixels;
}

void BM_ScaleImageSmoothHalf(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t{kSide / 2} * (kSide / 2) * 4);
    for (auto _ : state) {
        ScaleImageSmooth({Source(), kSide, kSide}, out, kSide / 2, kSide / 2, 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Source().size()));
}

// floor((a + b) / 2) in each byte of two words.
uint64_t AverageBytes(uint64_t a, uint64_t b)
{
    return (a & b) + (((a ^ b) & 0xFEFEFEFEFEFEFEFEull) >> 1);
}

// Two output pixels from four pixels of a row: the first pixel of each pair
// in one word, the second in the other, averaged.
uint64_t AveragePairs(const uint8_t* pixels)
{
    uint64_t words[2];
    std::memcpy(words, pixels, 16);
    const uint64_t firsts = (words[0] & 0xFFFFFFFFull) | words[1] << 32;
    const uint64_t seconds = words[0] >> 32 | (words[1] & 0xFFFFFFFF00000000ull);
    return AverageBytes(firsts, seconds);
}

// Each pair of a row averaged, then the two rows, per byte and rounded down
// as the filter does, eight bytes at a time in 64-bit words.
void BM_PlainAverage2x2(benchmark::State& state)
{
    const size_t side = kSide / 2;
    std::vector<uint8_t> out(side * side * 4);
    for (auto _ : state) {
        const uint8_t* in = Source().data();
        const size_t pitch = size_t{kSide} * 4;
        for (size_t y = 0; y < side; ++y) {
            const uint8_t* top = in + 2 * y * pitch;
            const uint8_t* bottom = top + pitch;
            uint8_t* to = out.data() + y * side * 4;
            for (size_t x = 0; x < side; x += 2) {
                const uint64_t pixels = AverageBytes(AveragePairs(top + 8 * x), AveragePairs(bottom + 8 * x));
                std::memcpy(to + 4 * x, &pixels, 8);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    std::vector<uint8_t> filtered(out.size());
    ScaleImageSmooth({Source(), kSide, kSide}, filtered, kSide / 2, kSide / 2, 4);
    if (filtered != out)
        state.SkipWithError("the plain loop's pixels differ from the filter's");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Source().size()));
}

void BM_ScaleImageSmoothUneven(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t{1500} * 1300 * 4);
    for (auto _ : state) {
        ScaleImageSmooth({Source(), kSide, kSide}, out, 1500, 1300, 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Source().size()));
}

}  // namespace

BENCHMARK(BM_ScaleImageSmoothHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAverage2x2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleImageSmoothUneven)->Unit(benchmark::kMillisecond);

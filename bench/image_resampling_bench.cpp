// The smooth filter halving a 2048 x 2048 image (box shrinks of rows, then
// columns) against a plain loop averaging each 2 x 2 block: the ratio should
// stay at most 2. A shrink to an uneven size shows the general path.
#include <benchmark/benchmark.h>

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
            for (size_t x = 0; x < side * 4; ++x) {
                const size_t at = (x / 4) * 8 + x % 4;
                to[x] = static_cast<uint8_t>((top[at] + top[at + 4] + bottom[at] + bottom[at + 4]) / 4);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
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

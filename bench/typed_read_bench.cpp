// Typed reads of 1e6 mixed values from a memory stream against a plain memcpy
// of the same bytes: BM_TypedReads / BM_MemcpySameBytes is the ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"

namespace {

constexpr int kValues = 1000000;

// Cycles through the widths a media file mixes: 32-bit, 16-bit, float, 8-bit.
void Fill(CMemoryIOStream& memory)
{
    CDataOutputStream out(memory.GetOutputStream());
    for (int i = 0; i < kValues; i += 4)
        out.Write(int32_t{i})
            .Write(static_cast<uint16_t>(i))
            .Write(static_cast<float>(i))
            .Write(static_cast<uint8_t>(i));
}

void BM_TypedReads(benchmark::State& state)
{
    CMemoryIOStream memory;
    Fill(memory);
    CInputStream& source = *memory.GetInputStream();
    CDataInputStream in(&source);
    for (auto _ : state) {
        source.Seek(kSeekBegin, 0);
        int32_t i32 = 0;
        uint16_t u16 = 0;
        float f = 0;
        uint8_t u8 = 0;
        for (int i = 0; i < kValues; i += 4) {
            in.Read(i32).Read(u16).Read(f).Read(u8);
            benchmark::DoNotOptimize(i32);
            benchmark::DoNotOptimize(u16);
            benchmark::DoNotOptimize(f);
            benchmark::DoNotOptimize(u8);
        }
    }
    state.SetBytesProcessed(state.iterations() * memory.GetSize());
}

void BM_MemcpySameBytes(benchmark::State& state)
{
    CMemoryIOStream memory;
    Fill(memory);
    std::vector<uint8_t> copy(static_cast<size_t>(memory.GetSize()));
    for (auto _ : state) {
        std::memcpy(copy.data(), memory.GetData(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * memory.GetSize());
}

}  // namespace

BENCHMARK(BM_TypedReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

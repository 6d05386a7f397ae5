// ZCompress / ZUncompress against zlib's compress2 / uncompress called
// directly on the same block: each pair's ratio should be close to 1.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "foundation/bytes/ZCompress.h"

namespace {

// Repeats a text line until the block reaches 1,000,000 bytes, so it can run over by part of a
// line. For i = 2 the node number is 15838 % 10007 = 5831. These numbers repeat after 10007 lines,
// but the trailing i keeps every line different. Nothing is random, so each run compresses the
// same bytes.
std::vector<uint8_t> Block()
{
    std::string text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "node " + std::to_string(i * 7919 % 10007) + " position 1.25 0.5 " + std::to_string(i) + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::vector<uint8_t>& Data()
{
    static const std::vector<uint8_t> data = Block();
    return data;
}

// Compressed once, on the first call, and then shared, so both decompression benchmarks read
// identical input.
const std::vector<uint8_t>& Packed()
{
    static const std::vector<uint8_t> packed = [] {
        std::vector<uint8_t> out(ZCompressBound(static_cast<uint32_t>(Data().size())));
        uint32_t length = static_cast<uint32_t>(out.size());
        ZCompress(static_cast<uint32_t>(Data().size()), Data().data(), length, out.data());
        // The call has replaced the capacity in length with the compressed size; this cuts off the
        // unused tail of the bound.
        out.resize(length);
        return out;
    }();
    return packed;
}

void BM_ZCompress(benchmark::State& state)
{
    std::vector<uint8_t> out(ZCompressBound(static_cast<uint32_t>(Data().size())));
    for (auto _ : state) {
        // Reset on each pass, because the call overwrites it with the compressed size and the next
        // pass would otherwise be offered too little room.
        uint32_t length = static_cast<uint32_t>(out.size());
        benchmark::DoNotOptimize(ZCompress(static_cast<uint32_t>(Data().size()), Data().data(), length, out.data()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

void BM_Compress2(benchmark::State& state)
{
    std::vector<uint8_t> out(ZCompressBound(static_cast<uint32_t>(Data().size())));
    for (auto _ : state) {
        uLongf length = out.size();
        // Level 9 is zlib's strongest and slowest; the ratio compares like with like only while
        // ZCompress uses the same level.
        benchmark::DoNotOptimize(compress2(out.data(), &length, Data().data(), Data().size(), 9));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

void BM_ZUncompress(benchmark::State& state)
{
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        uint32_t length = static_cast<uint32_t>(out.size());
        benchmark::DoNotOptimize(ZUncompress(static_cast<uint32_t>(Packed().size()), Packed().data(), length,
                                             out.data(), static_cast<uint32_t>(out.size())));
    }
    // Counts unpacked bytes, not packed ones, so the rates compare directly with the compression
    // pair.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

void BM_Uncompress(benchmark::State& state)
{
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        uLongf length = out.size();
        // Unpacks what ZCompress wrote, which therefore has to stay in zlib format.
        benchmark::DoNotOptimize(uncompress(out.data(), &length, Packed().data(), Packed().size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

}  // namespace

BENCHMARK(BM_ZCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

// MD5 over 64 MiB: our digest against OpenSSL's. BM_MD5_RatioToOpenSSL runs
// both on the same data in every iteration and reports ours / OpenSSL's time
// as the counter "ratio" (1.0 = as fast; above 1 = slower).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "foundation/values/MD5.h"

namespace {

// Hashes one shared pseudo-random buffer with both MD5 implementations, each wrapped to return the
// same digest type. Two benchmarks time them separately; the third times them back to back and
// also checks that the digests agree. The size, 67,108,864 bytes, must stay within 32 bits because
// Ours casts it to uint32_t.
constexpr size_t kSize = 64u << 20;

const std::vector<uint8_t>& Data()
{
    // Filled once, on the first call; the benchmarks call Data() before their loops, so the fill
    // is not timed.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kSize);
        uint32_t x = 0x12345678;
        for (auto& b : bytes) {
            x = x * 1664525u + 1013904223u;
            // Takes the top byte, since the low bits of a generator modulo 2^32 repeat after short
            // periods. The first byte is 0x75.
            b = static_cast<uint8_t>(x >> 24);
        }
        return bytes;
    }();
    return data;
}

MD5::Digest Ours(const std::vector<uint8_t>& data)
{
    MD5 md5;
    md5.update(data.data(), static_cast<uint32_t>(data.size()));
    md5.finalize();
    return md5.raw_digest();
}

MD5::Digest OpenSSL(const std::vector<uint8_t>& data)
{
    MD5::Digest digest{};
    unsigned int length = 0;
    // One call does the whole digest; MD5 writes 16 bytes, which Digest must have room for.
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

void BM_MD5_Ours(benchmark::State& state)
{
    const auto& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_MD5_OpenSSL(benchmark::State& state)
{
    const auto& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenSSL(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_MD5_RatioToOpenSSL(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto& data = Data();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        MD5::Digest a = Ours(data);
        auto t1 = Clock::now();
        MD5::Digest b = OpenSSL(data);
        auto t2 = Clock::now();
        // Compared after t2, so the check is in neither measured interval.
        if (a != b)
            state.SkipWithError("digests differ");
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        // Only our digest's time becomes the iteration time; OpenSSL's enters through the counter
        // alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Totals are divided, not averaged per iteration: 0.3 s against 0.15 s gives 2. With no time
    // measured for OpenSSL it reports 0 instead of dividing by zero.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK(BM_MD5_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5_RatioToOpenSSL)->UseManualTime()->Unit(benchmark::kMillisecond);

// CString against std::u16string doing the same work. Compare each pair's
// times: BM_CString_X / BM_StdString_X is the ratio.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/text/CString.h"

namespace {

// At 43 characters this is too long for the small buffer inside a std::u16string in the common
// standard libraries, so copies of it need heap storage.
const char16_t* kText = u"The quick brown fox jumps over the lazy dog";

void BM_CString_Copy(benchmark::State& state)
{
    CString source(kText);
    for (auto _ : state) {
        CString copy(source);  // shares the block: no allocation
        // Using the pointer keeps the compiler from dropping a copy that nothing else reads.
        benchmark::DoNotOptimize(copy.GetText());
    }
}
void BM_StdString_Copy(benchmark::State& state)
{
    std::u16string source(kText);
    for (auto _ : state) {
        std::u16string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_CString_Append(benchmark::State& state)
{
    for (auto _ : state) {
        // A new string each pass, so growth from empty to 500 characters (100 times 5) is timed,
        // with no space reserved up front.
        CString s;
        for (int i = 0; i < 100; ++i)
            s.Append(u"word ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
}
void BM_StdString_Append(benchmark::State& state)
{
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < 100; ++i)
            s.append(u"word ", 5);
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_CString_Find(benchmark::State& state)
{
    CString haystack(kText);
    CString needle(u"lazy");
    // The match starts at index 35 of 43, so a search from the front passes over most of the text
    // first.
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.Find(needle));
}
void BM_StdString_Find(benchmark::State& state)
{
    std::u16string haystack(kText);
    std::u16string needle(u"lazy");
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack.find(needle));
}

void BM_CString_Format(benchmark::State& state)
{
    CString name(u"camera");
    for (auto _ : state) {
        CString s;
        // The L suffix makes 42 a long, as %ld requires.
        s.Format(u"%s %ld %.6f", name, 42L, 1.5);
        benchmark::DoNotOptimize(s.GetText());
    }
}
void BM_StdString_Format(benchmark::State& state)
{
    // The same result built by hand from standard pieces.
    std::u16string name(u"camera");
    for (auto _ : state) {
        std::u16string s = name;
        s += u' ';
        // Digits are ASCII, so widening each char gives the right UTF-16 unit.
        for (char c : std::to_string(42))
            s += static_cast<char16_t>(c);
        s += u' ';
        char buf[32];
        // n leaves out the terminator: "1.500000" gives 8, well within the 32 bytes.
        int n = std::snprintf(buf, sizeof buf, "%.6f", 1.5);
        for (int i = 0; i < n; ++i)
            s += static_cast<char16_t>(buf[i]);
        benchmark::DoNotOptimize(s.data());
    }
}

}  // namespace

// Benchmarks run in the order registered, which keeps each pair side by side in the report.
BENCHMARK(BM_CString_Copy);
BENCHMARK(BM_StdString_Copy);
BENCHMARK(BM_CString_Append);
BENCHMARK(BM_StdString_Append);
BENCHMARK(BM_CString_Find);
BENCHMARK(BM_StdString_Find);
BENCHMARK(BM_CString_Format);
BENCHMARK(BM_StdString_Format);

// A native getter called from a script loop, against a plain C++ loop calling
// the same getter through a function pointer: items_per_second of
// BM_ScriptLoopCallsNativeGetter divided by that of BM_PlainLoopCallsGetter is
// the ratio. Goal: at least 40 million script calls per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "script/engine/ScriptEngine.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr int32_t kCallsPerRun = 1000000;

// What the getter reads: a value a native object would hold.
struct ValueSource {
    int32_t value = 3;
};
ValueSource g_Source;

__attribute__((noinline)) int32_t GetValue(const ValueSource& source)
{
    return source.value;
}

bool ValueGetter(CScriptCallArgs& args)
{
    CScriptTypeConverter::IntToJsval(GetValue(g_Source), args.Result());
    return true;
}

void BM_PlainLoopCallsGetter(benchmark::State& state)
{
    int32_t (*volatile getter)(const ValueSource&) = &GetValue;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t i = 0; i < kCallsPerRun; ++i)
            sum += getter(g_Source);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_PlainLoopCallsGetter);

void BM_ScriptLoopCallsNativeGetter(benchmark::State& state)
{
    CScriptEngine engine;
    engine.Initialize(0x3FFFFFFF, 8192);
    engine.DefineGlobalAccessor(CString(u"value"), &ValueGetter);
    const CString call = CString::Formatted(u"run(%d)", kCallsPerRun);
    CString result;
    bool error = false;
    engine.EvaluateInGlobal(CString(u"bench"),
                            CString(u"function run(n) { var s = 0; for (var i = 0; i < n; ++i) "
                                    u"s += value; return s; } run(1000)"),
                            &error, &result);
    for (auto _ : state) {
        engine.EvaluateInGlobal(CString(u"bench"), call, &error, &result);
        if (error || result.ToU16String() != u"3000000")
            state.SkipWithError("the script loop did not run");
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    engine.Shutdown();
}
BENCHMARK(BM_ScriptLoopCallsNativeGetter)->Unit(benchmark::kMillisecond);

}  // namespace

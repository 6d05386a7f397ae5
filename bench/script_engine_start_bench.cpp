// Starting the script engine in a new process, as a program start does
// before its presentation's first frame: the engine's context on a thread
// of its own with the engine's built-in library, a global object and one
// short script using standard classes. Each start is a child process of its
// own (forked before this process ever starts the engine), timed by itself.
//
// Arg 0: the built-in library compiled from source (no cache folder). Arg 1:
// read from the cache file an earlier start wrote, as every start of the
// program after its first. The baseline: a child that starts and joins an
// empty thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "MeasureInChild.h"
#include "foundation/text/CString.h"
#include "script/engine/ScriptEngine.h"
#include "script/engine/SelfHostedCodeCache.h"

namespace {

// The child's own wall time for the work in seconds, or a negative value
// when it failed.
template <class Work>
double InChild(Work work)
{
    return MeasureInChild([&work] {
        const auto start = std::chrono::steady_clock::now();
        const bool ran = work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ran ? seconds : -1.0;
    });
}

bool StartEngine(const std::string& cacheFolder)
{
    SetSelfHostedCodeCacheFolder(cacheFolder, cacheFolder.empty() ? std::string() : cacheFolder + "/key");
    bool ran = false;
    std::thread([&ran] {
        CScriptEngine engine;
        if (engine.Initialize(16 << 20, 8192))
            ran = engine.ExecuteScript(CString(u"start"), CString(u"Math.sin(1) + [1, 2].length;"), nullptr, 1);
        engine.Shutdown();
    }).join();
    return ran;
}

void BM_ScriptEngineStartInNewProcess(benchmark::State& state)
{
    char name[] = "/tmp/zm-engine-XXXXXX";
    const std::string folder = state.range(0) == 1 && mkdtemp(name) != nullptr ? name : "";
    if (!folder.empty())
        InChild([&folder] { return StartEngine(folder); });  // writes the cache file
    for (auto _ : state) {
        const double seconds = InChild([&folder] { return StartEngine(folder); });
        if (seconds < 0) {
            state.SkipWithError("the engine did not start");
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (!folder.empty())
        std::system(("rm -rf " + folder).c_str());
    state.SetLabel(folder.empty() ? "compiled" : "from the cache file");
}

void BM_EmptyThreadInNewProcess(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(InChild([] {
            std::thread([] {}).join();
            return true;
        }));
}

}  // namespace

BENCHMARK(BM_ScriptEngineStartInNewProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EmptyThreadInNewProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

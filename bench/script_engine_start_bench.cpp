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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/text/CString.h"
#include "script/engine/ScriptEngine.h"
#include "script/engine/SelfHostedCodeCache.h"

namespace {

// Runs the work in a child and returns the child's own wall time for it in
// seconds, or a negative value when it failed.
template <class Work>
double InChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool ran = work();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ran)
            seconds = -1;
        const bool written = write(fds[1], &seconds, sizeof(seconds)) == sizeof(seconds);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double seconds = -1;
    if (pid < 0 || read(fds[0], &seconds, sizeof(seconds)) != sizeof(seconds))
        seconds = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return seconds;
}

bool StartEngine(const std::string& cacheFolder)
{
    SetSelfHostedCodeCacheFolder(cacheFolder);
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

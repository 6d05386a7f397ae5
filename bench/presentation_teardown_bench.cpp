// Closing a presentation whose script made many components: a chain of groups,
// each under the one before, and groups side by side under one parent.
//
// A headless player opens a writer-made presentation with one behaviour; the
// host's script then makes the tree (timed: "make_s"), and the player is
// destroyed, which ends the presentation, its scripting and every component
// (timed: "close_s"). "close_x_make" is the close's ratio to making the same
// tree, which stays flat as the count grows when the close is linear;
// "close_us_per_group" the close's time per group.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "dom/components/ComponentClasses.h"
#include "foundation/threads/TimeSource.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerHost.h"
#include "presentations/ScriptFixtures.h"
#include "render/RecordingRenderContext.h"
#include "script/dom/DOMManager.h"

namespace {

// Hears the load's end.
class CLoadHost : public IPlayerHost {
public:
    void OnLoadStatus(int32_t kind, const CString&, int32_t) override
    {
        if (kind != kLoadComplete && kind != kLoadFailed)
            return;
        std::lock_guard lock(m_Mutex);
        m_Loaded = kind == kLoadComplete;
        m_LoadEnded = true;
        m_Changed.notify_all();
    }
    bool WaitForLoad()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_LoadEnded; });
        return m_Loaded;
    }

private:
    static constexpr int32_t kLoadComplete = 3;
    static constexpr int32_t kLoadFailed = 4;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Loaded = false;
    bool m_LoadEnded = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The script that makes the tree under a new layer and answers the count made.
std::u16string MakingScript(bool chain, int64_t count)
{
    const std::u16string n = CString::FromAnsi(std::to_string(count).c_str()).GetText();
    if (chain)
        return u"var top = new Layer('Top', scene), g = top, made = 0;"
               u" for (var i = 0; i < " +
               n + u"; ++i) { g = new Group('g', g); ++made; } made";
    return u"var top = new Layer('Top', scene), made = 0;"
           u" for (var i = 0; i < " +
           n + u"; ++i) { new Group('g', top); ++made; } made";
}

void RunClose(benchmark::State& state, bool chain)
{
    InstallComponentScriptClasses();
    CDOMManager::InstallAsScriptManager();
    const int64_t count = state.range(0);
    const CString script(MakingScript(chain, count).c_str());
    for (auto _ : state) {
        CManualTimeSource time;
        CLoadHost host;
        CPlayerServiceBundle services;
        services.timeSource = &time;
        services.host = &host;
        services.renderContextFactory = MakeDrawRecordingContext;
        auto player = std::make_unique<CPlayer>(services);
        player->OnCreate(0, nullptr, nullptr);
        player->GetController()->SetFrameRate(0);
        CPixelRect view{0, 0, 320, 240};
        player->AttachWindow(1, &view);
        auto stream =
            std::make_unique<playtest::COwnedInput>(tracetest::ScriptedPresentation({u"function onUpdate() {}"}));
        if (player->OpenStream(stream.get(), CString(u"file:///teardown.zm"), 0) != 0)
            static_cast<void>(stream.release());  // the load owns it now
        if (!host.WaitForLoad()) {
            state.SkipWithError("the presentation did not load");
            return;
        }
        player->Step();
        const auto making = std::chrono::steady_clock::now();
        int32_t length = 0;
        const bool made = player->EvaluateScript(script, &length);
        const double makeSeconds = SecondsSince(making);
        if (!made || player->GetScriptResult().ToUtf8() != std::to_string(count)) {
            state.SkipWithError(("the script did not make the tree: " + player->GetScriptResult().ToUtf8()).c_str());
            return;
        }
        const auto closing = std::chrono::steady_clock::now();
        player.reset();
        const double closeSeconds = SecondsSince(closing);
        state.SetIterationTime(closeSeconds);
        state.counters["make_s"] = makeSeconds;
        state.counters["close_s"] = closeSeconds;
        state.counters["close_x_make"] = closeSeconds / makeSeconds;
        state.counters["close_us_per_group"] = closeSeconds * 1e6 / static_cast<double>(count);
    }
}

void BM_CloseChainOfGroups(benchmark::State& state)
{
    RunClose(state, true);
}
BENCHMARK(BM_CloseChainOfGroups)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CloseGroupsUnderOneParent(benchmark::State& state)
{
    RunClose(state, false);
}
BENCHMARK(BM_CloseGroupsUnderOneParent)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

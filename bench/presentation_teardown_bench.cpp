// Closing a presentation whose script made many components: a chain of groups,
// each under the one before, and groups side by side under one parent.
//
// A headless player opens a writer-made presentation of a layer and one
// behaviour; the
// host's script then makes the tree, 10,000 groups a call (timed: "make_s",
// the baseline), and the player is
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
#include "presentations/BoxScriptFixtures.h"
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

// The tree is made in steps of this many groups, as a presentation would
// over several frames: the engine then collects between them.
constexpr int64_t kGroupsPerStep = 10000;

// One step of the script that makes the tree under the layer; it answers
// the count made so far.
std::u16string MakingStep(bool chain, bool first)
{
    const std::u16string start = first ? u"var top = scene.layers[0], g = top, made = 0; " : u"";
    const std::u16string under = chain ? u"g" : u"top";
    return start + u"for (var i = 0; i < " + CString::FromAnsi(std::to_string(kGroupsPerStep).c_str()).GetText() +
           u"; ++i) { g = new Group('g', " + under + u"); ++made; } made";
}

void RunClose(benchmark::State& state, bool chain)
{
    InstallComponentScriptClasses();
    CDOMManager::InstallAsScriptManager();
    const int64_t count = state.range(0);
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
            std::make_unique<playtest::COwnedInput>(boxscripts::ScriptedBoxPresentation(u"function onUpdate() {}"));
        if (player->OpenStream(stream.get(), CString(u"file:///teardown.zm"), 0) != 0)
            static_cast<void>(stream.release());  // the load owns it now
        if (!host.WaitForLoad()) {
            state.SkipWithError("the presentation did not load");
            return;
        }
        player->Step();
        double makeSeconds = 0;
        for (int64_t made = 0; made < count; made += kGroupsPerStep) {
            const CString step(MakingStep(chain, made == 0).c_str());
            const auto making = std::chrono::steady_clock::now();
            int32_t length = 0;
            const bool ran = player->EvaluateScript(step, &length);
            makeSeconds += SecondsSince(making);
            if (!ran || player->GetScriptResult().ToUtf8() != std::to_string(made + kGroupsPerStep)) {
                state.SkipWithError(
                    ("the script did not make the tree: " + player->GetScriptResult().ToUtf8()).c_str());
                return;
            }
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
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CloseGroupsUnderOneParent(benchmark::State& state)
{
    RunClose(state, false);
}
BENCHMARK(BM_CloseGroupsUnderOneParent)
    ->Arg(20000)
    ->Arg(30000)
    ->Arg(60000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

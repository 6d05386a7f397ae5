// A presentation left playing: what it holds per frame, and what its frames
// cost, with the player's collection thresholds against the engine's own (the
// scheduling before them, "today").
//
// A headless player plays a writer-made presentation whose one behaviour runs
// a script each frame, unpaced, on a manual clock (33 ms a frame), for 1,000
// frames to settle and then for the measured frames. Every 250 frames the
// test's thread samples what the process holds: the heap in use (every
// arena's, with the blocks mapped apart) plus the script engine's own heap.
//
// BM_LightScriptFrames: the light script of a kiosk show (it counts frames in
// "onUpdate" and writes a line a second), 30,000 frames (about 17 minutes at
// 30 frames a second). Counters, for the player's thresholds and, with the
// prefix "today_", for the engine's own:
// - "held_bytes_per_frame": what the held memory's low point grew by, from the
//   first 8,000 measured frames to the last 8,000 (each window longer than
//   the time between two collections), per frame between them; the goal is 0
//   within noise. Today's is every frame's garbage, collected too seldom to
//   show in these frames.
// - "held_range_mb": the most held less the least, over the measured frames:
//   the sawtooth's height, or today's growth.
// - "rss_growth_mb": resident memory at the end less at the settled start.
// - "cpu_us_per_frame": the control thread's processor time per frame (frame,
//   collections and the step messages), the best of three runs taken in turn
//   with today's; "cost_x_today" is its ratio to today's, the per-frame cost
//   of the collection schedule.
// - "collections", "longest_collection_ms", "collection_us_per_frame": the
//   engine's collections during the measured frames.
// BM_HeavyScriptFrames: a script that makes 2,000 small objects with natives
// (vectors) each frame, 60,000 a second at 30, for 3,000 frames: the same
// counters; its held memory is a sawtooth whose height the thresholds bound.
//
// Today's run counts the natives' own sizes against their objects as the
// player's does (the engine's thresholds are all that differ): with them, its
// first collection of the light script's garbage would still come only after
// some 100,000 frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "dom/components/ComponentClasses.h"
#include "foundation/threads/TimeSource.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerHost.h"
#include "playback/presentation/Presentation.h"
#include "presentations/ScriptFixtures.h"
#include "render/RecordingRenderContext.h"
#include "script/dom/DOMManager.h"
#include "script/engine/ScriptCollection.h"
#include "script/engine/ScriptEngine.h"

namespace {

constexpr const char16_t* kLightScript =
    u"var n = 0; function onUpdate() { n++; if (n % 30 == 0) output(\"tick \" + n); }";
constexpr const char16_t* kHeavyScript =
    u"var kept; function onUpdate() {\n"
    u"  var made = [];\n"
    u"  for (var i = 0; i < 2000; i++) made.push(new Vector(i, 1, 2));\n"
    u"  kept = made;\n"
    u"}";

constexpr int32_t kSettleFrames = 1000;
constexpr int32_t kSampleEvery = 250;
constexpr int32_t kFrameStepMs = 33;
constexpr int32_t kRounds = 3;

// Hears the load's end, the frames and the script's failures.
class CFrameHost : public IPlayerHost {
public:
    void Notify(int32_t code, int32_t) override
    {
        if (code != kNotifyFrame)
            return;
        std::lock_guard lock(m_Mutex);
        ++m_Frames;
        m_Changed.notify_all();
    }
    void OnLoadStatus(int32_t kind, const CString&, int32_t) override
    {
        if (kind != kLoadComplete && kind != kLoadFailed)
            return;
        std::lock_guard lock(m_Mutex);
        m_Loaded = kind == kLoadComplete;
        m_LoadEnded = true;
        m_Changed.notify_all();
    }
    void ReportScriptError(const CScriptErrorReport&) override { m_ScriptFailed = true; }

    bool WaitForLoad()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_LoadEnded; });
        return m_Loaded;
    }
    // False when the frame did not come within the wait.
    bool WaitForFrames(int64_t count)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(120), [&] { return m_Frames >= count; });
    }
    int64_t Frames()
    {
        std::lock_guard lock(m_Mutex);
        return m_Frames;
    }
    bool ScriptFailed() const { return m_ScriptFailed; }

private:
    static constexpr int32_t kLoadComplete = 3;
    static constexpr int32_t kLoadFailed = 4;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int64_t m_Frames = 0;
    bool m_Loaded = false;
    bool m_LoadEnded = false;
    std::atomic<bool> m_ScriptFailed{false};
};

class CBenchPlayer : public CPlayer {
public:
    using CPlayer::CPlayer;
    using CPlayer::RunOnControlThread;
};

double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

struct CFramesRun {
    bool completed = false;
    double heldBytesPerFrame = 0;
    double heldRange = 0;
    double residentGrowth = 0;
    double cpuMicrosecondsPerFrame = 0;
    CScriptCollectionStats collections;
};

struct CSample {
    int64_t frame = 0;
    double held = 0;
};

double LowestHeld(const std::vector<CSample>& samples, int64_t from, int64_t to)
{
    double lowest = -1;
    for (const CSample& sample : samples)
        if (sample.frame >= from && sample.frame <= to && (lowest < 0 || sample.held < lowest))
            lowest = sample.held;
    return lowest;
}

// Plays the script's presentation for the settling and the measured frames
// with the engine's collections scheduled by the thresholds given.
CFramesRun PlayFrames(const char16_t* script, int32_t frames, int32_t window,
                      const CScriptCollectionThresholds& thresholds)
{
    CFramesRun run;
    const CScriptCollectionThresholds saved = GetScriptCollectionThresholds();
    SetScriptCollectionThresholds(thresholds);
    CManualTimeSource time;
    CFrameHost host;
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.renderContextFactory = MakeDrawRecordingContext;
    {
        CBenchPlayer player(services);
        player.OnCreate(0, nullptr, nullptr);
        player.GetController()->SetFrameRate(0);
        CPixelRect view{0, 0, 320, 240};
        player.AttachWindow(1, &view);
        auto stream = std::make_unique<playtest::COwnedInput>(tracetest::ScriptedPresentation({script}));
        if (player.OpenStream(stream.get(), CString(u"file:///frames.zm"), 0) != 0)
            static_cast<void>(stream.release());  // the load owns it now
        if (!host.WaitForLoad()) {
            SetScriptCollectionThresholds(saved);
            return run;
        }
        int32_t step = kFrameStepMs;
        player.DoOption(CPlayer::kOptionFixedTimeStep, &step);

        // On the control thread: the engine's heap, its collections and the thread's processor time.
        const auto engineSide = [&](uint32_t* heapBytes, CScriptCollectionStats* stats, double* cpu) {
            player.RunOnControlThread([&] {
                CPresentation* presentation = player.GetCurrentPresentation();
                CScriptEngine* engine = presentation ? presentation->GetDOMManager().GetEngine() : nullptr;
                *heapBytes = engine && engine->GetGlobalContext() ? engine->GetGlobalContext()->GetHeapBytes() : 0;
                *stats = GetScriptCollectionStats();
                *cpu = ThreadCpuMicroseconds();
            });
        };
        std::vector<CSample> samples;
        double startResident = 0, startCpu = 0, endCpu = 0;
        CScriptCollectionStats startStats, endStats;
        int64_t done = host.Frames();
        const int32_t total = kSettleFrames + frames;
        for (int32_t frame = 0; frame <= total; ++frame) {
            if (frame >= kSettleFrames && (frame - kSettleFrames) % kSampleEvery == 0) {
                uint32_t engineHeap = 0;
                CScriptCollectionStats stats;
                double cpu = 0;
                engineSide(&engineHeap, &stats, &cpu);
                samples.push_back({frame - kSettleFrames, HeapBytesInUse() + engineHeap});
                if (frame == kSettleFrames) {
                    startResident = ResidentBytes();
                    startCpu = cpu;
                    startStats = stats;
                }
                endCpu = cpu;
                endStats = stats;
            }
            if (frame == total)
                break;
            player.Step();
            if (!host.WaitForFrames(++done)) {
                SetScriptCollectionThresholds(saved);
                return run;
            }
        }
        const double first = LowestHeld(samples, 0, window);
        const double last = LowestHeld(samples, frames - window, frames);
        run.heldBytesPerFrame = (last - first) / static_cast<double>(frames - window);
        const double lowest = LowestHeld(samples, 0, frames);
        for (const CSample& sample : samples)
            run.heldRange = std::max(run.heldRange, sample.held - lowest);
        run.residentGrowth = ResidentBytes() - startResident;
        run.cpuMicrosecondsPerFrame = (endCpu - startCpu) / static_cast<double>(frames);
        run.collections.count = endStats.count - startStats.count;
        run.collections.totalMs = endStats.totalMs - startStats.totalMs;
        run.collections.longestMs = endStats.longestMs;
        run.completed = !host.ScriptFailed();
    }
    SetScriptCollectionThresholds(saved);
    return run;
}

void Report(benchmark::State& state, const std::string& prefix, const CFramesRun& run, int32_t frames)
{
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters[prefix + "held_bytes_per_frame"] = run.heldBytesPerFrame;
    state.counters[prefix + "held_range_mb"] = run.heldRange / kMB;
    state.counters[prefix + "rss_growth_mb"] = run.residentGrowth / kMB;
    state.counters[prefix + "cpu_us_per_frame"] = run.cpuMicrosecondsPerFrame;
    state.counters[prefix + "collections"] = run.collections.count;
    state.counters[prefix + "longest_collection_ms"] = run.collections.longestMs;
    state.counters[prefix + "collection_us_per_frame"] = run.collections.totalMs * 1000.0 / frames;
}

void RunBoth(benchmark::State& state, const char16_t* script, int32_t frames, int32_t window)
{
    InstallComponentScriptClasses();
    CDOMManager::InstallAsScriptManager();
    for (auto _ : state) {
        // In turn, three times, so that both see the same minutes of a busy
        // machine; each one's processor time is its best run's.
        CFramesRun today, tuned;
        double todayCpu = 0, tunedCpu = 0;
        for (int32_t round = 0; round < kRounds; ++round) {
            today = PlayFrames(script, frames, window, CScriptCollectionThresholds{0, 0});
            tuned = PlayFrames(script, frames, window, CScriptCollectionThresholds());
            if (!today.completed || !tuned.completed) {
                state.SkipWithError("the presentation did not load or play, or its script failed");
                return;
            }
            todayCpu = round == 0 ? today.cpuMicrosecondsPerFrame : std::min(todayCpu, today.cpuMicrosecondsPerFrame);
            tunedCpu = round == 0 ? tuned.cpuMicrosecondsPerFrame : std::min(tunedCpu, tuned.cpuMicrosecondsPerFrame);
        }
        today.cpuMicrosecondsPerFrame = todayCpu;
        tuned.cpuMicrosecondsPerFrame = tunedCpu;
        Report(state, "today_", today, frames);
        Report(state, "", tuned, frames);
        state.counters["cost_x_today"] = tunedCpu / todayCpu;
    }
}

void BM_LightScriptFrames(benchmark::State& state)
{
    RunBoth(state, kLightScript, 30000, 8000);
}
BENCHMARK(BM_LightScriptFrames)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeavyScriptFrames(benchmark::State& state)
{
    RunBoth(state, kHeavyScript, 3000, 1000);
}
BENCHMARK(BM_HeavyScriptFrames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

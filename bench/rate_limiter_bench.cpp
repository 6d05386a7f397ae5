// The rate limiter: a headless player plays a writer-made presentation for
// 100 frames with the limiter on (30 frames a second) and, as the baseline,
// with it off (up to 10,000). Both are timed by the wall clock from the
// player's per-frame notification after the load.
//
// Counters: "fps" (frames a second over the 100 frames) and, for the limited
// run, "fps_x_target" (fps / 30). The controller sleeps whole milliseconds
// (33 a frame less the frame's own time, truncated), so a held rate reads
// between 29 and 31: the goal is within 5% of 30, and a run outside it fails.
// The unlimited run's fps shows that the limiter, not the frame's work, sets
// the limited one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "BuiltInScene.h"
#include "platform/services/DesktopPlayerServices.h"
#include "playback/player/Player.h"
#include "shell/view/PlayerContainer.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kFrames = 100;

// Counts frames and stamps the one a run waits for.
class CFrameCounter : public IPlayerObserver {
public:
    void Notify(int32_t code, int32_t) override
    {
        if (code != kNotifyFrame)
            return;
        std::lock_guard hold(m_Lock);
        ++m_Frames;
        m_Changed.notify_all();
    }
    // Waits for the count to reach the target; the time it did.
    Clock::time_point WaitFor(int64_t target)
    {
        std::unique_lock hold(m_Lock);
        m_Changed.wait(hold, [&] { return m_Frames >= target; });
        return Clock::now();
    }
    int64_t Frames()
    {
        std::lock_guard hold(m_Lock);
        return m_Frames;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int64_t m_Frames = 0;
};

std::string SavedPresentation()
{
    static const std::string path = [] {
        std::string name = "/tmp/zm-rate-limiter-" + std::to_string(getpid()) + ".zm";
        SaveMediaFile(*BuildBuiltInScene("rate", 0x00C08000u), CString::FromAnsi(name.c_str()), EMediaFileIds::kGuids);
        return name;
    }();
    return path;
}

void RunFrames(benchmark::State& state, bool limited)
{
    const std::string path = SavedPresentation();
    double fps = 0;
    for (auto _ : state) {
        CFrameCounter counter;
        CPlayerContainer container(CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless));
        container.SetObserver(&counter);
        container.Init(0, 320, 240);
        if (!container.OpenFile(CString::FromAnsi(path.c_str()), 1)) {
            state.SkipWithError("the presentation did not open");
            return;
        }
        int32_t pacing = limited ? 1 : 0;
        container.PlayerOption(CPlayer::kOptionPacing, &pacing);
        // A few frames to settle after the open, then the measured hundred.
        const int64_t first = counter.Frames() + 5;
        const Clock::time_point start = counter.WaitFor(first);
        const Clock::time_point end = counter.WaitFor(first + kFrames);
        fps = kFrames / std::chrono::duration<double>(end - start).count();
        container.Close();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["fps"] = fps;
    if (limited) {
        state.counters["fps_x_target"] = fps / CPlayer::kPacedFrameRate;
        if (std::abs(fps / CPlayer::kPacedFrameRate - 1.0) > 0.05)
            state.SkipWithError("the limited rate is more than 5% away from 30 frames a second");
    }
}

void BM_RateLimitedFrames(benchmark::State& state)
{
    RunFrames(state, true);
}

void BM_UnlimitedFrames(benchmark::State& state)
{
    RunFrames(state, false);
}

BENCHMARK(BM_RateLimitedFrames)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnlimitedFrames)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

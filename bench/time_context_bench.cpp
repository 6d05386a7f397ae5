// Slide clocks.
//
// Running: a slide clock driving 1,000 slide states, with 100 labels, is
// advanced through 60 s of presentation time in 33 ms frames by the
// presentation's time manager (BM_SlideClockFrames), against one time line
// per state in a plain array (BM_PlainTimeLineEvaluate): at the same frames,
// each line is evaluated and its state's range tested, so that every start
// and stop is seen. The states' assets are not wanted, so a start or a stop
// costs the clock's side only. Goal: a ratio of at most 4.
//
// Loading: adding 10,000 labels of one name against adding 1,000
// (BM_AddLabelsOfOneName/10000 against /1000); every label after the first
// needs a fresh unique name. The labels come at scattered times, as a file
// may list them. Goal: a ratio of at most 20 (linear is 10).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "components/animation/TimeManager.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/PlaybackDoubles.h"
#include "playback/timeline/TimeContext.h"
#include "playback/timeline/TimeLine.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "playback/vasset/VAssetTimeContext.h"

namespace {

constexpr int32_t kStates = 1000;
constexpr int32_t kLabels = 100;
constexpr int32_t kRunTime = 60000;  // ms
constexpr int32_t kFrame = 33;       // ms

// Holds one slide clock, active, for the owner asset.
class CBenchClockHolder : public CVAssetTimeContext {
public:
    using CVAssetTimeContext::CVAssetTimeContext;
    int32_t GetSlideCount() const override { return m_Clock ? 1 : 0; }
    int32_t GetActiveIndex() const override { return m_Clock ? 0 : -1; }
    TimeContext* GetSlide(int32_t index) const override { return index == 0 ? m_Clock.get() : nullptr; }

    std::unique_ptr<TimeContext> m_Clock;
};

// A presentation, the clock's owner asset and its holder.
struct ClockOwner {
    ClockOwner()
    {
        owner.SetId(CGUID(1, 2, 3, 4));
        holder.m_Clock = std::make_unique<TimeContext>(&holder);
        // An open range: the clock runs on through the whole minute.
        holder.m_Clock->GetSettings().SetMaxTime(0x7FFFFFFF);
    }
    ~ClockOwner() { holder.m_Clock.reset(); }  // out of the time manager first

    TimeContext& Clock() { return *holder.m_Clock; }
    CTimeManager& Manager() { return *presentation.GetTimeManager(); }

    CTestPresentation presentation;
    CTestVAsset owner{kTypeGroup, presentation.GetActivationHost(), u"owner"};
    CBenchClockHolder holder{&owner};
};

// 1,000 assets with one slide state each, ranges spread over the minute
// (some the whole slide), and 100 labels.
struct DrivenSlide : ClockOwner {
    DrivenSlide()
    {
        for (int32_t i = 0; i < kStates; ++i) {
            assets.push_back(std::make_unique<CTestVAsset>(kTypeGroup, presentation.GetActivationHost(), u"driven"));
            auto state = std::make_unique<CVAssetSlideState>(assets.back()->GetTreeNode(), 0, CMementoPtr());
            if (i % 10 != 0) {
                state->SetStart((i * 7919) % kRunTime);
                state->SetDuration(500 + (i * 104729) % 20000);
            }
            Clock().AddChild(state.get());
            states.push_back(std::move(state));
        }
        for (int32_t i = 0; i < kLabels; ++i)
            Clock().AddLabel(CString::Formatted(u"Label %ld", i), i * (kRunTime / kLabels) + 17);
    }
    ~DrivenSlide() { holder.m_Clock.reset(); }  // before the states

    std::vector<std::unique_ptr<CTestVAsset>> assets;
    std::vector<std::unique_ptr<CVAssetSlideState>> states;
};

void BM_PlainTimeLineEvaluate(benchmark::State& state)
{
    struct PlainState {
        BoundedTimeLine line;
        int32_t start = 0;
        int32_t end = 0x7FFFFFFF;
        bool running = false;
    };
    // The ranges of DrivenSlide's states.
    std::vector<PlainState> states(kStates);
    for (int32_t i = 0; i < kStates; ++i) {
        PlainState& plain = states[static_cast<size_t>(i)];
        plain.line.GetRange().max = 0x7FFFFFFF;
        if (i % 10 != 0) {
            plain.start = (i * 7919) % kRunTime;
            plain.end = plain.start + 500 + (i * 104729) % 20000;
        }
    }
    int64_t changes = 0;
    for (auto _ : state) {
        for (PlainState& plain : states) {
            plain.line.Seek(0, 0);
            plain.running = false;
        }
        for (int32_t now = 0; now <= kRunTime; now += kFrame) {
            for (PlainState& plain : states) {
                const int32_t time = plain.line.Evaluate(now);
                const bool running = time >= plain.start && time < plain.end;
                changes += running != plain.running;
                plain.running = running;
            }
        }
        benchmark::DoNotOptimize(changes);
    }
    state.SetItemsProcessed(state.iterations() * (kRunTime + 1));
}
BENCHMARK(BM_PlainTimeLineEvaluate)->Unit(benchmark::kMicrosecond);

void BM_SlideClockFrames(benchmark::State& state)
{
    DrivenSlide slide;
    for (auto _ : state) {
        slide.Manager().Update(0, false);
        slide.Clock().Activate(0);
        for (int32_t now = 0; now <= kRunTime; now += kFrame)
            slide.Manager().Update(now, false);
        benchmark::DoNotOptimize(slide.Clock().GetTime());
        slide.Clock().Deactivate();
    }
    state.SetItemsProcessed(state.iterations() * (kRunTime + 1));
}
BENCHMARK(BM_SlideClockFrames)->Unit(benchmark::kMicrosecond);

void BM_AddLabelsOfOneName(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    const CString name(u"Intro");
    for (auto _ : state) {
        state.PauseTiming();
        auto owner = std::make_unique<ClockOwner>();
        state.ResumeTiming();
        for (int32_t i = 0; i < count; ++i)
            owner->Clock().AddLabel(name, (i * 7919) % kRunTime);
        benchmark::DoNotOptimize(owner->Clock().GetLabelCount());
        state.PauseTiming();
        owner.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddLabelsOfOneName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

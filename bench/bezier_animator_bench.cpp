// Loading and playing 100,000 Bezier keys. Loading adds the keys in time
// order to an animator, against creating the same keys into a vector of
// owning pointers (BM_AnimatorAddKeys / BM_PlainKeyVector). Playing reads
// the animator at advancing times, one read in every segment, against
// evaluating the same segments over plain arrays with a forward-walking index
// (BM_AnimatorReadAdvancing / BM_PlainSegmentsAdvancing). Goal: each ratio at
// most 4.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "components/animation/BezierAnimator.h"

namespace {

constexpr int32_t kKeys = 100000;
constexpr int32_t kStep = 10;  // milliseconds between keys

CBezierKey* NewKey(int32_t index)
{
    auto* key = new CBezierKey();
    key->SetTime(index * kStep);
    key->SetValue(static_cast<float>(index % 97), false);
    key->SetEaseIn(index % 101);
    key->SetEaseOut(index % 89);
    return key;
}

void BM_PlainKeyVector(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<CBezierKey>> keys;
        for (int32_t i = 0; i < kKeys; ++i)
            keys.emplace_back(NewKey(i));
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PlainKeyVector)->Unit(benchmark::kMillisecond);

void BM_AnimatorAddKeys(benchmark::State& state)
{
    for (auto _ : state) {
        CBezierAnimator animator;
        for (int32_t i = 0; i < kKeys; ++i)
            animator.AddKey(AutoPtr<CBezierKey>(NewKey(i)));
        benchmark::DoNotOptimize(animator.GetKeyCount());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_AnimatorAddKeys)->Unit(benchmark::kMillisecond);

// One time in the middle of every segment, and past the last key.
std::vector<int32_t> ReadTimes()
{
    std::vector<int32_t> times;
    for (int32_t i = 0; i < kKeys; ++i)
        times.push_back(i * kStep + kStep / 2);
    return times;
}

std::unique_ptr<CBezierAnimator> MakeAnimator()
{
    auto animator = std::make_unique<CBezierAnimator>();
    for (int32_t i = 0; i < kKeys; ++i)
        animator->AddKey(AutoPtr<CBezierKey>(NewKey(i)));
    return animator;
}

void BM_PlainSegmentsAdvancing(benchmark::State& state)
{
    // The animator's own keys, control values included, copied into arrays.
    std::unique_ptr<CBezierAnimator> animator = MakeAnimator();
    std::vector<int32_t> keyTimes;
    std::vector<float> values, outControls, inControls;
    for (CBezierKeyIterator it = animator->Begin(); it != animator->End(); ++it) {
        keyTimes.push_back(it->GetTime());
        values.push_back(it->GetValue());
        outControls.push_back(it->GetOutControl());
        inControls.push_back(it->GetInControl());
    }
    const std::vector<int32_t> times = ReadTimes();
    const size_t last = keyTimes.size() - 1;
    for (auto _ : state) {
        float sum = 0.0f;
        size_t index = 0;
        for (int32_t t : times) {
            while (index < last && keyTimes[index + 1] < t)
                ++index;
            if (index == last) {
                sum += values[last];
                continue;
            }
            const double t0 = keyTimes[index], t1 = keyTimes[index + 1];
            const double u = 1.0 - (t1 - t) / (t1 - t0);
            const double d = 1.0 - u;
            sum += static_cast<float>(d * d * d * values[index] + 3.0 * u * d * d * outControls[index] +
                                      3.0 * u * u * d * inControls[index + 1] + u * u * u * values[index + 1]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PlainSegmentsAdvancing)->Unit(benchmark::kMillisecond);

void BM_AnimatorReadAdvancing(benchmark::State& state)
{
    std::unique_ptr<CBezierAnimator> animator = MakeAnimator();
    const std::vector<int32_t> times = ReadTimes();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t t : times) {
            float value = 0.0f;
            animator->GetValueAt(t, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_AnimatorReadAdvancing)->Unit(benchmark::kMillisecond);

}  // namespace

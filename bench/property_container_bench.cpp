// Property reads and writes of a component-sized container (24 floats and a
// vector) against a plain vector of (id, value) pairs, newest first as the
// container keeps them: a read scans it for the id (BM_ContainerGetFloat /
// BM_PlainScan); a write scans for the id, compares and stores the new value
// (BM_ContainerSetFloat / BM_PlainWriteFloat, BM_ContainerSetSharedVector /
// BM_PlainWriteVector). Each quotient is the ratio.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "foundation/math/Vector3.h"
#include "properties/containers/PropertyContainer.h"

namespace {

constexpr int32_t kProperties = 24;

CPropertyContainer MakeContainer()
{
    CPropertyContainer container;
    for (int32_t id = 1; id <= kProperties; ++id)
        container.SetFloat(id, static_cast<float>(id));
    container.SetVector3Property(kProperties + 1, CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    return container;
}

void BM_PlainScan(benchmark::State& state)
{
    std::vector<std::pair<int32_t, float>> pairs;
    for (int32_t id = kProperties; id >= 1; --id)
        pairs.emplace_back(id, static_cast<float>(id));
    int32_t wanted = 1;  // the oldest: found last
    for (auto _ : state) {
        benchmark::DoNotOptimize(wanted);
        float value = 0;
        for (const auto& pair : pairs) {
            if (pair.first == wanted) {
                value = pair.second;
                break;
            }
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PlainScan);

// The id is found where the container finds it; next makes the value to
// write from the last one, so that every write is a change.
template <class Value, class Next>
void PlainWrite(benchmark::State& state, int32_t wanted, Value value, Next next)
{
    std::vector<std::pair<int32_t, Value>> pairs;
    for (int32_t id = kProperties + 1; id >= 1; --id)
        pairs.emplace_back(id, value);
    for (auto _ : state) {
        benchmark::DoNotOptimize(wanted);
        value = next(value);
        bool changed = false;
        for (auto& pair : pairs) {
            if (pair.first == wanted) {
                changed = !(pair.second == value);
                pair.second = value;
                break;
            }
        }
        benchmark::DoNotOptimize(changed);
    }
    benchmark::DoNotOptimize(pairs.data());
}

// The oldest: found last.
void BM_PlainWriteFloat(benchmark::State& state)
{
    PlainWrite(state, 1, 0.0f, [](float value) { return value == 0 ? 1.0f : 0.0f; });
}
BENCHMARK(BM_PlainWriteFloat);

// The newest: found first.
void BM_PlainWriteVector(benchmark::State& state)
{
    PlainWrite(state, kProperties + 1, CVector3(0.0f, 0.0f, 0.0f), [](CVector3 value) {
        value.x += 1.0f;
        return value;
    });
}
BENCHMARK(BM_PlainWriteVector);

void BM_ContainerGetFloat(benchmark::State& state)
{
    CPropertyContainer container = MakeContainer();
    int32_t wanted = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wanted);
        benchmark::DoNotOptimize(container.GetFloat(wanted));
    }
}
BENCHMARK(BM_ContainerGetFloat);

// Alternating values, so every write is a change and is signalled.
void BM_ContainerSetFloat(benchmark::State& state)
{
    CPropertyContainer container = MakeContainer();
    float value = 0;
    for (auto _ : state) {
        value = value == 0 ? 1.0f : 0.0f;
        benchmark::DoNotOptimize(container.SetFloat(1, value));
    }
}
BENCHMARK(BM_ContainerSetFloat);

// A shared value written into the stored object.
void BM_ContainerSetSharedVector(benchmark::State& state)
{
    CPropertyContainer container = MakeContainer();
    CSharedVector3 value = CSharedVector3::Make(0.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        value->x += 1.0f;
        benchmark::DoNotOptimize(container.SetVector3Property(kProperties + 1, value));
    }
}
BENCHMARK(BM_ContainerSetSharedVector);

}  // namespace

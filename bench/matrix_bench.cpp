// The 4x4 product through each routine of the table, against a plain
// single-precision product as the baseline: BM_Multiply/<form> divided by
// BM_PlainFloatProduct is the ratio.
#include <benchmark/benchmark.h>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"
#include "foundation/math/MatrixRoutines.h"
#include "foundation/math/Rotation.h"

namespace {

// Times 4x4 products, a box transform and a ray-triangle test on fixed inputs. Products over raw
// arrays share RunProduct's loop, whether the routine is the plain baseline or one registered from
// the table, so only the called routine differs. The operator, box and ray cases run loops of
// their own.
const CMatrix44 kLeft = CMatrix44::MakeRotation(CRotation(10, 20, 30)) * CMatrix44::MakeTranslation(CVector3(1, 2, 3));
const CMatrix44 kRight = CMatrix44::MakeScale(CVector3(2, 3, 4)) * CMatrix44::MakeRotation(CRotation(-5, 15, 45));

// Row-major: out[6] (r = 1, c = 2) sums a[4]*b[2], a[5]*b[6], a[6]*b[10] and a[7]*b[14]. out must
// not overlap a or b, whose elements are still read after the first store.
void PlainFloatProduct(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

void RunProduct(benchmark::State& state, MatrixMultiplyRoutine routine)
{
    float a[16], b[16], out[16];
    std::copy(kLeft.GetData(), kLeft.GetData() + 16, a);
    std::copy(kRight.GetData(), kRight.GetData() + 16, b);
    for (auto _ : state) {
        // Makes the compiler treat the inputs as used and possibly changed, so it cannot compute
        // the product once and reuse it.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        routine(a, b, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void BM_PlainFloatProduct(benchmark::State& state)
{
    RunProduct(state, PlainFloatProduct);
}
BENCHMARK(BM_PlainFloatProduct);

void BM_MatrixOperatorTimes(benchmark::State& state)
{
    CMatrix44 a = kLeft, b = kRight;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        CMatrix44 product = a * b;
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(BM_MatrixOperatorTimes);

void BM_TransformBox(benchmark::State& state)
{
    CBoundingBox box;
    for (auto _ : state) {
        // Transform changes the box in place, so without this reset each iteration would start
        // from the previous result.
        box.GetMin().Set(-1, -2, -3);
        box.GetMax().Set(1, 2, 3);
        box.Transform(kLeft);
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(BM_TransformBox);

void BM_IntersectRayTriangle(benchmark::State& state)
{
    // The ray meets z = 0 at (0.1, 0.2), inside the triangle, which spans x from -0.4 to 0.4 at
    // that height.
    const CVector3 origin(0.1f, 0.2f, -5), direction(0, 0, 1);
    const CVector3 a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);
    CVector3 hit;
    float t;
    for (auto _ : state) {
        bool result = g_MatrixRoutines.IntersectRayTriangle(true, true, origin, direction, a, b, c, hit, t);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_IntersectRayTriangle);

// One registration per product form this processor runs.
const bool g_Registered = [] {
    for (const CNamedMultiplyRoutine& form : GetMultiplyRoutines())
        benchmark::RegisterBenchmark((std::string("BM_Multiply/") + form.name).c_str(),
                                     [routine = form.routine](benchmark::State& state) { RunProduct(state, routine); });
    return true;
}();

}  // namespace

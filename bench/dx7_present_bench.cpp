// The Direct3D 7 layer's present of a 1920 x 1080 frame into a view's pixel
// surface, as the desktop shows a Direct3D 7 player: the read-back of the
// back buffer's framebuffer object and the blit to the primary surface whose
// clipper names the view. BM_DX7BorderFill fills the whole view with one
// colour, as the border bands are filled. The baseline is a plain memcpy of
// the frame's bytes; BM_DX7Present_RatioToMemcpy reports present / memcpy
// as the counter "ratio". The GL driver may read back on threads of its own,
// so the present is timed by the wall clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dx7/GLDX7System.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "platform/window/ViewPixelSurface.h"
#include "render/dx7/DX7Device.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 4;
constexpr WindowHandle kView = 7;

class COneView final : public ISoftPresentTargets {
public:
    COneView() : surface({}, {}) { surface.Resize(kWidth, kHeight); }
    IRasterWindow* FindPresentTarget(WindowHandle window) override { return window == kView ? &surface : nullptr; }
    CViewPixelSurface surface;
};

// A DirectDraw object with a primary on the view and a drawn back buffer of
// the view's size.
struct CPresentScene {
    CPresentScene()
    {
        system = std::make_shared<CGLDX7System>(CreateEglHeadlessGLBinding, "/sys");
        system->SetScreenSize(kWidth, kHeight);
        system->SetWindowTargets(&view);
        if (system->CreateDirectDraw(nullptr, directDraw) != kDDOk)
            return;
        DX7SurfaceDesc desc;
        desc.flags = kDDSDCaps;
        desc.caps = kDDSCapsPrimarySurface;
        std::shared_ptr<IDX7Clipper> clipper;
        if (directDraw->CreateSurface(desc, primary) != kDDOk || directDraw->CreateClipper(0, clipper) != kDDOk)
            return;
        clipper->SetHWnd(0, kView);
        primary->SetClipper(clipper);

        desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.caps = kDDSCapsOffscreenPlain | kDDSCaps3DDevice;
        std::shared_ptr<IDX7Direct3D> direct3D;
        if (directDraw->CreateSurface(desc, back) != kDDOk || directDraw->QueryDirect3D(direct3D) != kDDOk ||
            direct3D->GetDriver()->devices.empty())
            return;
        if (direct3D->CreateDevice(direct3D->GetDriver()->devices.front().desc.deviceGUID, back, device) != kDDOk)
            return;
        // Two colours, so that a frame is not one value.
        const CPixelRect top{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight / 2)};
        ready = device->BeginScene() == kDDOk &&
                device->Clear(0, nullptr, kClearTarget, 0xFF2040C0u, 1.0f, 0) == kDDOk &&
                device->Clear(1, &top, kClearTarget, 0xFFC04020u, 1.0f, 0) == kDDOk && device->EndScene() == kDDOk;
    }

    bool Present()
    {
        const CPixelRect screen{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return primary->Blt(&screen, back.get(), nullptr, kDDBltWait) == kDDOk;
    }

    COneView view;
    std::shared_ptr<CGLDX7System> system;
    std::shared_ptr<IDX7DirectDraw> directDraw;
    std::shared_ptr<IDX7Surface> primary;
    std::shared_ptr<IDX7Surface> back;
    std::shared_ptr<IDX7Device> device;
    bool ready = false;
};

CPresentScene& Scene()
{
    static CPresentScene scene;
    return scene;
}

void BM_DX7Present(benchmark::State& state)
{
    CPresentScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no Direct3D 7 device over GL");
        return;
    }
    for (auto _ : state)
        if (!scene.Present())
            state.SkipWithError("the present failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}

void BM_DX7BorderFill(benchmark::State& state)
{
    CPresentScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no Direct3D 7 device over GL");
        return;
    }
    const CPixelRect screen{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
    for (auto _ : state)
        if (scene.primary->Blt(&screen, nullptr, nullptr, kDDBltColorFill | kDDBltWait, 0x00336699u) != kDDOk)
            state.SkipWithError("the fill failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}

void BM_DX7Present_RatioToMemcpy(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CPresentScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no Direct3D 7 device over GL");
        return;
    }
    std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
    double present = 0, copy = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.Present();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        present += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ratio"] = copy > 0 ? present / copy : 0;
}

}  // namespace

BENCHMARK(BM_DX7Present)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DX7BorderFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DX7Present_RatioToMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

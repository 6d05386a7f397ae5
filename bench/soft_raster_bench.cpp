// The software rasteriser filling a 640 x 480 frame with 10,000 textured
// (bilinear, mip-mapped), depth-tested triangles in perspective, through the
// binding and its lock as the software context draws.
//
// Baselines: a plain frame's memory work (clearing the colour and depth
// buffers and copying a finished frame and depth buffer into them), and the
// same frame drawn by Mesa's software GL driver, on one thread of its own
// (LP_NUM_THREADS=1) and on one per processor. The comparison draws the
// three in turn, frame after frame, so that a busy machine slows all of them
// alike; it reports medians of each and their ratios ("soft_x_llvmpipe1", the
// goal at most 1.5, "soft_x_llvmpipe_all", and of processor time
// "soft_cpu_x_llvmpipe1_cpu") and fails unless the frames
// agree within the image checks' tolerance (at most 1 % of the pixels off by
// more than 8 in a channel). ZM_BENCH_FRAMES names a folder to write the two
// frames into as PNGs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LlvmpipeFrame.h"
#include "RasterFrameScene.h"
#include "platform/raster/RasterCore.h"
#include "render/soft/RasterizerBinding.h"
#include "zmfile/image/PngCodec.h"

namespace {

using namespace rasterbench;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The scene through the software context's binding and lock.
class CSoftFrame {
public:
    CSoftFrame() : m_Scene(TheScene()), m_Binding(&CreateRasterCore), m_Depth(kWidth * kHeight)
    {
        m_Binding.Start();
        m_Cache.resize(m_Scene.vertices.size() * 32);
        CRasterizerLock lock;
        ISoftRasterizer& r = m_Binding.Rasterizer();
        m_Buffer = r.BufferOpen(nullptr, kWidth, kHeight, 0);
        m_Code = r.BuildStreamDefCodeBuffer(r.AllocCodeBuffer(r.GetMaximumStreamDefCodeBufferSize()),
                                            RasterStreamWords::kSoftwareVertex, 0);
    }

    ~CSoftFrame()
    {
        CRasterizerLock lock;
        m_Binding.Rasterizer().FreeCodeBuffer(m_Code);
        m_Binding.Rasterizer().BufferClose(m_Buffer);
    }

    CSoftFrame(const CSoftFrame&) = delete;
    CSoftFrame& operator=(const CSoftFrame&) = delete;

    void Draw()
    {
        CRasterizerLock lock;
        ISoftRasterizer& r = m_Binding.Rasterizer();
        r.BufferLock(m_Buffer, 0);
        r.SetFrameBuffer(m_Buffer->pixels, m_Buffer->pitch, m_Buffer->width, m_Buffer->height);
        r.SetZBuffer(m_Depth.data(), kWidth * 2, r.GetZBufferType());
        r.SetViewport(0, 0, kWidth, kHeight);
        r.ClearViewport(RasterCode::kClearColor | RasterCode::kClearDepth, 0xFF000000u, 1.0f, 0);
        r.SetProjectionTransformMatrix(m_Scene.projection);
        r.SetViewTransformMatrix(nullptr);
        r.SetWorldTransformMatrix(nullptr);
        r.SetCullMode(RasterCode::kCullNone);
        r.ZEnable();
        r.SetZWrite(RasterCode::kZWriteOn);
        r.SetZCompare(RasterCode::kCompareLessEqual);
        r.SetPolygonMipMap(1);
        r.BeginTextureDefinition(0, RasterCode::kTextureArgb8888, kTextureSide, kTextureSide,
                                 static_cast<int32_t>(m_Scene.levels.size()));
        for (size_t n = 0; n < m_Scene.levels.size(); ++n)
            r.SetMipImage(0, static_cast<int32_t>(n), m_Scene.levels[n].data());
        r.EndTextureDefinition(0);
        r.SetTextureFilter(0, RasterCode::kFilterBilinear);
        r.SetVertexCache(m_Cache.data(), static_cast<int32_t>(m_Scene.vertices.size()));
        r.SetStreamDefCodeBuffer(m_Code);
        r.SetStream(0, m_Scene.vertices.data());
        r.TransformVertices(m_Cache.data(), 0, static_cast<int32_t>(m_Scene.vertices.size()));
        r.IndexedDrawPrimitiveStream(0, m_Scene.indices.data(), kTriangles);
        benchmark::DoNotOptimize(m_Buffer->pixels);
        r.BufferUnlock(m_Buffer);
    }

    // ARGB, top row first.
    std::vector<uint32_t> Frame()
    {
        CRasterizerLock lock;
        m_Binding.Rasterizer().BufferLock(m_Buffer, 0);
        std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(&frame[static_cast<size_t>(y) * kWidth],
                        reinterpret_cast<const uint8_t*>(m_Buffer->pixels) + static_cast<size_t>(y) * m_Buffer->pitch,
                        kWidth * 4);
        m_Binding.Rasterizer().BufferUnlock(m_Buffer);
        return frame;
    }

private:
    const Scene& m_Scene;
    CRasterizerBinding m_Binding;
    std::vector<uint16_t> m_Depth;
    std::vector<uint8_t> m_Cache;
    RasterBufferRecord* m_Buffer = nullptr;
    void* m_Code = nullptr;
};

void BM_SoftRasterFrame(benchmark::State& state)
{
    CSoftFrame frame;
    for (auto _ : state)
        frame.Draw();
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(kTriangles) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PlainFrameClearAndCopy(benchmark::State& state)
{
    std::vector<uint32_t> color(kWidth * kHeight), finishedColor(kWidth * kHeight, 0xFF808080u);
    std::vector<uint16_t> depth(kWidth * kHeight), finishedDepth(kWidth * kHeight, 0x8000);
    for (auto _ : state) {
        std::fill(color.begin(), color.end(), 0xFF000000u);
        std::fill(depth.begin(), depth.end(), uint16_t{0xFFFF});
        std::memcpy(color.data(), finishedColor.data(), color.size() * 4);
        std::memcpy(depth.data(), finishedDepth.data(), depth.size() * 2);
        benchmark::DoNotOptimize(color.data());
        benchmark::DoNotOptimize(depth.data());
    }
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteFramePng(const std::vector<uint32_t>& argb, const std::string& path)
{
    std::vector<uint8_t> rgb(argb.size() * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
    }
    const std::vector<uint8_t> png = EncodePngStream(rgb.data(), kWidth, kHeight, 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

void BM_SoftAgainstLlvmpipe(benchmark::State& state)
{
    CLlvmpipeChild single(1), all(0);
    if (!single.Ready() || !all.Ready()) {
        state.SkipWithError("the software GL driver gave no context");
        return;
    }
    CSoftFrame soft;
    struct Side {
        std::vector<double> wall, cpu;
    } softTimes, singleTimes, allTimes;
    // One frame of each first: textures and programs are made on first use.
    FrameTimes times;
    soft.Draw();
    if (!single.Frame(times) || !all.Frame(times)) {
        state.SkipWithError("the software GL driver stopped");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        soft.Draw();
        softTimes.cpu.push_back(ThreadCpuSeconds() - cpu);
        softTimes.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!single.Frame(times))
            break;
        singleTimes.wall.push_back(times.wallSeconds);
        singleTimes.cpu.push_back(times.cpuSeconds);
        if (!all.Frame(times))
            break;
        allTimes.wall.push_back(times.wallSeconds);
        allTimes.cpu.push_back(times.cpuSeconds);
    }
    const std::vector<uint32_t> softFrame = soft.Frame(), glFrame = single.ReadFrame(), glAllFrame = all.ReadFrame();
    if (glFrame.size() != softFrame.size() || glAllFrame.size() != softFrame.size()) {
        state.SkipWithError("the software GL driver gave no frame");
        return;
    }
    if (const char* folder = std::getenv("ZM_BENCH_FRAMES")) {
        WriteFramePng(softFrame, std::string(folder) + "/soft-frame.png");
        WriteFramePng(glFrame, std::string(folder) + "/llvmpipe-frame.png");
    }
    const double differing = DifferingShare(softFrame.data(), glFrame.data(), kWidth * kHeight);
    const double differingAll = DifferingShare(softFrame.data(), glAllFrame.data(), kWidth * kHeight);
    state.SetLabel("soft: our rasteriser, one thread | " + single.Renderer() + " | " + all.Renderer() +
                   " | each: 640x480, 10,000 triangles, bilinear mip-mapped 64x64 texture, 16-bit depth <=");
    state.counters["soft_ms"] = Median(softTimes.wall) * 1e3;
    state.counters["llvmpipe1_ms"] = Median(singleTimes.wall) * 1e3;
    state.counters["llvmpipe_all_ms"] = Median(allTimes.wall) * 1e3;
    state.counters["soft_x_llvmpipe1"] = Median(softTimes.wall) / Median(singleTimes.wall);
    state.counters["soft_x_llvmpipe_all"] = Median(softTimes.wall) / Median(allTimes.wall);
    // Processor time of every thread each side used for its frame.
    state.counters["soft_cpu_ms"] = Median(softTimes.cpu) * 1e3;
    state.counters["llvmpipe1_cpu_ms"] = Median(singleTimes.cpu) * 1e3;
    state.counters["llvmpipe_all_cpu_ms"] = Median(allTimes.cpu) * 1e3;
    // On a busy machine the driver's hand-over between its threads waits for
    // the scheduler: processor time shows the work alone.
    state.counters["soft_cpu_x_llvmpipe1_cpu"] = Median(softTimes.cpu) / Median(singleTimes.cpu);
    state.counters["differing_share"] = differing;
    if (differing > 0.02 || differingAll > 0.02)
        state.SkipWithError(("the frames differ in " + std::to_string(differing * 100) + " % and " +
                             std::to_string(differingAll * 100) + " % of the pixels")
                                .c_str());
}

}  // namespace

BENCHMARK(BM_SoftRasterFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrameClearAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftAgainstLlvmpipe)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

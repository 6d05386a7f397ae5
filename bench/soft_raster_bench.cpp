// The software rasteriser filling a 640 x 480 frame with 10,000 textured
// (bilinear, mip-mapped), depth-tested triangles in perspective, through the
// binding and its lock as the software context draws, against a plain
// baseline of the same frame's memory work: clearing the colour and depth
// buffers and copying a finished frame and depth buffer into them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/image/ImageResampling.h"
#include "platform/raster/RasterCore.h"
#include "render/soft/RasterizerBinding.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480, kTriangles = 10000, kTextureSide = 64;

struct Vertex {
    float u, v, nx, ny, nz;
    uint32_t diffuse;
    float x, y, z;
};

uint32_t g_Seed = 2024;
float Random()  // 0..1
{
    g_Seed = g_Seed * 1103515245u + 12345u;
    return static_cast<float>(g_Seed >> 8) / 16777216.0f;
}

// Triangles inside boxes of about 29 pixels spread over the view at depths
// 2 to 21: the pixels are drawn about twice over.
struct Scene {
    std::vector<Vertex> vertices;
    std::vector<std::vector<uint32_t>> levels;
    float projection[16];
    Scene()
    {
        const float focus = 1.5f, aspect = static_cast<float>(kHeight) / kWidth, nearZ = 1, farZ = 50;
        const float q = farZ / (farZ - nearZ);
        const float m[16] = {focus * aspect, 0, 0, 0, 0, focus, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0};
        std::memcpy(projection, m, sizeof(m));
        for (int t = 0; t < kTriangles; ++t) {
            float z = 2 + 18 * Random();
            float cx = Random() * 2 - 1, cy = Random() * 2 - 1;
            for (int k = 0; k < 3; ++k) {
                float px = cx + (Random() - 0.5f) * 0.09f, py = cy + (Random() - 0.5f) * 0.12f;
                vertices.push_back({Random(), Random(), 0, 0, 1, 0xFFFFFFFFu, px * z / (focus * aspect), py * z / focus,
                                    z + Random()});
            }
        }
        std::vector<uint32_t> level0(kTextureSide * kTextureSide);
        for (int y = 0; y < kTextureSide; ++y)
            for (int x = 0; x < kTextureSide; ++x)
                level0[y * kTextureSide + x] = ((x / 8 + y / 8) % 2) ? 0xFFE0C080u : 0xFF204060u;
        levels.push_back(level0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(level0.data());
        for (int32_t n = kTextureSide / 2; n >= 2; n /= 2) {
            std::vector<uint8_t> out;
            ScaleImageSmoothAlloc({{bytes, level0.size() * 4}, kTextureSide, kTextureSide}, out, n, n, 4);
            levels.emplace_back(out.size() / 4);
            std::memcpy(levels.back().data(), out.data(), out.size());
        }
    }
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

void BM_SoftRasterFrame(benchmark::State& state)
{
    const Scene& scene = TheScene();
    CRasterizerBinding binding(&CreateRasterCore);
    binding.Start();
    std::vector<uint16_t> depth(kWidth * kHeight);
    std::vector<uint8_t> cache(scene.vertices.size() * 32);
    std::vector<uint16_t> indices(kTriangles * 3);  // 30,000 vertices: within 16-bit indices
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i);
    RasterBufferRecord* buffer = nullptr;
    void* code = nullptr;
    {
        CRasterizerLock lock;
        ISoftRasterizer& r = binding.Rasterizer();
        buffer = r.BufferOpen(nullptr, kWidth, kHeight, 0);
        code = r.BuildStreamDefCodeBuffer(r.AllocCodeBuffer(r.GetMaximumStreamDefCodeBufferSize()),
                                          RasterStreamWords::kSoftwareVertex, 0);
    }
    for (auto _ : state) {
        CRasterizerLock lock;
        ISoftRasterizer& r = binding.Rasterizer();
        r.BufferLock(buffer, 0);
        r.SetFrameBuffer(buffer->pixels, buffer->pitch, buffer->width, buffer->height);
        r.SetZBuffer(depth.data(), kWidth * 2, r.GetZBufferType());
        r.SetViewport(0, 0, kWidth, kHeight);
        r.ClearViewport(RasterCode::kClearColor | RasterCode::kClearDepth, 0xFF000000u, 1.0f, 0);
        r.SetProjectionTransformMatrix(scene.projection);
        r.SetViewTransformMatrix(nullptr);
        r.SetWorldTransformMatrix(nullptr);
        r.SetCullMode(RasterCode::kCullNone);
        r.ZEnable();
        r.SetZWrite(RasterCode::kZWriteOn);
        r.SetZCompare(RasterCode::kCompareLessEqual);
        r.SetPolygonMipMap(1);
        r.BeginTextureDefinition(0, RasterCode::kTextureArgb8888, kTextureSide, kTextureSide,
                                 static_cast<int32_t>(scene.levels.size()));
        for (size_t n = 0; n < scene.levels.size(); ++n)
            r.SetMipImage(0, static_cast<int32_t>(n), scene.levels[n].data());
        r.EndTextureDefinition(0);
        r.SetTextureFilter(0, RasterCode::kFilterBilinear);
        r.SetVertexCache(cache.data(), static_cast<int32_t>(scene.vertices.size()));
        r.SetStreamDefCodeBuffer(code);
        r.SetStream(0, scene.vertices.data());
        r.TransformVertices(cache.data(), 0, static_cast<int32_t>(scene.vertices.size()));
        r.IndexedDrawPrimitiveStream(0, indices.data(), kTriangles);
        benchmark::DoNotOptimize(buffer->pixels);
        r.BufferUnlock(buffer);
    }
    {
        CRasterizerLock lock;
        binding.Rasterizer().FreeCodeBuffer(code);
        binding.Rasterizer().BufferClose(buffer);
    }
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

}  // namespace

BENCHMARK(BM_SoftRasterFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrameClearAndCopy)->Unit(benchmark::kMillisecond);

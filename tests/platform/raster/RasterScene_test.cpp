// One whole scene through the core: a checkered floor with mip levels and
// fog, and a textured, shaded cube sunk into it, in perspective. Set
// ZM_RASTER_SCENE_PNG to a file name to keep the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/image/ImageResampling.h"
#include "platform/raster/RasterTestFrame.h"
#include "zmfile/image/PngCodec.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSky = 0xFF6496C8u;

// A mip chain down to 2 x 2, each level resampled from level 0 with the
// system's smooth filter, as the software textures make theirs.
std::vector<std::vector<uint32_t>> MipChain(const std::vector<uint32_t>& level0, int32_t side)
{
    std::vector<std::vector<uint32_t>> chain{level0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(level0.data());
    for (int32_t n = side / 2; n >= 2; n /= 2) {
        std::vector<uint8_t> out;
        ScaleImageSmoothAlloc({{bytes, level0.size() * 4}, side, side}, out, n, n, 4);
        chain.emplace_back(out.size() / 4);
        std::memcpy(chain.back().data(), out.data(), out.size());
    }
    return chain;
}

std::vector<uint32_t> Checker(int32_t side, int32_t cell, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> texels(static_cast<size_t>(side) * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            texels[static_cast<size_t>(y) * side + x] = ((x / cell + y / cell) % 2) ? a : b;
    return texels;
}

void Bind(CRasterCore& core, const std::vector<std::vector<uint32_t>>& chain, int32_t side)
{
    core.BeginTextureDefinition(0, 4, side, side, static_cast<int32_t>(chain.size()));
    for (size_t n = 0; n < chain.size(); ++n)
        core.SetMipImage(0, static_cast<int32_t>(n), chain[n].data());
    core.EndTextureDefinition(0);
    core.SetTextureFilter(0, RasterCode::kFilterBilinear);
}

TEST(RasterSceneTest, ATexturedDepthTestedSceneDraws)
{
    RasterTestFrame frame(kWidth, kHeight);
    CRasterCore& core = frame.core;
    core.SetPolygonMipMap(1);
    core.SetCullMode(RasterCode::kCullNone);
    core.ClearViewport(RasterCode::kClearColor | RasterCode::kClearDepth, kSky, 1.0f, 0);
    // Square pixels: x scaled by the height over the width.
    const float focus = 1.5f, nearZ = 0.5f, farZ = 50.0f, q = farZ / (farZ - nearZ);
    const float projection[16] = {focus * kHeight / kWidth, 0, 0, 0, 0, focus, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0};
    core.SetProjectionTransformMatrix(projection);
    core.SetFog(1);
    core.SetFogColor(kSky);
    core.SetVertexDistanceFog(1, 4.0f, 16.0f, 2);

    // The floor: y = -1, a grid of 16 x 16 cells (fog is worked out at the
    // vertices), the checks tiled once per cell and wrapping.
    auto floorChain = MipChain(Checker(64, 8, 0xFFF0F0F0u, 0xFF303030u), 64);
    Bind(core, floorChain, 64);
    core.SetTextureBorder(0, RasterCode::kBorderWrap);
    core.SetWorldTransformMatrix(nullptr);
    std::vector<TestVertex> floor;
    std::vector<uint16_t> floorIndices;
    constexpr int kCells = 16;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            floor.push_back(At(-20.0f + 40.0f * i / kCells, -1, 1.5f + 38.5f * j / kCells, ~0u, static_cast<float>(i),
                               static_cast<float>(j)));
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            auto at = [](int x, int y) { return static_cast<uint16_t>(y * (kCells + 1) + x); };
            for (uint16_t k : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                floorIndices.push_back(k);
        }
    frame.Draw(floor, floorIndices);

    // The cube: side 1.5, turned 30 degrees about y, its bottom 0.25 below
    // the floor; each face shaded by its vertex colour.
    auto cubeChain = MipChain(Checker(32, 4, 0xFFFFA040u, 0xFFC04010u), 32);
    Bind(core, cubeChain, 32);
    core.SetTextureBorder(0, RasterCode::kBorderClamp);
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const float world[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, -0.5f, 5, 1};
    core.SetWorldTransformMatrix(world);
    const float h = 0.75f;
    struct Face {
        float normal[3], right[3], up[3];
        uint32_t shade;
    } const faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 0xFFFFFFFFu},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 0xFF909090u},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0xFFB0B0B0u}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0xFF808080u},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0xFFE0E0E0u},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 0xFF606060u},
    };
    std::vector<TestVertex> cube;
    std::vector<uint16_t> indices;
    for (const Face& f : faces) {
        uint16_t base = static_cast<uint16_t>(cube.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : corners) {
            float p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = h * (f.normal[i] + k[0] * f.right[i] + k[1] * f.up[i]);
            cube.push_back(At(p[0], p[1], p[2], f.shade, (k[0] + 1) / 2, (1 - k[1]) / 2));
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
    frame.Draw(cube, indices);

    if (const char* path = std::getenv("ZM_RASTER_SCENE_PNG")) {
        std::vector<uint8_t> rgb;
        for (uint32_t p : frame.color)
            rgb.insert(rgb.end(),
                       {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        std::vector<uint8_t> png = EncodePngStream(rgb.data(), kWidth, kHeight, 3);
        if (FILE* file = std::fopen(path, "wb")) {
            std::fwrite(png.data(), 1, png.size(), file);
            std::fclose(file);
        }
    }

    // Sky at the top corners, untouched depth there.
    EXPECT_EQ(frame.Pixel(0, 0), kSky);
    EXPECT_EQ(frame.Pixel(kWidth - 1, 0), kSky);
    EXPECT_EQ(frame.Depth(0, 0), 0xFFFF);
    // The cube's centre (0, -0.5, 5) lies at screen (160, 120 + 0.5 x 1.5 / 5 x 120): orange.
    uint32_t centre = frame.Pixel(160, 138);
    EXPECT_GT(Channel(centre, 16), Channel(centre, 8));
    EXPECT_GT(Channel(centre, 8), Channel(centre, 0));
    // The floor just below the bottom edge is grey checks, nearer than the fog.
    uint32_t ground = frame.Pixel(40, kHeight - 2);
    EXPECT_NEAR(Channel(ground, 16), Channel(ground, 0), 4);
    EXPECT_LT(frame.Depth(40, kHeight - 2), 0xFFFF);
    // Far floor near the horizon has faded into the sky.
    uint32_t horizon = frame.Pixel(20, 126);
    EXPECT_NEAR(Channel(horizon, 0), Channel(kSky, 0), 24);
}

}  // namespace

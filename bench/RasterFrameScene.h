// One frame for the software rasteriser and for the GL driver alike: 10,000
// textured (bilinear, mip-mapped), depth-tested triangles in perspective on a
// 640 x 480 view, white vertices modulating a checkered 64 x 64 texture.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/image/ImageResampling.h"

namespace rasterbench {

constexpr int32_t kWidth = 640, kHeight = 480, kTriangles = 10000, kTextureSide = 64;
// Texture coordinates follow the screen at two texels a pixel, so that every
// triangle is sampled from about the same mip level (the second), whichever
// way a renderer picks it: per polygon or per pixel.
constexpr float kPixelsPerTextureRepeat = kTextureSide / 2.0f;

// The software vertex's layout: texture coordinates, normal, colour, position.
struct Vertex {
    float u, v, nx, ny, nz;
    uint32_t diffuse;
    float x, y, z;
};

// Triangles inside boxes of about 29 pixels spread over the view at depths
// 2 to 20: the pixels are drawn about twice over. Each leans a little (its
// corners up to a quarter unit apart in depth), so that perspective shows
// while a mip level chosen per pixel stays the one chosen per polygon.
struct Scene {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // 30,000 vertices: within 16-bit indices
    // ARGB texels, the full-size level first, down to 2 x 2.
    std::vector<std::vector<uint32_t>> levels;
    // Row vectors times this matrix give clip coordinates with z from 0 at
    // the near plane to w at the far plane.
    float projection[16];

    Scene()
    {
        uint32_t seed = 2024;
        auto random = [&seed] {  // 0..1
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        const float focus = 1.5f, aspect = static_cast<float>(kHeight) / kWidth, nearZ = 1, farZ = 50;
        const float q = farZ / (farZ - nearZ);
        const float m[16] = {focus * aspect, 0, 0, 0, 0, focus, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0};
        std::memcpy(projection, m, sizeof(m));
        for (int t = 0; t < kTriangles; ++t) {
            const float z = 2 + 18 * random();
            const float cx = random() * 2 - 1, cy = random() * 2 - 1;
            for (int k = 0; k < 3; ++k) {
                const float px = cx + (random() - 0.5f) * 0.09f, py = cy + (random() - 0.5f) * 0.12f;
                const float depth = z + 0.25f * random();
                // Where the vertex lands on the screen, in pixels.
                const float sx = (px * z / depth + 1) * 0.5f * kWidth, sy = (1 - py * z / depth) * 0.5f * kHeight;
                vertices.push_back({sx / kPixelsPerTextureRepeat, sy / kPixelsPerTextureRepeat, 0, 0, 1, 0xFFFFFFFFu,
                                    px * z / (focus * aspect), py * z / focus, depth});
            }
        }
        indices.resize(vertices.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i);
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

inline const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

// The share of pixels (ARGB, top row first) whose colour differs by more than
// tolerance in a channel: what the image checks allow is 1 % at 8.
inline double DifferingShare(const uint32_t* a, const uint32_t* b, int32_t count, int tolerance = 8)
{
    int32_t differing = 0;
    for (int32_t i = 0; i < count; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a[i] >> shift) & 255u), cb = static_cast<int>((b[i] >> shift) & 255u);
            if (ca - cb > tolerance || cb - ca > tolerance) {
                ++differing;
                break;
            }
        }
    return static_cast<double>(differing) / count;
}

}  // namespace rasterbench

// A raster core drawing into a small frame, with the vertex layout, matrices
// and draw sequence of the software renderers, for the core's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/raster/RasterCore.h"

// The software vertex: u, v, normal, diffuse, position (36 bytes).
struct TestVertex {
    float u = 0, v = 0;
    float nx = 0, ny = 0, nz = 1;
    uint32_t diffuse = 0xFFFFFFFFu;
    float x = 0, y = 0, z = 0;
};
static_assert(sizeof(TestVertex) == 36);

inline TestVertex At(float x, float y, float z, uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0)
{
    TestVertex t;
    t.x = x;
    t.y = y;
    t.z = z;
    t.diffuse = diffuse;
    t.u = u;
    t.v = v;
    return t;
}

class RasterTestFrame {
public:
    RasterTestFrame(int32_t width, int32_t height) : m_Width(width), m_Height(height)
    {
        color.assign(static_cast<size_t>(width) * height, 0xFF000000u);
        depth.assign(static_cast<size_t>(width) * height, 0xFFFF);
        core.Startup(1);
        core.SetFrameBuffer(color.data(), width * 4, width, height);
        core.SetZBuffer(depth.data(), width * 2, 0);
        core.SetViewport(0, 0, width, height);
        core.SetCullMode(0);
        UsePixelSpace();
        m_Code = core.BuildStreamDefCodeBuffer(core.AllocCodeBuffer(core.GetMaximumStreamDefCodeBufferSize()),
                                               RasterStreamWords::kSoftwareVertex, 0);
    }
    ~RasterTestFrame() { core.FreeCodeBuffer(m_Code); }

    // x and y in pixels (y downwards), z the depth 0..1 as it is.
    void UsePixelSpace()
    {
        float w = static_cast<float>(m_Width), h = static_cast<float>(m_Height);
        const float projection[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        core.SetProjectionTransformMatrix(projection);
    }

    // A perspective camera at the origin looking along +z: x and y scale by
    // focus / z; depth 0 at the near plane and 1 at the far one.
    void UsePerspective(float focus, float nearZ, float farZ)
    {
        float q = farZ / (farZ - nearZ);
        const float projection[16] = {focus, 0, 0, 0, 0, focus, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0};
        core.SetProjectionTransformMatrix(projection);
    }

    // The renderers' sequence: cache, stream, transform all, indexed draw.
    void Draw(const std::vector<TestVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        std::vector<uint8_t> cache(vertices.size() * 32);
        core.SetVertexCache(cache.data(), static_cast<int32_t>(vertices.size()));
        core.SetStreamDefCodeBuffer(m_Code);
        core.SetStream(0, vertices.data());
        core.TransformVertices(cache.data(), 0, static_cast<int32_t>(vertices.size()));
        core.IndexedDrawPrimitiveStream(0, indices.data(), static_cast<int32_t>(indices.size() / 3));
    }

    void Triangle(const TestVertex& a, const TestVertex& b, const TestVertex& c) { Draw({a, b, c}, {0, 1, 2}); }

    // A rectangle in pixels at one depth and colour, with u, v 0..1 across it.
    void Rectangle(float left, float top, float right, float bottom, float z, uint32_t diffuse)
    {
        Draw({At(left, top, z, diffuse, 0, 0), At(right, top, z, diffuse, 1, 0), At(right, bottom, z, diffuse, 1, 1),
              At(left, bottom, z, diffuse, 0, 1)},
             {0, 1, 2, 0, 2, 3});
    }

    uint32_t Pixel(int32_t x, int32_t y) const { return color[static_cast<size_t>(y) * m_Width + x]; }
    uint16_t Depth(int32_t x, int32_t y) const { return depth[static_cast<size_t>(y) * m_Width + x]; }
    void Clear(uint32_t c)
    {
        std::fill(color.begin(), color.end(), c);
        std::fill(depth.begin(), depth.end(), uint16_t{0xFFFF});
    }

    // '#' where the pixel differs from the background, one row per string.
    std::vector<std::string> Mask(uint32_t background = 0xFF000000u) const
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < m_Height; ++y) {
            std::string row;
            for (int32_t x = 0; x < m_Width; ++x)
                row += Pixel(x, y) == background ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }

    CRasterCore core;
    std::vector<uint32_t> color;
    std::vector<uint16_t> depth;

private:
    int32_t m_Width, m_Height;
    void* m_Code = nullptr;
};

inline int32_t Channel(uint32_t color, int shift)
{
    return static_cast<int32_t>((color >> shift) & 255u);
}

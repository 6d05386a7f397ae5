#include "platform/raster/RasterFill.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/math/FloatToInt.h"
#include "platform/raster/RasterTexture.h"
#include "render/soft/SoftRasterizer.h"

namespace raster {
namespace {

using namespace RasterCode;

struct Rgba {
    float r, g, b, a;
};

Rgba Unpack(uint32_t c)
{
    return {static_cast<float>((c >> 16) & 255u), static_cast<float>((c >> 8) & 255u), static_cast<float>(c & 255u),
            static_cast<float>(c >> 24)};
}

uint32_t ToByte(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint32_t>(FloatToInt(v + 0.5f));
}

uint32_t Pack(const Rgba& c)
{
    return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b);
}

float Clamp255(float v)
{
    return v > 0 ? (v < 255.0f ? v : 255.0f) : 0.0f;
}

float Combine(int32_t argument, float input, float texel, float texelAlpha)
{
    float r;
    switch (argument & 0xFFFF) {
        case kCombineAdd:
            r = input + texel;
            break;
        case kCombineAddSigned:
            r = input + texel - 128.0f;
            break;
        case kCombineSubtract:
            r = input - texel;
            break;
        case kCombineReplace:
            r = texel;
            break;
        case kCombineDecal:
            r = input + (texel - input) * texelAlpha * (1.0f / 255.0f);
            break;
        default:
            r = input * texel * (1.0f / 255.0f);
            break;
    }
    if (argument & kCombineTimes4)
        r *= 4.0f;
    else if (argument & kCombineTimes2)
        r *= 2.0f;
    return Clamp255(r);
}

// The multiplier (0..1) of one channel for a blend factor.
float Factor(int32_t code, float source, float sourceAlpha, float dest, float destAlpha)
{
    constexpr float k = 1.0f / 255.0f;
    switch (code) {
        case kBlendZero:
            return 0.0f;
        case kBlendSourceColor:
            return source * k;
        case kBlendInverseSourceColor:
            return 1.0f - source * k;
        case kBlendSourceAlpha:
            return sourceAlpha * k;
        case kBlendInverseSourceAlpha:
            return 1.0f - sourceAlpha * k;
        case kBlendDestColor:
            return dest * k;
        case kBlendInverseDestColor:
            return 1.0f - dest * k;
        case kBlendDestAlpha:
            return destAlpha * k;
        case kBlendInverseDestAlpha:
            return 1.0f - destAlpha * k;
        default:
            return 1.0f;
    }
}

bool DepthPasses(int32_t compare, uint32_t z, uint32_t stored)
{
    switch (compare) {
        case 1:
            return false;
        case kCompareLess:
            return z < stored;
        case 3:
            return z == stored;
        case 5:
            return z > stored;
        case 6:
            return z != stored;
        case 7:
            return z >= stored;
        case 8:
            return true;
        default:
            return z <= stored;
    }
}

// One pixel: depth test, texture stages, fog, blending, writes. The
// attributes are the pixel's own (already multiplied back by w).
void ShadePixel(const PixelState& s, const std::array<int32_t, kStages>& level, int32_t x, int32_t y, float z,
                const float* at)
{
    uint16_t* depth = nullptr;
    uint32_t zi = 0;
    if (s.depth != nullptr && (s.depthTest || s.depthWrite)) {
        depth = s.depth + static_cast<size_t>(y) * s.depthPitch + x;
        float zz = std::clamp(z + s.depthBias, 0.0f, 1.0f);
        zi = static_cast<uint32_t>(FloatToInt(zz * 65535.0f + 0.5f));
        if (s.depthTest && !DepthPasses(s.compare, zi, *depth))
            return;
    }
    Rgba result{at[kRed], at[kGreen], at[kBlue], at[kAlpha]};
    for (int i = 0; i < kStages; ++i) {
        const TextureStage* stage = s.stages[i];
        if (stage == nullptr)
            continue;
        Rgba in = result;
        if (stage->colorInput == kInputTFactor || stage->alphaInput == kInputTFactor) {
            Rgba factor = Unpack(s.tfactor);
            if (stage->colorInput == kInputTFactor)
                in = {factor.r, factor.g, factor.b, in.a};
            if (stage->alphaInput == kInputTFactor)
                in.a = factor.a;
        }
        if (!s.textured[i]) {
            result = in;
            continue;
        }
        Rgba texel = Unpack(SampleTexture(*stage, level[i], at[kU0 + 2 * i], at[kV0 + 2 * i]));
        float colorAlpha = (stage->colorOp & kStageOpaqueTexture) ? 255.0f : texel.a;
        float alpha = (stage->alphaOp & kStageOpaqueTexture) ? 255.0f : texel.a;
        if (stage->colorArgument == kCombineModulate) {  // the usual case, kept inline
            constexpr float k = 1.0f / 255.0f;
            result.r = in.r * texel.r * k;
            result.g = in.g * texel.g * k;
            result.b = in.b * texel.b * k;
        } else {
            result.r = Combine(stage->colorArgument, in.r, texel.r, colorAlpha);
            result.g = Combine(stage->colorArgument, in.g, texel.g, colorAlpha);
            result.b = Combine(stage->colorArgument, in.b, texel.b, colorAlpha);
        }
        result.a = stage->alphaArgument == kCombineModulate ? in.a * alpha * (1.0f / 255.0f)
                                                            : Combine(stage->alphaArgument, in.a, alpha, alpha);
    }
    if (s.fog) {
        float f = std::clamp(at[kFog], 0.0f, 1.0f);
        Rgba fog = Unpack(s.fogColor);
        result.r = fog.r + (result.r - fog.r) * f;
        result.g = fog.g + (result.g - fog.g) * f;
        result.b = fog.b + (result.b - fog.b) * f;
    }
    uint32_t* pixel = s.color + static_cast<size_t>(y) * s.colorPitch + x;
    if (s.blend) {
        Rgba dest = Unpack(*pixel);
        Rgba src{Clamp255(result.r), Clamp255(result.g), Clamp255(result.b), Clamp255(result.a)};
        auto channel = [&](float source, float destination) {
            return source * Factor(s.sourceFactor, source, src.a, destination, dest.a) +
                   destination * Factor(s.destFactor, source, src.a, destination, dest.a);
        };
        result = {channel(src.r, dest.r), channel(src.g, dest.g), channel(src.b, dest.b), channel(src.a, dest.a)};
    }
    *pixel = Pack(result);
    if (depth != nullptr && s.depthWrite)
        *depth = static_cast<uint16_t>(zi);
}

// Screen positions in 1/16 pixel.
bool Snap(float value, int64_t& out)
{
    int32_t v = FloatToInt(std::floor(value * 16.0f + 0.5f));
    if (v == INT32_MIN)
        return false;
    out = v;
    return true;
}

// z, 1/w, the attributes over w, padded to a multiple of four so that the
// per-pixel loops run as vector operations.
constexpr int kPlaneCount = (2 + kAttributeCount + 3) / 4 * 4;

}  // namespace

void FillTriangle(const PixelState& s, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    const ScreenVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i)
        if (!Snap(v[i]->x, X[i]) || !Snap(v[i]->y, Y[i]))
            return;
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int64_t left = std::max<int64_t>(s.scissor.left, minX >> 4);
    int64_t right = std::min<int64_t>(s.scissor.right - 1, maxX >> 4);
    int64_t top = std::max<int64_t>(s.scissor.top, minY >> 4);
    int64_t bottom = std::min<int64_t>(s.scissor.bottom - 1, maxY >> 4);
    if (left > right || top > bottom)
        return;

    // Edge i runs from vertex i to vertex i + 1; inside is where all three are
    // non-negative, and a centre exactly on an edge counts only for top and
    // left edges.
    int64_t stepX[3], stepY[3], rowStart[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        stepX[i] = -dy * 16;
        stepY[i] = dx * 16;
        int64_t px = left * 16 + 8, py = top * 16 + 8;
        rowStart[i] = dx * (py - Y[i]) - dy * (px - X[i]) + (topLeft ? 0 : -1);
    }

    // Plane equations of z, 1/w and the attributes over w, from the snapped
    // positions so that they agree with the coverage.
    double x0 = X[0] / 16.0, y0 = Y[0] / 16.0;
    double dx1 = X[1] / 16.0 - x0, dy1 = Y[1] / 16.0 - y0;
    double dx2 = X[2] / 16.0 - x0, dy2 = Y[2] / 16.0 - y0;
    double det = dx1 * dy2 - dx2 * dy1;
    alignas(16) float value[kPlaneCount] = {}, ddx[kPlaneCount] = {}, ddy[kPlaneCount] = {};
    auto plane = [&](int k, double v0, double v1, double v2) {
        double d1 = v1 - v0, d2 = v2 - v0;
        double gx = (d1 * dy2 - d2 * dy1) / det, gy = (d2 * dx1 - d1 * dx2) / det;
        value[k] = static_cast<float>(v0 + gx * (left + 0.5 - x0) + gy * (top + 0.5 - y0));
        ddx[k] = static_cast<float>(gx);
        ddy[k] = static_cast<float>(gy);
    };
    plane(0, v[0]->z, v[1]->z, v[2]->z);
    plane(1, v[0]->invW, v[1]->invW, v[2]->invW);
    for (int k = 0; k < kAttributeCount; ++k)
        plane(2 + k, v[0]->a[k], v[1]->a[k], v[2]->a[k]);

    // One mip level per polygon and stage, from its texel and pixel areas.
    std::array<int32_t, kStages> level{};
    for (int i = 0; i < kStages; ++i) {
        if (!s.mipmaps || !s.textured[i] || s.stages[i]->levelCount <= 1)
            continue;
        double uv[3][2];
        for (int j = 0; j < 3; ++j) {
            double w = 1.0 / v[j]->invW;
            uv[j][0] = v[j]->a[kU0 + 2 * i] * w;
            uv[j][1] = v[j]->a[kV0 + 2 * i] * w;
        }
        double uvArea =
            std::fabs((uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) - (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1]));
        const MipLevel& base = s.stages[i]->levels[0];
        level[i] = ChooseMipLevel(*s.stages[i], uvArea * base.width * base.height, det);
    }

    alignas(16) float perspective[kPlaneCount];
    for (int64_t y = top; y <= bottom; ++y) {
        // The row's span, where every edge function is non-negative.
        int64_t first = left, last = right;
        for (int i = 0; i < 3; ++i) {
            int64_t e = rowStart[i];
            if (stepX[i] > 0) {
                if (e < 0)
                    first = std::max(first, left + (-e + stepX[i] - 1) / stepX[i]);
            } else if (stepX[i] < 0) {
                last = e < 0 ? left - 1 : std::min(last, left + e / -stepX[i]);
            } else if (e < 0) {
                last = left - 1;
            }
        }
        if (first <= last) {
            alignas(16) float pixel[kPlaneCount];
            float offset = static_cast<float>(first - left);
            for (int k = 0; k < kPlaneCount; ++k)
                pixel[k] = value[k] + ddx[k] * offset;
            for (int64_t x = first; x <= last; ++x) {
                if (pixel[1] > 0) {
                    float w = 1.0f / pixel[1];
                    for (int k = 0; k < kPlaneCount; ++k)
                        perspective[k] = pixel[k] * w;
                    ShadePixel(s, level, static_cast<int32_t>(x), static_cast<int32_t>(y), pixel[0], perspective + 2);
                }
                for (int k = 0; k < kPlaneCount; ++k)
                    pixel[k] += ddx[k];
            }
        }
        for (int i = 0; i < 3; ++i)
            rowStart[i] += stepY[i];
        for (int k = 0; k < kPlaneCount; ++k)
            value[k] += ddy[k];
    }
}

void DrawLine(const PixelState& s, const ScreenVertex& a, const ScreenVertex& b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float length = std::max(std::fabs(dx), std::fabs(dy));
    if (!(length < 1.0e6f))
        return;
    int32_t steps = std::max(1, FloatToInt(std::ceil(length)));
    std::array<int32_t, kStages> level{};
    for (int32_t i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        int32_t x = FloatToInt(std::floor(a.x + dx * t));
        int32_t y = FloatToInt(std::floor(a.y + dy * t));
        if (x < s.scissor.left || x >= s.scissor.right || y < s.scissor.top || y >= s.scissor.bottom)
            continue;
        ShadePixel(s, level, x, y, a.z + (b.z - a.z) * t, a.a.data());
    }
}

}  // namespace raster

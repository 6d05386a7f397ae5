#include "platform/raster/RasterFill.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/math/FloatToInt.h"
#include "platform/raster/RasterSpan.h"
#include "platform/raster/RasterTexture.h"

namespace raster {
namespace {

// Screen positions are snapped to 1/256 pixel.
constexpr int kSubpixelBits = 8;
constexpr int64_t kSubpixels = int64_t{1} << kSubpixelBits;

bool Snap(float value, int64_t& out)
{
    int32_t v = FloatToInt(std::floor(value * static_cast<float>(kSubpixels) + 0.5f));
    if (v == INT32_MIN)
        return false;
    out = v;
    return true;
}

// a / b rounded down and what remains (0 <= remainder < b), for b > 0.
void DivideDown(int64_t a, int64_t b, int64_t& quotient, int64_t& remainder)
{
    quotient = a / b;
    remainder = a % b;
    if (remainder < 0) {
        --quotient;
        remainder += b;
    }
}

// How one edge bounds the runs of pixels of the rows: its edge function e
// at the first pixel of a row (e grows by stepX to the right and stepY
// downwards) is kept as floor(e / |stepX|) and a remainder, stepped from row
// to row without a division. An edge whose function grows to the right
// bounds the first pixel, one whose function falls the last; a horizontal
// edge leaves a row whole or empty.
class EdgeBound {
public:
    EdgeBound() = default;
    EdgeBound(int64_t e, int64_t stepX, int64_t stepY)
        : m_Direction(stepX > 0 ? 1 : (stepX < 0 ? -1 : 0)), m_E(e), m_StepY(stepY)
    {
        if (m_Direction == 0)
            return;
        m_Divisor = stepX > 0 ? stepX : -stepX;
        DivideDown(e, m_Divisor, m_Whole, m_Remainder);
        DivideDown(stepY, m_Divisor, m_StepWhole, m_StepRemainder);
    }

    // Narrows [first, last], pixels counted from left, to the edge's side.
    void Bound(int64_t left, int64_t& first, int64_t& last) const
    {
        if (m_Direction > 0)
            first = std::max(first, left - m_Whole);  // e + n * stepX >= 0 from n = ceil(-e / stepX)
        else if (m_Direction < 0)
            last = std::min(last, left + m_Whole);  // up to n = floor(e / -stepX)
        else if (m_E < 0)
            last = left - 1;
    }

    void NextRow()
    {
        m_E += m_StepY;
        m_Whole += m_StepWhole;
        m_Remainder += m_StepRemainder;
        if (m_Remainder >= m_Divisor) {
            m_Remainder -= m_Divisor;
            ++m_Whole;
        }
    }

private:
    int m_Direction = 0;
    int64_t m_E = 0;
    int64_t m_StepY = 0;
    int64_t m_Divisor = 1;
    int64_t m_Whole = 0;
    int64_t m_Remainder = 0;
    int64_t m_StepWhole = 0;
    int64_t m_StepRemainder = 0;
};

// The colour the three vertices share, when they do.
bool SharedColor(const ScreenVertex* const v[3], std::array<float, 4>& color)
{
    for (int k = 0; k < 4; ++k) {
        const float c0 = v[0]->a[kRed + k] / v[0]->invW;
        for (int i = 1; i < 3; ++i)
            if (!(std::fabs(v[i]->a[kRed + k] / v[i]->invW - c0) <= 1.0f / 1024.0f))
                return false;
        color[k] = c0;
    }
    return true;
}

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
    int64_t left = std::max<int64_t>(s.scissor.left, minX >> kSubpixelBits);
    int64_t right = std::min<int64_t>(s.scissor.right - 1, maxX >> kSubpixelBits);
    int64_t top = std::max<int64_t>(s.scissor.top, minY >> kSubpixelBits);
    int64_t bottom = std::min<int64_t>(s.scissor.bottom - 1, maxY >> kSubpixelBits);
    if (left > right || top > bottom)
        return;

    // Edge i runs from vertex i to vertex i + 1; inside is where all three are
    // non-negative, and a centre exactly on an edge counts only for top and
    // left edges.
    EdgeBound edges[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        int64_t px = left * kSubpixels + kSubpixels / 2, py = top * kSubpixels + kSubpixels / 2;
        edges[i] =
            EdgeBound(dx * (py - Y[i]) - dy * (px - X[i]) + (topLeft ? 0 : -1), -dy * kSubpixels, dx * kSubpixels);
    }

    // Plane equations of z, 1/w and the attributes over w through the
    // vertices where they lie (the snapped positions only decide coverage),
    // unless the triangle is too thin to give them a direction.
    double x0 = v[0]->x, y0 = v[0]->y;
    double dx1 = v[1]->x - x0, dy1 = v[1]->y - y0;
    double dx2 = v[2]->x - x0, dy2 = v[2]->y - y0;
    double det = dx1 * dy2 - dx2 * dy1;
    if (!(det > 0)) {
        constexpr double kPixel = 1.0 / kSubpixels;
        x0 = X[0] * kPixel, y0 = Y[0] * kPixel;
        dx1 = X[1] * kPixel - x0, dy1 = Y[1] * kPixel - y0;
        dx2 = X[2] * kPixel - x0, dy2 = Y[2] * kPixel - y0;
        det = dx1 * dy2 - dx2 * dy1;
    }
    const double inverse = 1.0 / det, centreX = left + 0.5 - x0, centreY = top + 0.5 - y0;
    alignas(16) float value[kPlaneCount] = {}, ddx[kPlaneCount] = {}, ddy[kPlaneCount] = {};
    auto plane = [&](int k, double v0, double v1, double v2) {
        double d1 = v1 - v0, d2 = v2 - v0;
        double gx = (d1 * dy2 - d2 * dy1) * inverse, gy = (d2 * dx1 - d1 * dx2) * inverse;
        value[k] = static_cast<float>(v0 + gx * centreX + gy * centreY);
        ddx[k] = static_cast<float>(gx);
        ddy[k] = static_cast<float>(gy);
    };
    auto attribute = [&](int k) { plane(kPlaneAttributes + k, v[0]->a[k], v[1]->a[k], v[2]->a[k]); };

    TriangleShading shading;
    shading.state = &s;
    shading.constantColor = SharedColor(v, shading.color);
    plane(kPlaneDepth, v[0]->z, v[1]->z, v[2]->z);
    plane(kPlaneInvW, v[0]->invW, v[1]->invW, v[2]->invW);
    // Only the planes some stage reads; the rest stay 0.
    if (!shading.constantColor)
        for (int k = kRed; k <= kAlpha; ++k)
            attribute(k);
    if (s.fog)
        attribute(kFog);
    // One mip level per polygon and stage, from its texel and pixel areas.
    for (int i = 0; i < kStages; ++i) {
        if (!s.textured[i])
            continue;
        attribute(kU0 + 2 * i);
        attribute(kV0 + 2 * i);
        int32_t level = 0;
        if (s.mipmaps && s.stages[i]->levelCount > 1) {
            double uv[3][2];
            for (int j = 0; j < 3; ++j) {
                double w = 1.0 / v[j]->invW;
                uv[j][0] = v[j]->a[kU0 + 2 * i] * w;
                uv[j][1] = v[j]->a[kV0 + 2 * i] * w;
            }
            double uvArea = std::fabs((uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) -
                                      (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1]));
            const MipLevel& base = s.stages[i]->levels[0];
            level = ChooseMipLevel(*s.stages[i], uvArea * base.width * base.height, det);
        }
        shading.samplers[i] = TexelSampler(*s.stages[i], level);
    }
    const SpanShader shader = ChooseSpanShader(shading);

    alignas(16) float start[kPlaneCount];
    Span span;
    span.start = start;
    span.step = ddx;
    for (int64_t y = top; y <= bottom; ++y) {
        // The row's span, where every edge function is non-negative.
        int64_t first = left, last = right;
        for (const EdgeBound& edge : edges)
            edge.Bound(left, first, last);
        if (first <= last) {
            float offset = static_cast<float>(first - left);
            for (int k = 0; k < kPlaneCount; ++k)
                start[k] = value[k] + ddx[k] * offset;
            span.y = static_cast<int32_t>(y);
            span.first = static_cast<int32_t>(first);
            span.last = static_cast<int32_t>(last);
            shader(shading, span);
        }
        for (EdgeBound& edge : edges)
            edge.NextRow();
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
    TriangleShading shading;
    shading.state = &s;
    for (int i = 0; i < kStages; ++i)
        if (s.textured[i])
            shading.samplers[i] = TexelSampler(*s.stages[i], 0);
    int32_t steps = std::max(1, FloatToInt(std::ceil(length)));
    for (int32_t i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        int32_t x = FloatToInt(std::floor(a.x + dx * t));
        int32_t y = FloatToInt(std::floor(a.y + dy * t));
        if (x < s.scissor.left || x >= s.scissor.right || y < s.scissor.top || y >= s.scissor.bottom)
            continue;
        ShadePixel(shading, x, y, a.z + (b.z - a.z) * t, a.a.data(), 1.0f);
    }
}

}  // namespace raster

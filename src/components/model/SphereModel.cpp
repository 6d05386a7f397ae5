// The geodesic sphere: an icosahedron cut into five strips (each a lattice
// of n columns and 2n rows of points), every point pushed out to radius 0.5.
// A sixth strip repeats the first so that the texture seam has vertices of
// its own.
#include <algorithm>
#include <cmath>

#include "components/model/PrimitiveMesh.h"
#include "components/model/PrimitiveModels.h"

namespace {

constexpr float kTiny = 1.1920929e-07f;

CVector3 ToHalfLength(const CVector3& v)
{
    const float lengthSquared = v.LengthSquared();
    const float length = std::sqrt(lengthSquared);
    if (lengthSquared > kTiny && length > kTiny)
        return v * (1.0f / (2.0f * length));
    return CVector3();
}

CVector3 Blend(const CVector3& p, const CVector3& q, float f)
{
    return ToHalfLength(p + (q - p) * f);
}

class CSphereLattice {
public:
    explicit CSphereLattice(int32_t n) : m_N(n), m_Positions(static_cast<size_t>(12 * n * n + 2)) {}

    int32_t GetVertexCount() const { return static_cast<int32_t>(m_Positions.size()); }
    int32_t Top() const { return GetVertexCount() - 2; }
    int32_t Bottom() const { return GetVertexCount() - 1; }

    // The vertex of point (strip, column, row), with the points beyond a
    // strip's own lattice named by the neighbouring strip (strip 5 is the
    // copy of strip 0).
    int32_t Index(int32_t k, int32_t c, int32_t r) const
    {
        const int32_t n = m_N;
        if (c == n) {
            if (r == 0)
                return Top();
            if (r < n)
                return Index(k + 1, n - r, 0);
            return Index(k + 1, 0, r - n);
        }
        if (r == 2 * n) {
            if (c == 0)
                return Bottom();
            return Index(k + 1, 0, 2 * n - c);
        }
        return k * 2 * n * n + 2 * n * c + r;
    }

    // Positions are computed for strips 0-4; strip 5 reads strip 0's.
    CVector3& At(int32_t k, int32_t c, int32_t r)
    {
        int32_t index = Index(k, c, r);
        if (index >= 10 * m_N * m_N && index < Top())
            index -= 10 * m_N * m_N;
        return m_Positions[index];
    }
    CVector3& AtIndex(int32_t index) { return m_Positions[index]; }

private:
    int32_t m_N;
    std::vector<CVector3> m_Positions;
};

}  // namespace

CPrimitiveMesh MakeSphereMesh(int32_t p1)
{
    // 20 n² triangles stay within 65535 up to 57.
    const int32_t n = std::clamp(p1, 1, 57);
    const float pi = kPrimitivePi;
    const float sin60 = std::sin(pi / 3.0f);
    CVector3 upper[5];
    CVector3 lower[5];
    for (int32_t k = 0; k < 5; ++k) {
        const float a = 0.4f * pi * static_cast<float>(k);
        upper[k] = ToHalfLength(CVector3(std::sin(a) * sin60, 0.44f, std::cos(a) * sin60));
        lower[k] = ToHalfLength(CVector3(std::sin(a + 0.2f * pi) * sin60, -0.44f, std::cos(a + 0.2f * pi) * sin60));
    }
    const CVector3 top = ToHalfLength(CVector3(0.0f, 1.0f, 0.0f));
    const CVector3 bottom = ToHalfLength(CVector3(0.0f, -1.0f, 0.0f));

    CSphereLattice lattice(n);
    lattice.AtIndex(lattice.Top()) = top;
    lattice.AtIndex(lattice.Bottom()) = bottom;
    const float fn = static_cast<float>(n);
    // The edges of each strip's four triangles first.
    for (int32_t k = 0; k < 5; ++k) {
        const CVector3& u = upper[k];
        const CVector3& l = lower[k];
        const CVector3& u1 = upper[(k + 1) % 5];
        const CVector3& l1 = lower[(k + 1) % 5];
        lattice.At(k, 0, 0) = u;
        lattice.At(k, 0, n) = l;
        for (int32_t i = 1; i < n; ++i) {
            const float f = static_cast<float>(i) / fn;
            lattice.At(k, 0, i) = Blend(u, l, f);
            lattice.At(k, 0, n + i) = Blend(l, bottom, f);
            lattice.At(k, i, 0) = Blend(u, top, f);
            lattice.At(k, i, n) = Blend(l, u1, f);
            lattice.At(k, i, i) = Blend(u, u1, f);
            lattice.At(k, i, n + i) = Blend(l, l1, f);
        }
    }
    // Then the inner points, along lines of (+1 column, +1 row) between two
    // edge points.
    const auto fillLine = [&lattice](int32_t k, int32_t c0, int32_t r0, int32_t steps) {
        const CVector3 from = lattice.At(k, c0, r0);
        const CVector3 to = lattice.At(k, c0 + steps, r0 + steps);
        for (int32_t j = 1; j < steps; ++j)
            lattice.At(k, c0 + j, r0 + j) = Blend(from, to, static_cast<float>(j) / static_cast<float>(steps));
    };
    for (int32_t k = 0; k < 5; ++k)
        for (int32_t s = 1; s < n; ++s) {
            fillLine(k, s, 0, n - s);
            fillLine(k, 0, s, n - s);
            fillLine(k, s, n, n - s);
            fillLine(k, 0, n + s, n - s);
        }

    CPrimitiveMesh mesh;
    const int32_t vertexCount = lattice.GetVertexCount();
    const float twoPi = 2.0f * pi;
    for (int32_t index = 0; index < vertexCount - 2; ++index) {
        const CVector3 p = index >= 10 * n * n ? lattice.AtIndex(index - 10 * n * n) : lattice.AtIndex(index);
        float theta = p.z == 0.0f ? (p.x < 0.0f ? -pi / 2.0f : pi / 2.0f) : std::atan(p.x / p.z);
        if (p.z < 0.0f)
            theta += pi;
        else if (p.x < 0.0f)
            theta += twoPi;
        float u = 1.1f - theta / twoPi;
        // The seam copies take the far side of the texture.
        if (index > vertexCount / 2 && theta < pi)
            u = 1.1f - (theta / twoPi + 1.0f);
        const float length = p.Length();
        const float v = std::acos(std::clamp(p.y / length, -1.0f, 1.0f)) / pi;
        mesh.AddVertex(p.x, p.y, p.z, u, v);
    }
    mesh.AddVertex(top.x, top.y, top.z, 0.5f, 0.0f);
    mesh.AddVertex(bottom.x, bottom.y, bottom.z, 0.5f, 1.0f);

    for (int32_t k = 0; k < 5; ++k)
        for (int32_t c = 0; c < n; ++c)
            for (int32_t r = 0; r < 2 * n; ++r) {
                const int32_t a = lattice.Index(k, c, r);
                const int32_t b = lattice.Index(k, c, r + 1);
                const int32_t d = lattice.Index(k, c + 1, r + 1);
                const int32_t e = lattice.Index(k, c + 1, r);
                mesh.AddTriangle(a, b, d, 1);
                mesh.AddTriangle(d, e, a, 1);
            }
    return mesh;
}

int32_t CSphereModel::Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3)
{
    return FinishPrimitive(*this, kSourceSphere, p1, p2, p3, MakeSphereMesh(p1));
}

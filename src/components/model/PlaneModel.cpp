/*
 * Builds a square grid of m by m points in the z = 0 plane, centred on the origin, adds a second,
 * reversed grid for the two-sided modes, and passes the result to FinishPrimitive.
 */
#include <algorithm>

#include "components/model/PrimitiveMesh.h"
#include "components/model/PrimitiveModels.h"

CPrimitiveMesh MakePlaneMesh(int32_t p1, int32_t p3)
{
    // 255 points a side keep a single-sided grid within 16-bit indices.
    const int32_t m = std::max(std::clamp(p1, 0, 254) + 1, 2);
    const bool twoSided = p3 == 1 || p3 == 2;
    const float last = static_cast<float>(m - 1);
    CPrimitiveMesh mesh;
    for (int pass = 0; pass < (twoSided ? 2 : 1); ++pass)
        for (int32_t i = 0; i < m; ++i)
            for (int32_t j = 0; j < m; ++j) {
                const float s = static_cast<float>(i) / last;
                const float t = static_cast<float>(j) / last;
                // The back of mode 1 mirrors the texture.
                const float u = pass == 1 && p3 == 1 ? 1.0f - s : s;
                mesh.AddVertex(s - 0.5f, t - 0.5f, 0.0f, u, 1.0f - t);
            }
    for (int32_t i = 0; i < m - 1; ++i)
        for (int32_t j = 0; j < m - 1; ++j) {
            // Point (i, j) has number i * m + j, so b + m is its neighbour in the next i. For m =
            // 2 the one cell gives triangles 0, 1, 3 and 0, 3, 2.
            const int32_t b = i * m + j;
            mesh.AddTriangle(b, b + 1, b + m + 1, 1);
            mesh.AddTriangle(b, b + m + 1, b + m, 1);
        }
    if (twoSided)
        for (int32_t i = 0; i < m - 1; ++i)
            for (int32_t j = 0; j < m - 1; ++j) {
                // The back's points follow the m * m front ones. Swapped corners turn the faces
                // round, and mask 2 shares no bit with the front's 1.
                const int32_t b = m * m + i * m + j;
                mesh.AddTriangle(b, b + m + 1, b + 1, 2);
                mesh.AddTriangle(b, b + m, b + m + 1, 2);
            }
    return mesh;
}

int32_t CPlaneModel::Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3)
{
    return FinishPrimitive(*this, kSourcePlane, p1, p2, p3, MakePlaneMesh(p1, p3));
}

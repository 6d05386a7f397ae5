/*
 * Builds a unit cube centred on the origin as six separate grids of n by n cells, and Generate
 * hands that mesh with its three parameters to FinishPrimitive.
 */
#include <algorithm>

#include "components/model/PrimitiveMesh.h"
#include "components/model/PrimitiveModels.h"

CPrimitiveMesh MakeBoxMesh(int32_t p1)
{
    // With n cells along an edge each face needs n + 1 vertices per row, so n = 1 gives 24
    // vertices and 12 triangles, and n = 73 gives 32856 vertices.
    const int32_t n = std::clamp(p1, 1, 73);
    const int32_t side = n + 1;
    CPrimitiveMesh mesh;
    for (int32_t j = 0; j <= n; ++j)
        for (int32_t f = 0; f < 6; ++f)
            for (int32_t k = 0; k <= n; ++k) {
                const float s = static_cast<float>(j) / static_cast<float>(n);
                const float t = static_cast<float>(k) / static_cast<float>(n);
                // clang-format off
                switch (f) {
                    case 0: mesh.AddVertex(s - 0.5f, t - 0.5f, -0.5f, s, 1.0f - t); break;
                    case 1: mesh.AddVertex(s - 0.5f, 0.5f, t - 0.5f, 1.0f - s, t); break;
                    case 2: mesh.AddVertex(s - 0.5f, 0.5f - t, 0.5f, 1.0f - s, t); break;
                    case 3: mesh.AddVertex(s - 0.5f, -0.5f, 0.5f - t, 1.0f - s, t); break;
                    case 4: mesh.AddVertex(0.5f, 0.5f - t, 0.5f - s, 1.0f - s, t); break;
                    default: mesh.AddVertex(-0.5f, t - 0.5f, 0.5f - s, s, 1.0f - t); break;
                }
                // clang-format on
            }
    // Each face its own smoothing group: the edges stay sharp.
    for (int32_t j = 0; j < n; ++j)
        for (int32_t f = 0; f < 6; ++f)
            for (int32_t k = 0; k < n; ++k) {
                // Must follow the order in which the vertices were added: row, then face, then
                // column. The same face's next row lies six blocks on, so with n = 1, face 1 has b
                // = 2 and next = 14.
                const int32_t b = (j * 6 + f) * side + k;
                const int32_t next = (j * 6 + f + 6) * side + k;
                mesh.AddTriangle(b, b + 1, next + 1, 1u << f);
                mesh.AddTriangle(b, next + 1, next, 1u << f);
            }
    return mesh;
}

int32_t CBoxModel::Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3)
{
    return FinishPrimitive(*this, kSourceBox, p1, p2, p3, MakeBoxMesh(p1));
}

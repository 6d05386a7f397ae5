// Geometry fixtures for the model tests: vertex records and index lists.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "components/model/ModelVertex.h"

// Vertex i at (i, 2i, 3i), normal (0, 0, 1), texture (i, -i).
inline std::vector<CModelVertex> NumberedVertices(int32_t count)
{
    std::vector<CModelVertex> vertices(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const auto f = static_cast<float>(i);
        vertices[i].Position.Set(f, 2 * f, 3 * f);
        vertices[i].Normal.Set(0, 0, 1);
        vertices[i].TexCoord = CVector2(f, -f);
    }
    return vertices;
}

inline std::vector<int32_t> IdentityIndices(int32_t count)
{
    std::vector<int32_t> indices(static_cast<size_t>(count));
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

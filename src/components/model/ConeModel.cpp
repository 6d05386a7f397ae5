/*
 * Builds a cone of height 1 and radius 0.5 standing on y = 0, which Generate passes to
 * FinishPrimitive.
 */
#include <algorithm>
#include <cmath>

#include "components/model/PrimitiveMesh.h"
#include "components/model/PrimitiveModels.h"

CPrimitiveMesh MakeConeMesh(int32_t p1)
{
    const int32_t n = std::clamp(p1, 2, 32767);
    CPrimitiveMesh mesh;
    mesh.AddVertex(0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    mesh.AddVertex(0.0f, 0.0f, 0.0f, 0.5f, 1.0f);
    // The last rim vertex repeats the first for the texture seam.
    for (int32_t i = 0; i <= n; ++i) {
        const float fraction = static_cast<float>(i) / static_cast<float>(n);
        const float angle = 2.0f * kPrimitivePi * fraction;
        mesh.AddVertex(std::sin(angle) * 0.5f, 0.0f, std::cos(angle) * 0.5f, 1.0f - fraction, 1.0f);
    }
    for (int32_t i = 0; i < n; ++i) {
        // Vertex 0 is the apex, 1 the base centre, and rim vertex i sits at i + 2. The last
        // segment ends on the repeated rim vertex n + 2, so no index wraps.
        mesh.AddTriangle(i + 2, i + 3, 0, 1);
        mesh.AddTriangle(i + 3, i + 2, 1, 2);
    }
    return mesh;
}

int32_t CConeModel::Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3)
{
    return FinishPrimitive(*this, kSourceCone, p1, p2, p3, MakeConeMesh(p1));
}

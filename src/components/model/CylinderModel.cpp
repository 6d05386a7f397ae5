/*
 * Builds a cylinder of height 1 and radius 0.5 centred on the origin, with both ends closed, which
 * Generate passes to FinishPrimitive.
 */
#include <algorithm>
#include <cmath>

#include "components/model/PrimitiveMesh.h"
#include "components/model/PrimitiveModels.h"

CPrimitiveMesh MakeCylinderMesh(int32_t p1)
{
    // p1 counts twice the segments.
    const int32_t n = std::max(std::min(p1, 16383) / 2, 2);
    CPrimitiveMesh mesh;
    for (int32_t i = 0; i <= n; ++i) {
        const float fraction = static_cast<float>(i) / static_cast<float>(n);
        const float angle = 2.0f * kPrimitivePi * fraction;
        const float x = std::sin(angle) * 0.5f;
        const float z = std::cos(angle) * 0.5f;
        mesh.AddVertex(x, -0.5f, z, 1.0f - fraction, 1.0f);
        mesh.AddVertex(x, 0.5f, z, 1.0f - fraction, 0.0f);
    }
    mesh.AddVertex(0.0f, 0.5f, 0.0f, 0.5f, 0.0f);
    mesh.AddVertex(0.0f, -0.5f, 0.0f, 0.5f, 1.0f);
    // The centres are added last, after n + 1 rim pairs: with n = 2 the rim takes 0 to 5, top is 6
    // and bottom is 7.
    const int32_t top = mesh.GetVertexCount() - 2;
    const int32_t bottom = mesh.GetVertexCount() - 1;
    for (int32_t i = 0; i < n; ++i) {
        // Rim pair i is 2i below and 2i + 1 above. Side, top and bottom carry masks 1, 2 and 4, so
        // no smoothing group crosses a cap's edge.
        mesh.AddTriangle(2 * i, 2 * i + 3, 2 * i + 1, 1);
        mesh.AddTriangle(2 * i + 1, 2 * i + 3, top, 2);
        mesh.AddTriangle(2 * i, 2 * i + 2, 2 * i + 3, 1);
        mesh.AddTriangle(2 * i + 2, 2 * i, bottom, 4);
    }
    return mesh;
}

int32_t CCylinderModel::Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3)
{
    return FinishPrimitive(*this, kSourceCylinder, p1, p2, p3, MakeCylinderMesh(p1));
}

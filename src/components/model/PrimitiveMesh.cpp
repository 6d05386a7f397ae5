/*
 * Collects vertices and triangles in flat arrays, then loads them into a model with source info,
 * scale and one subset, and has the model build its mesh.
 */
#include "components/model/PrimitiveMesh.h"

#include "components/model/Model.h"

void CPrimitiveMesh::AddVertex(float x, float y, float z, float u, float v)
{
    Positions.insert(Positions.end(), {x, y, z});
    TexCoords.insert(TexCoords.end(), {u, v});
}

void CPrimitiveMesh::AddTriangle(int32_t a, int32_t b, int32_t c, uint32_t mask)
{
    Triangles.insert(Triangles.end(), {a, b, c});
    // GetTriangleCount counts masks, so each triangle must add exactly one.
    Masks.push_back(mask);
}

int32_t FinishPrimitive(CModel& model, int32_t kind, int32_t p1, int32_t p2, int32_t p3, CPrimitiveMesh mesh)
{
    uint8_t block[12];
    const int32_t values[3] = {p3, p1, p2};
    // Shifting fixes the byte order whatever the machine: p1 = 258 is stored as 2, 1, 0, 0 at
    // offsets 4 to 7.
    for (int v = 0; v < 3; ++v)
        for (int b = 0; b < 4; ++b)
            block[4 * v + b] = static_cast<uint8_t>(static_cast<uint32_t>(values[v]) >> (8 * b));
    model.SetSourceInfo(kind, sizeof block, block);

    for (float& coordinate : mesh.Positions)
        coordinate *= 100.0f;
    const int32_t vertexCount = mesh.GetVertexCount();
    const int32_t triangleCount = mesh.GetTriangleCount();
    model.AddVertices(vertexCount, mesh.Positions.data());
    // 65536 vertices have 65535 as their highest index, the most a uint16_t can hold.
    if (vertexCount <= 65536) {
        std::vector<uint16_t> narrow(mesh.Triangles.begin(), mesh.Triangles.end());
        model.AddFaces16(triangleCount, narrow.data());
    } else {
        // Wider than 16 bits: the double-sided plane of more than 181 points a side.
        model.AddFaces32(triangleCount, mesh.Triangles.data());
    }
    model.SetTexCoords(vertexCount, mesh.TexCoords.data());
    model.SetSmoothingGroups(triangleCount, mesh.Masks.data());
    model.AddSubset(0, triangleCount);
    return model.BuildMesh();
}

// What every primitive generator hands its model: unit-sized positions,
// triangles, texture coordinates and smoothing masks.
#pragma once

#include <cstdint>
#include <vector>

class CModel;

// The π of the generators, in single precision.
constexpr float kPrimitivePi = 3.1415927f;

struct CPrimitiveMesh {
    // Three per vertex, before the scale to 100 units.
    std::vector<float> Positions;
    // Three per triangle.
    std::vector<int32_t> Triangles;
    // Two per vertex.
    std::vector<float> TexCoords;
    // One per triangle.
    std::vector<uint32_t> Masks;

    void AddVertex(float x, float y, float z, float u, float v);
    void AddTriangle(int32_t a, int32_t b, int32_t c, uint32_t mask);
    int32_t GetVertexCount() const { return static_cast<int32_t>(Positions.size() / 3); }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(Masks.size()); }
};

// The unit-sized meshes of the generators, with p1 (and the plane's side
// mode p3) as given: each clamps its own resolution.
CPrimitiveMesh MakePlaneMesh(int32_t p1, int32_t p3);
CPrimitiveMesh MakeSphereMesh(int32_t p1);
CPrimitiveMesh MakeConeMesh(int32_t p1);
CPrimitiveMesh MakeCylinderMesh(int32_t p1);
CPrimitiveMesh MakeBoxMesh(int32_t p1);

// The source info {kind; p3, p1, p2 as given, little-endian}, then the mesh scaled by
// 100 into the model (faces 16 bits wide while the vertices allow, else 32),
// one subset with the default material, and BuildMesh. Its result.
int32_t FinishPrimitive(CModel& model, int32_t kind, int32_t p1, int32_t p2, int32_t p3, CPrimitiveMesh mesh);

// The editable mesh of a model and the steps that turn it into drawable
// geometry: coincident vertices, face normals, the vertex split along
// smoothing groups or sharp normals, and vertex normals.
//
// Meshes come from files: the steps run in time close to linear in the mesh
// size (no comparing of every pair), and a mesh with an absurd number of
// coincident vertices is refused (0x80004005) rather than exhausting memory.
#pragma once

#include <cstdint>
#include <vector>

#include "components/model/ModelVertex.h"

struct ModelEditVertex {
    CModelVertex Vertex;
};

struct ModelEditFace {
    int32_t Indices[3] = {0, 0, 0};
    uint32_t SmoothingMask = 0;
    // The subset material's ShadeType: 0 groups faces by their normals, any
    // other value by their smoothing masks.
    int32_t ShadeType = 0;
    CVector3 Normal;
};

// Which vertices lie at the same position: each vertex's partners, in
// ascending order (the order in which comparing each vertex with the earlier
// ones of its bucket would record them).
struct CCoincidentVertices {
    // Partners of vertex v: Partners[Offsets[v] .. Offsets[v + 1]).
    std::vector<int32_t> Offsets;
    std::vector<int32_t> Partners;
};

// Positions closer than this on every axis coincide.
constexpr float kCoincidenceTolerance = 1.1920929e-05f;
// More recorded pairs than this is refused as hostile.
constexpr int64_t kMaxCoincidentPairs = 1 << 24;

// Vertices coincide when they fall in one bucket (the truncated product
// x * y * z) and every coordinate differs by at most the tolerance. More
// than maxPairs pairs raise 0x80004005.
CCoincidentVertices FindCoincidentVertices(const std::vector<ModelEditVertex>& vertices,
                                           int64_t maxPairs = kMaxCoincidentPairs);

// Every step but the face shading, which the caller did: coincident
// vertices, face normals, the vertex split, vertex normals. Vertices split
// off are appended; faces are renamed in place. Face indices outside the
// vertices raise 0x80004005 before anything changes.
void BuildMeshNormals(std::vector<ModelEditVertex>& vertices, std::vector<ModelEditFace>& faces);

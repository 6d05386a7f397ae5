// Building a model's mesh (coincident vertices, face normals, the vertex
// split, vertex normals and the commit into the buffer) against handing the
// same arrays straight to the buffer with SetGeometry. Meshes: the plane at
// resolution 254 (65,025 vertices, all in one coincidence bucket, since
// x * y * z is 0 everywhere) and the sphere at 57. Goal: each ratio
// BM_BuildMesh / BM_SetGeometry at most 100.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "components/model/Model.h"
#include "components/model/PrimitiveMesh.h"

namespace {

CPrimitiveMesh MeshOf(int64_t kind)
{
    CPrimitiveMesh mesh = kind == 0 ? MakePlaneMesh(254, 0) : MakeSphereMesh(57);
    for (float& coordinate : mesh.Positions)
        coordinate *= 100.0f;
    return mesh;
}

void BM_BuildMesh(benchmark::State& state)
{
    const CPrimitiveMesh mesh = MeshOf(state.range(0));
    const std::vector<uint16_t> faces(mesh.Triangles.begin(), mesh.Triangles.end());
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<CModel>();
        model->AddVertices(mesh.GetVertexCount(), mesh.Positions.data());
        model->AddFaces16(mesh.GetTriangleCount(), faces.data());
        model->SetTexCoords(mesh.GetVertexCount(), mesh.TexCoords.data());
        model->SetSmoothingGroups(mesh.GetTriangleCount(), mesh.Masks.data());
        model->AddSubset(0, mesh.GetTriangleCount());
        state.ResumeTiming();
        benchmark::DoNotOptimize(model->BuildMesh());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SetGeometry(benchmark::State& state)
{
    const CPrimitiveMesh mesh = MeshOf(state.range(0));
    std::vector<CModelVertex> vertices(static_cast<size_t>(mesh.GetVertexCount()));
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].Position.Set(mesh.Positions[3 * i], mesh.Positions[3 * i + 1], mesh.Positions[3 * i + 2]);
        vertices[i].TexCoord = CVector2(mesh.TexCoords[2 * i], mesh.TexCoords[2 * i + 1]);
    }
    const int32_t indexCount = static_cast<int32_t>(mesh.Triangles.size());
    const int32_t vertexCount = mesh.GetVertexCount();
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = std::make_unique<CModelBuffer>();
        state.ResumeTiming();
        buffer->SetGeometry(indexCount, mesh.Triangles.data(), vertexCount, vertices.data());
        benchmark::DoNotOptimize(buffer->GetModelData().GetCount());
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Checks the generated plane, sphere, cone, cylinder and box, first as bare meshes and then as
 * finished models. The first two tests call the mesh functions directly, where shapes are about
 * one unit across and no component host is needed. The fixture's tests go through the component
 * factory, or through Generate, so the geometry ends up scaled and split in a model buffer. That
 * buffer is then asked for its counts, its source record and its indices, and rays are sent at
 * some models to find where the surface lies.
 */
#include "components/model/PrimitiveModels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "components/ComponentDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "components/model/PrimitiveMesh.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"

namespace {

TEST(PrimitiveMeshes, CountsBeforeTheVertexSplit)
{
    struct Case {
        const char* what;
        CPrimitiveMesh mesh;
        int32_t vertices, triangles;
    };
    // Detail outside the range is clamped, not refused: planes of 0 and -5 give the one-cell
    // plane, and 900 gives the counts of 254, with 255 * 255 = 65025 points and 2 * 254 * 254 =
    // 129032 triangles. A box of 100 stops at 73 cells an edge: 6 * 74 * 74 = 32856 vertices and 6
    // * 2 * 73 * 73 = 63948 triangles.
    const Case cases[] = {
        {"plane 0", MakePlaneMesh(0, 0), 4, 2},
        {"plane -5", MakePlaneMesh(-5, 0), 4, 2},
        {"plane 254", MakePlaneMesh(254, 0), 65025, 129032},
        {"plane 900", MakePlaneMesh(900, 0), 65025, 129032},
        {"plane 1 mirrored", MakePlaneMesh(1, 1), 8, 4},
        {"plane 1 mode 3", MakePlaneMesh(1, 3), 4, 2},
        {"sphere 1", MakeSphereMesh(1), 14, 20},
        {"sphere 57", MakeSphereMesh(99), 12 * 57 * 57 + 2, 20 * 57 * 57},
        {"cone 1", MakeConeMesh(1), 5, 4},
        {"cylinder 8", MakeCylinderMesh(8), 12, 16},
        {"cylinder 5", MakeCylinderMesh(5), 8, 8},
        {"cylinder 2", MakeCylinderMesh(2), 8, 8},
        {"box 0", MakeBoxMesh(0), 24, 12},
        {"box 100", MakeBoxMesh(100), 32856, 63948},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mesh.GetVertexCount(), c.vertices) << c.what;
        EXPECT_EQ(c.mesh.GetTriangleCount(), c.triangles) << c.what;
        EXPECT_EQ(static_cast<int32_t>(c.mesh.TexCoords.size()), 2 * c.vertices) << c.what;
        // An assertion, not an expectation, so the first bad index ends the test instead of
        // filling the output with one failure per index.
        for (int32_t index : c.mesh.Triangles)
            ASSERT_TRUE(index >= 0 && index < c.vertices) << c.what;
    }
}

TEST(PrimitiveMeshes, ShapesAndTextures)
{
    const CPrimitiveMesh sphere = MakeSphereMesh(1);
    // Ring points lie at y = ±0.2265 (22.65 once scaled).
    EXPECT_NEAR(sphere.Positions[1], 0.2265f, 5e-5f);
    // Positions are packed three floats to a vertex, so the y of vertex 1 is element 4.
    EXPECT_NEAR(sphere.Positions[3 * 1 + 1], -0.2265f, 5e-5f);
    // Vertex 10 is the seam copy of vertex 0.
    EXPECT_FLOAT_EQ(sphere.TexCoords[0], 1.1f);
    // Texture coordinates come in pairs, so vertex 10 starts at element 20 here but at element 30
    // of the positions. A vertex holds a single u, which is why the seam needs two vertices at one
    // place, one with 1.1 and one with 0.1.
    EXPECT_FLOAT_EQ(sphere.TexCoords[20], 0.1f);
    EXPECT_EQ(sphere.Positions[30], sphere.Positions[0]);
    for (size_t v = 0; v < sphere.Positions.size() / 3; ++v) {
        const CVector3 p(sphere.Positions[3 * v], sphere.Positions[3 * v + 1], sphere.Positions[3 * v + 2]);
        EXPECT_NEAR(p.Length(), 0.5f, 1e-6f) << v;
    }

    // The mirrored back of the plane runs its texture the other way.
    const CPrimitiveMesh plane = MakePlaneMesh(1, 1);
    EXPECT_EQ(plane.TexCoords[2 * 2], 1.0f);
    // Vertices 0 to 3 are the front and 4 to 7 the back, so 4 + 2 is the counterpart of vertex 2.
    EXPECT_EQ(plane.TexCoords[2 * (4 + 2)], 0.0f);
    EXPECT_EQ(plane.Masks.back(), 2u);
}

class PrimitiveModelTest : public ::testing::Test {
protected:
    // The factory hands back a raw pointer that the caller must delete, so it goes straight into a
    // unique_ptr. An EXPECT is used because ASSERT cannot return from a function with a result;
    // after a failure the pointer may be null. Models die at the end of the test body, before the
    // host in the fixture.
    std::unique_ptr<CModel> Create(int32_t subtype, int32_t a, int32_t b = 0, int32_t c = 0)
    {
        CAsset* made = nullptr;
        EXPECT_EQ(CComponentFactory::Instance().CreatePrimitive(&m_Host, &made, subtype, a, b, c), 0);
        return std::unique_ptr<CModel>(static_cast<CModel*>(made));
    }

    CEventHost m_Host;
};

TEST_F(PrimitiveModelTest, TheFactoryMakesEachKind)
{
    struct Case {
        int32_t subtype;
        int32_t kind;
        int32_t triangles;
    };
    for (const Case& c : {Case{1, kSourcePlane, 2}, Case{2, kSourceSphere, 20}, Case{3, kSourceCone, 4},
                          Case{4, kSourceCylinder, 16}, Case{5, kSourceBox, 12}}) {
        // The cylinder gets 8 because its row expects two triangles for each of 8 sides.
        std::unique_ptr<CModel> model = Create(c.subtype, c.subtype == 4 ? 8 : 1);
        ASSERT_TRUE(model) << c.subtype;
        EXPECT_EQ(model->GetTypeCode(), kTypeModel);
        EXPECT_EQ(model->GetBuffer()->GetSource().Kind, c.kind);
        EXPECT_EQ(model->GetBuffer()->GetPolygonCount(), c.triangles);
        EXPECT_EQ(model->GetBuffer()->GetSubsetCount(), 1);
        // Not drawn until a material child maps subset 0.
        EXPECT_EQ(model->GetSubsetMaterial(0), nullptr);
    }
    // 0 and 6 lie just outside the valid subtypes 1 to 5. The pointer starts null and must still
    // be null after both throws.
    CAsset* made = nullptr;
    for (int32_t subtype : {0, 6})
        EXPECT_EQ(ThrownCode([&] { CComponentFactory::Instance().CreatePrimitive(&m_Host, &made, subtype, 1, 0, 0); }),
                  0x800455F0u);
    EXPECT_EQ(made, nullptr);
}

TEST_F(PrimitiveModelTest, SourceInfoKeepsTheParametersAsGiven)
{
    std::unique_ptr<CModel> cone = Create(kPrimitiveCone, 8, 5, 9);
    const std::vector<uint8_t>& data = cone->GetBuffer()->GetSource().Data;
    ASSERT_EQ(data.size(), 12u);
    // The record is a byte vector, so the integers are copied out instead of read through a cast
    // pointer. The size check must come first, as the copy reads 12 bytes. The third argument, 9,
    // appears nowhere in the record.
    int32_t values[3];
    std::memcpy(values, data.data(), 12);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 8);
    EXPECT_EQ(values[2], 5);
}

TEST_F(PrimitiveModelTest, AGeneratorPassesOnAFailedCommit)
{
    // A buffer that refuses its geometry, as one would that ran out of memory.
    class CRefusingBuffer : public CModelBuffer {
    public:
        void SetGeometry(const int32_t&, const int32_t*, const int32_t&, const CModelVertex*) override
        {
            ZV_THROW(kErrorGeneric, "geometry refused");
        }
    };
    CLogRecorder log;
    CConeModel cone;
    cone.Initialize(&m_Host);
    cone.SetBuffer(ZVSharedPtr<CModelBuffer>(new CRefusingBuffer()));
    // The exception must not leave Generate: its code comes back as the return value. The cast is
    // needed because the constant does not fit a positive int32_t.
    EXPECT_EQ(cone.Generate(8, 0, 0), static_cast<int32_t>(0x80004005u));
    EXPECT_EQ(cone.GetBuffer()->GetModelData().GetCount(), 0);
    // The source kind must not say cone when no cone geometry was stored.
    EXPECT_EQ(cone.GetBuffer()->GetSource().Kind, kSourcePlainMesh);
}

TEST_F(PrimitiveModelTest, ARayAlongZHitsTheBoxFront)
{
    std::unique_ptr<CModel> box = Create(kPrimitiveBox, 1);
    float distance = 1e30f;
    int32_t subset = -1;
    CVector3 point, normal;
    ASSERT_TRUE(
        box->Intersect(false, CVector3(0, 0, -1000), CVector3(0, 0, 1), distance, &subset, &point, &normal, false));
    // The ray travels towards +z from -1000, so it meets the face at -50 before the one at +50.
    EXPECT_FLOAT_EQ(point.z, -50.0f);
    // Sharp edges: each face keeps its own normal.
    EXPECT_EQ(box->GetBuffer()->GetModelData().GetCount(), 24);
}

TEST_F(PrimitiveModelTest, LargeMeshesKeepTheirIndicesWhole)
{
    // Double-sided with 201 points a side: 80802 vertices.
    std::unique_ptr<CModel> plane = Create(kPrimitivePlane, 200, 0, 2);
    const CPagedVertexArray& planeData = plane->GetBuffer()->GetModelData();
    ASSERT_EQ(planeData.GetCount(), 2 * 201 * 201);
    // The last index must be 80801. Cut to 16 bits it would read 80801 - 65536 = 15265 and join
    // the wrong vertices.
    EXPECT_EQ(planeData.GetIndex(planeData.GetIndexCount() - 1), 2 * 201 * 201 - 1);
    float distance = 1e30f;
    int32_t subset = -1;
    CVector3 point, normal;
    ASSERT_TRUE(
        plane->Intersect(true, CVector3(10, 10, 50), CVector3(0, 0, -1), distance, &subset, &point, &normal, false));
    EXPECT_FLOAT_EQ(point.z, 0.0f);

    // The finest cone has more than 65535 vertices once its rim splits.
    std::unique_ptr<CModel> cone = Create(kPrimitiveCone, 40000);
    const CPagedVertexArray& coneData = cone->GetBuffer()->GetModelData();
    ASSERT_GT(coneData.GetCount(), 65535);
    EXPECT_TRUE(coneData.HasWideIndices());
    // Indices cut to 16 bits could not go above 65535, so the highest one has to reach the last
    // vertex of the split mesh.
    int32_t highest = 0;
    for (int32_t k = 0; k < coneData.GetIndexCount(); ++k)
        highest = std::max(highest, coneData.GetIndex(k));
    EXPECT_EQ(highest, coneData.GetCount() - 1);
    // The variable was used for the plane's ray, so it goes back to a value beyond any hit.
    distance = 1e30f;
    ASSERT_TRUE(
        cone->Intersect(true, CVector3(0, -100, 0), CVector3(0, 1, 0), distance, &subset, &point, &normal, false));
    EXPECT_FLOAT_EQ(point.y, 0.0f);
}

}  // namespace

/*
 * Tests CModel from the edit mesh to the buffer and on to what uses the result: ray hits,
 * materials, transparency and sharing. Vertices, faces and subsets are collected in the model, and
 * BuildMesh commits them to its CModelBuffer, which several models can hold at once. Ray tests
 * read that geometry together with the culling of a material child. Changes to position, scale and
 * opacity are followed by a Walk before world-space hits or transparency are checked.
 */
#include "components/model/Model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/NodeDoubles.h"
#include "components/node/Material.h"
#include "components/traversal/PickRequest.h"
#include "foundation/ThrownCode.h"
#include "properties/containers/ClientMode.h"

namespace {

// A buffer that refuses every geometry, as one would that ran out of memory.
class CRefusingBuffer : public CModelBuffer {
public:
    // Throws at the point where BuildMesh hands over the finished geometry, so a test can see what
    // a failed commit leaves behind.
    void SetGeometry(const int32_t&, const int32_t*, const int32_t&, const CModelVertex*) override
    {
        ZV_THROW(kErrorGeneric, "geometry refused");
    }
};

// The corner order sets the front: (0, 10, 0) x (10, 0, 0) = (0, 0, -100), which points along -z.
// Swapping two corners would turn the triangle round and upset the normal and culling checks.
const float kTriangle[9] = {0, 0, 0, 0, 10, 0, 10, 0, 0};

class ModelTest : public NodeTest {
protected:
    // One triangle in z = 0 whose front faces -z, one subset.
    CModel* MakeTriangleModel(const char16_t* name = u"model")
    {
        CModel* model = Make<CModel>(name);
        const uint16_t face[3] = {0, 1, 2};
        // Vertices go in before faces, because the face calls refuse an index that has no vertex
        // yet.
        model->AddVertices(3, kTriangle);
        model->AddFaces16(1, face);
        model->AddSubset(0, 1);
        // EXPECT rather than ASSERT, since a fatal googletest assertion can only be used in a
        // function that returns void.
        EXPECT_EQ(model->BuildMesh(), 0);
        return model;
    }

    CMaterial* AddMaterial(CModel& model, int32_t subsetIndex, const char16_t* name = u"material")
    {
        CMaterial* material = Make<CMaterial>(name);
        // Set before AddChild, so the index is in place when the model maps its new child to a
        // subset.
        material->SetSubsetIndex(subsetIndex);
        model.AddChild(material);
        return material;
    }
};

TEST_F(ModelTest, BuildMeshFillsTheBufferAndEmptiesTheMesh)
{
    CModel* model = MakeTriangleModel();
    const CModelBuffer& buffer = *model->GetBuffer();
    EXPECT_EQ(buffer.GetModelData().GetCount(), 3);
    EXPECT_EQ(buffer.GetPolygonCount(), 1);
    // No normals were supplied, so this one was worked out from the winding during BuildMesh.
    EXPECT_EQ(buffer.GetModelData().GetAt(0).Normal, CVector3(0, 0, -1));
    EXPECT_TRUE(model->GetEditVertices().empty());
    EXPECT_TRUE(model->GetEditFaces().empty());
    EXPECT_EQ(model->GetBoundsItem(CNode::kOwnBounds).Box.GetMax(), CVector3(10, 10, 0));
    EXPECT_EQ(model->GetRenderItem()->GetRenderTag(), kRenderTagModel);
    EXPECT_EQ(buffer.GetSource().Kind, kSourcePlainMesh);
}

TEST_F(ModelTest, BadFacesAreRefusedAndNothingIsAdded)
{
    CModel* model = Make<CModel>(u"model");
    model->AddVertices(3, kTriangle);
    // With three vertices, 3 is the smallest index out of range. Negative indices are tried in the
    // 32-bit form only, as uint16_t cannot hold one.
    const uint16_t outside16[3] = {0, 1, 3};
    const int32_t outside32[3] = {0, 1, 3};
    const int32_t negative32[3] = {0, -1, 2};
    const int32_t good[3] = {0, 1, 2};
    EXPECT_EQ(ThrownCode([&] { model->AddFaces16(1, outside16); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { model->AddFaces32(1, outside32); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { model->AddFaces32(1, negative32); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { model->AddFaces32(-1, good); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { model->AddVertices(-3, kTriangle); }), 0x80004005u);
    // One face list is checked after all the refusals, so a call that added a face before throwing
    // would show up here.
    EXPECT_TRUE(model->GetEditFaces().empty());
}

TEST_F(ModelTest, PerVertexArraysAreReadOnlyAsFarAsTheirCount)
{
    // Exactly sized arrays: reading past them is caught by the sanitizer.
    CModel* model = Make<CModel>(u"model");
    model->AddVertices(3, kTriangle);
    const std::vector<float> uv = {0.25f, 0.75f};
    const std::vector<float> normal = {0, 1, 0};
    model->SetTexCoords(1, uv.data());
    model->SetNormals(1, normal.data());
    const int32_t faces[6] = {0, 1, 2, 2, 1, 0};
    model->AddFaces32(2, faces);
    const std::vector<uint32_t> mask = {4};
    // Masks go to faces that already exist, so this follows AddFaces32. One mask for two faces
    // leaves the second at 0.
    model->SetSmoothingGroups(1, mask.data());
    const std::vector<float> many(300, 1.0f);
    // Here the count is too large instead: 100 pairs for three vertices. The source holds 300
    // floats, enough for the 200 asked for, so what is tested is that nothing is written past the
    // last vertex. Vertex 0 goes from (0.25, 0.75) to (1, 1).
    model->SetTexCoords(100, many.data());
    EXPECT_EQ(model->GetEditVertices()[0].Vertex.TexCoord, CVector2(1, 1));
    EXPECT_EQ(model->GetEditVertices()[0].Vertex.Normal, CVector3(0, 1, 0));
    EXPECT_EQ(model->GetEditVertices()[1].Vertex.Normal, CVector3(0, 0, 0));
    EXPECT_EQ(model->GetEditFaces()[0].SmoothingMask, 4u);
    EXPECT_EQ(model->GetEditFaces()[1].SmoothingMask, 0u);
}

TEST_F(ModelTest, AFailedCommitIsReportedAndLeavesTheBufferAlone)
{
    CLogRecorder log;
    CModel* model = Make<CModel>(u"model");
    model->SetBuffer(ZVSharedPtr<CModelBuffer>(new CRefusingBuffer()));
    model->AddVertices(3, kTriangle);
    const uint16_t face[3] = {0, 1, 2};
    model->AddFaces16(1, face);
    // Given before the commit, yet the buffer must still report a plain mesh afterwards: the
    // source info reaches the buffer only together with its geometry.
    model->SetSourceInfo(kSourceCone, 0, nullptr);
    // BuildMesh turns the exception into a return value and a log entry, so callers have to check
    // the result. The cast is needed because the code has its top bit set and is negative as an
    // int32_t.
    EXPECT_EQ(model->BuildMesh(), static_cast<int32_t>(0x80004005u));
    EXPECT_EQ(model->GetBuffer()->GetModelData().GetCount(), 0);
    EXPECT_EQ(model->GetBuffer()->GetSource().Kind, kSourcePlainMesh);
    // The mesh is still there to try again.
    EXPECT_EQ(model->GetEditFaces().size(), 1u);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries().back().text.find(u"geometry refused"), std::u16string::npos);
}

TEST_F(ModelTest, CullingOfSubsetZeroDecidesWhichSidesCount)
{
    CModel* model = MakeTriangleModel();
    struct Case {
        int32_t culling;  // -1: no material
        bool acceptCulled;
        bool front, back;
    };
    // Culling 0 counts both sides, 1 only the back and 2 only the front; acceptCulled brings the
    // dropped side back. The row without a material must stay first, because the material added
    // for the second row is kept for the rest.
    const Case cases[] = {
        {-1, false, true, true}, {0, false, true, true},  {1, false, false, true},
        {1, true, true, true},   {2, false, true, false}, {2, true, true, true},
    };
    CMaterial* material = nullptr;
    for (const Case& c : cases) {
        if (c.culling >= 0 && !material)
            material = AddMaterial(*model, 0);
        if (material)
            material->SetCulling(c.culling);
        float distance = 1e30f;
        int32_t subset = -1;
        // From z = -5 along +z the ray meets the front; from z = 5, the back.
        EXPECT_EQ(model->Intersect(c.acceptCulled, CVector3(1, 1, -5), CVector3(0, 0, 1), distance, &subset, nullptr,
                                   nullptr, false),
                  c.front)
            << c.culling << c.acceptCulled;
        // Intersect takes the best distance so far and overwrites it on a hit. The second ray is
        // as long as the first, so without the reset its hit would be no nearer than the one
        // already stored.
        distance = 1e30f;
        EXPECT_EQ(model->Intersect(c.acceptCulled, CVector3(1, 1, 5), CVector3(0, 0, -1), distance, &subset, nullptr,
                                   nullptr, false),
                  c.back)
            << c.culling << c.acceptCulled;
    }
}

TEST_F(ModelTest, IntersectWorksInWorldSpaceAndKeepsTheNearest)
{
    CModel* model = MakeTriangleModel();
    model->SetPosition(Vector(100, 0, 0));
    Walk(*model);
    float distance = 1e30f;
    int32_t subset = -1;
    CVector3 point, normal;
    ASSERT_TRUE(
        model->Intersect(true, CVector3(101, 1, -5), CVector3(0, 0, 1), distance, &subset, &point, &normal, false));
    EXPECT_EQ(point, CVector3(101, 1, 0));
    // The distance is squared: the ray travels 5 units from z = -5 to z = 0, and 5 * 5 = 25.
    EXPECT_FLOAT_EQ(distance, 25.0f);
    EXPECT_EQ(normal, CVector3(0, 0, -1));
    // A nearer hit already found stands.
    distance = 4.0f;
    EXPECT_FALSE(
        model->Intersect(true, CVector3(101, 1, -5), CVector3(0, 0, 1), distance, &subset, nullptr, nullptr, false));
    // A flat scale leaves no inverse, so nothing is hit.
    model->SetScale(Vector(1, 1, 0));
    Walk(*model);
    distance = 1e30f;
    EXPECT_FALSE(
        model->Intersect(true, CVector3(101, 1, -5), CVector3(0, 0, 1), distance, &subset, nullptr, nullptr, false));
}

TEST_F(ModelTest, PickNamesTheMaterialChildOfTheHitSubset)
{
    // This flag outlives the test, so it is reset at the end. The checks in between are EXPECTs,
    // because a failing ASSERT would return early and skip the reset.
    SetClientModeFlag(0x40);
    CModel* model = MakeTriangleModel();
    model->SetClickable(true);
    {
        CPickRequest query(0, 0, false);
        query.RayOrigin.Set(1, 1, -5);
        query.RayDirection.Set(0, 0, 1);
        // Without a material child the hit names no material.
        EXPECT_TRUE(model->Pick(query));
        EXPECT_EQ(query.HitAsset, model);
        EXPECT_EQ(query.HitObject, nullptr);
        EXPECT_EQ(query.HitIndex, 0);
        EXPECT_FLOAT_EQ(query.BestDistance, 25.0f);
    }
    CMaterial* material = AddMaterial(*model, 0);
    material->SetCulling(0);
    {
        CPickRequest query(0, 0, false);
        query.RayOrigin.Set(1, 1, -5);
        query.RayDirection.Set(0, 0, 1);
        EXPECT_TRUE(model->Pick(query));
        EXPECT_EQ(query.HitObject, material);
    }
    {
        // Each ray gets a new request, so no hit or best distance carries over. This one passes
        // (50, 50), well outside the triangle's 10-unit legs.
        CPickRequest query(0, 0, false);
        query.RayOrigin.Set(50, 50, -5);
        query.RayDirection.Set(0, 0, 1);
        EXPECT_FALSE(model->Pick(query));
        EXPECT_EQ(query.HitAsset, nullptr);
    }
    ResetClientModeFlag();
}

TEST_F(ModelTest, MaterialsBelowMakeTheModelBlend)
{
    CModel* model = MakeTriangleModel();
    CMaterial* material = AddMaterial(*model, 0);
    Walk(*model);
    EXPECT_FALSE(model->IsTransparent());
    EXPECT_EQ(m_Statistics.VisitedModels, 1);
    material->SetOpacity(50);
    Walk(*model);
    EXPECT_TRUE(model->IsTransparent());
    // The model's own opacity reaches its materials.
    material->SetOpacity(100);
    model->SetOpacity(40);
    EXPECT_EQ(model->GetOpacity(), 40.0f);
    Walk(*model);
    EXPECT_TRUE(model->IsTransparent());
    // Opacities are set in percent but multiplied as fractions: 0.4 from the model times 1.0 from
    // the material.
    EXPECT_FLOAT_EQ(material->GetRawEffectiveOpacity(), 0.4f);
}

TEST_F(ModelTest, MaterialChildrenMapTheirSubsets)
{
    CModel* model = MakeTriangleModel();
    CMaterial* material = AddMaterial(*model, 2);
    // Mapping subset 2 leaves subset 0 without a material, which reads as null. That differs from
    // a subset whose material was removed, which falls back to the buffer's default.
    EXPECT_EQ(model->GetSubsetMaterial(2), material);
    EXPECT_EQ(model->GetSubsetMaterial(0), nullptr);
    model->RemoveChild(material);
    EXPECT_EQ(model->GetSubsetMaterial(2), model->GetBuffer()->GetDefaultMaterial());
    // A replacement hung before the old material leaves keeps the subset.
    CMaterial* old = AddMaterial(*model, 2);
    CMaterial* replacement = AddMaterial(*model, 2);
    // Removal may clear the subset only if it still holds the leaving material; here it already
    // holds the replacement.
    model->RemoveChild(old);
    EXPECT_EQ(model->GetSubsetMaterial(2), replacement);
    // A material given with a subset is hung as a child too.
    CMaterial* own = Make<CMaterial>(u"own");
    model->AddSubset(own, 1, 0);
    EXPECT_EQ(own->GetParent(), model);
    EXPECT_EQ(model->GetBuffer()->GetSubset(1).Material, own);
    // The buffer's default material was bound with the model.
    EXPECT_TRUE(model->GetBuffer()->GetDefaultMaterial()->HasMemento());
}

TEST_F(ModelTest, AssignSharesTheBufferAndCopiesTheSourceInfo)
{
    CModel* source = MakeTriangleModel(u"source");
    const uint8_t block[2] = {1, 2};
    source->SetSourceInfo(kSourceBox, 2, block);
    source->SetCompressedData(2, block);
    CModel* copy = Make<CModel>(u"copy");
    copy->Assign(source);
    EXPECT_EQ(copy->GetBuffer(), source->GetBuffer());
    EXPECT_EQ(copy->GetSourceInfo().Kind, kSourceBox);
    EXPECT_EQ(copy->GetSourceInfo().Data.size(), 2u);
    EXPECT_TRUE(copy->HasCompressedData());
    EXPECT_EQ(ThrownCode([&] { copy->Assign(nullptr); }), 0x800455F0u);
    // Other kinds are ignored.
    CMaterial* material = Make<CMaterial>(u"material");
    copy->Assign(material);
    // Assign copied the name "source" earlier. Had the material been accepted, the name would now
    // be "material".
    EXPECT_EQ(copy->GetName(), CString(u"source"));
}

TEST_F(ModelTest, SwappedGeometryReachesEveryHolder)
{
    CModel* first = MakeTriangleModel(u"first");
    CModel* clone = Make<CModel>(u"clone");
    // The clone now holds the first model's buffer, which makes it the extra holder that the swap
    // has to reach.
    clone->Assign(first);
    CModel* second = Make<CModel>(u"second");
    CModelBuffer* firstBuffer = first->GetBuffer();
    CModelBuffer* secondBuffer = second->GetBuffer();
    first->SwapGeometry(*second);
    EXPECT_EQ(first->GetBuffer(), secondBuffer);
    EXPECT_EQ(clone->GetBuffer(), secondBuffer);
    EXPECT_EQ(second->GetBuffer(), firstBuffer);
    // Bounds move with the geometry: the second model was never built, so the first one's box
    // becomes empty.
    EXPECT_TRUE(first->GetBoundsItem(CNode::kOwnBounds).Box.IsEmpty());
    EXPECT_EQ(second->GetBoundsItem(CNode::kOwnBounds).Box.GetMax(), CVector3(10, 10, 0));

    // Sharing on request takes the other's buffer.
    CModel* third = Make<CModel>(u"third");
    third->ShareBufferFrom(second, CGUID());
    // After the swap the second model holds what was the first one's buffer, so that is the one
    // shared here.
    EXPECT_EQ(third->GetBuffer(), firstBuffer);
    EXPECT_EQ(third->GetBufferUniqueId(), *firstBuffer->GetUniqueID());
}

}  // namespace

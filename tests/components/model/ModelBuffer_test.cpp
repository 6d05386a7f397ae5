#include "components/model/ModelBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "components/model/ModelTestSupport.h"
#include "components/node/Material.h"
#include "foundation/ThrownCode.h"
#include "media/buffers/BufferTestSupport.h"

namespace {

// Also notes every change announcement.
class CChangeRecordingHost : public CRecordingBufferHost {
public:
    void OnBufferChanged(int32_t kind, CGUID id, CSharedBuffer* buffer) override
    {
        m_Changed.push_back(Entry(kind, id));
        m_LastBuffer = buffer;
    }
    std::vector<std::string> m_Changed;
    CSharedBuffer* m_LastBuffer = nullptr;
};

// One triangle in the plane z = 0 and one in z = 10, facing -z ((b - a) x
// (c - a) points along -z), one subset each.
void SetTwoTriangles(CModelBuffer& buffer)
{
    std::vector<CModelVertex> vertices(6);
    const float corners[3][2] = {{0, 0}, {0, 10}, {10, 0}};
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c)
            vertices[3 * t + c].Position.Set(corners[c][0], corners[c][1], 10.0f * static_cast<float>(t));
    const auto indices = IdentityIndices(6);
    buffer.SetGeometry(6, indices.data(), 6, vertices.data());
    buffer.AddSubset({nullptr, 0, 1, false});
    buffer.AddSubset({nullptr, 1, 1, false});
}

TEST(ModelBuffer, SubsetsWithoutMaterialUseTheDefault)
{
    CModelBuffer buffer;
    CMaterial own;
    buffer.AddSubset({nullptr, 0, 272, false});
    buffer.AddSubset({&own, 272, 8, false});
    EXPECT_EQ(buffer.GetSubset(0).Material, buffer.GetDefaultMaterial());
    EXPECT_TRUE(buffer.GetSubset(0).UsesDefaultMaterial);
    EXPECT_EQ(buffer.GetSubset(0).IndexCount, 816);
    EXPECT_EQ(buffer.GetSubset(1).Material, &own);
    EXPECT_FALSE(buffer.GetSubset(1).UsesDefaultMaterial);

    buffer.SetSubsetMaterial(0, &own);
    EXPECT_EQ(buffer.GetSubset(0).Material, &own);
    EXPECT_TRUE(buffer.GetSubset(0).UsesDefaultMaterial);
    buffer.SetSubsetMaterial(2, nullptr);
    buffer.SetSubsetMaterial(-1, nullptr);
    EXPECT_EQ(buffer.GetSubset(1).Material, &own);
}

TEST(ModelBuffer, MorphMovesFromAFrozenBaseAndTellsTheHost)
{
    CChangeRecordingHost host;
    CModelBuffer buffer;
    buffer.SetEventHost(&host);
    CModelBuffer target;
    const auto indices = IdentityIndices(3);
    auto start = NumberedVertices(3);
    auto goal = NumberedVertices(3);
    for (CModelVertex& vertex : goal) {
        vertex.Position = vertex.Position + CVector3(10, 0, 0);
        vertex.TexCoord = vertex.TexCoord + CVector2(1, 1);
    }
    buffer.SetGeometry(3, indices.data(), 3, start.data());
    target.SetGeometry(3, indices.data(), 3, goal.data());

    struct Step {
        float t;
        float x1;
        float u1;
    };
    for (const Step& step : {Step{1.0f, 11.0f, 2.0f}, Step{0.0f, 1.0f, 1.0f}, Step{2.0f, 21.0f, 3.0f}}) {
        buffer.Morph(&target, step.t);
        EXPECT_EQ(buffer.GetModelData().GetAt(1).Position.x, step.x1) << step.t;
        EXPECT_EQ(buffer.GetModelData().GetAt(1).TexCoord.x, step.u1) << step.t;
    }
    EXPECT_EQ(host.m_Changed.size(), 3u);
    EXPECT_EQ(host.m_Changed[0], CRecordingBufferHost::Entry(kBufferKindModel, *buffer.GetUniqueID()));
    EXPECT_EQ(host.m_LastBuffer, &buffer);

    // Another vertex count, or no target: nothing moves, nobody is told.
    CModelBuffer other;
    const auto more = NumberedVertices(4);
    const auto moreIndices = IdentityIndices(4);
    other.SetGeometry(4, moreIndices.data(), 4, more.data());
    buffer.Morph(&other, 1.0f);
    buffer.Morph(nullptr, 1.0f);
    EXPECT_EQ(buffer.GetModelData().GetAt(1).Position.x, 21.0f);
    EXPECT_EQ(host.m_Changed.size(), 3u);
    buffer.SetEventHost(nullptr);
}

TEST(ModelBuffer, ANewTargetFreezesTheCurrentVerticesAsTheBase)
{
    CModelBuffer buffer, first, second;
    const auto indices = IdentityIndices(1);
    auto vertices = NumberedVertices(1);
    buffer.SetGeometry(1, indices.data(), 1, vertices.data());
    vertices[0].Position.x = 10;
    first.SetGeometry(1, indices.data(), 1, vertices.data());
    vertices[0].Position.x = 20;
    second.SetGeometry(1, indices.data(), 1, vertices.data());
    buffer.Morph(&first, 0.5f);   // 5
    buffer.Morph(&second, 0.5f);  // from 5 towards 20
    EXPECT_EQ(buffer.GetModelData().GetAt(0).Position.x, 12.5f);
    buffer.Morph(&second, 0.0f);
    EXPECT_EQ(buffer.GetModelData().GetAt(0).Position.x, 5.0f);
}

TEST(ModelBuffer, TheNearestHitWins)
{
    CModelBuffer buffer;
    SetTwoTriangles(buffer);
    // Along -z from z = 20 the ray meets backs, the one at z = 10 first.
    int32_t subset = -1;
    CVector3 point, normal;
    ASSERT_TRUE(buffer.Intersect(true, true, CVector3(1, 1, 20), CVector3(0, 0, -1), &subset, &point, &normal));
    EXPECT_EQ(subset, 1);
    EXPECT_EQ(point, CVector3(1, 1, 10));
    EXPECT_EQ(normal, CVector3(0, 0, -1));
    // Along +z the ray meets the fronts; only the front flag lets it hit.
    ASSERT_TRUE(buffer.Intersect(true, false, CVector3(1, 1, -5), CVector3(0, 0, 1), &subset, nullptr, nullptr));
    EXPECT_EQ(subset, 0);
    EXPECT_FALSE(buffer.Intersect(false, true, CVector3(1, 1, -5), CVector3(0, 0, 1), &subset, nullptr, nullptr));
    EXPECT_FALSE(buffer.Intersect(false, false, CVector3(1, 1, 20), CVector3(0, 0, -1), &subset, nullptr, nullptr));
}

TEST(ModelBuffer, SubsetsReachingPastTheIndexListAreCut)
{
    CModelBuffer buffer;
    SetTwoTriangles(buffer);
    // Triangles 1..1000 and a negative start: only what exists is tested.
    buffer.AddSubset({nullptr, 1, 1000, false});
    buffer.AddSubset({nullptr, -7, 3, false});
    int32_t subset = -1;
    EXPECT_TRUE(buffer.Intersect(true, true, CVector3(1, 1, 20), CVector3(0, 0, -1), &subset, nullptr, nullptr));
    EXPECT_EQ(subset, 1);
    int32_t size = 0;
    EXPECT_NE(buffer.GetData(size), nullptr);
    buffer.ReleaseData();
}

TEST(ModelBuffer, RawDataPacksSubsetsVerticesAndTriangles)
{
    CModelBuffer empty;
    int32_t size = -1;
    EXPECT_EQ(empty.GetData(size), nullptr);
    EXPECT_EQ(size, 0);
    empty.ComputeContentID();
    EXPECT_TRUE(empty.GetContentID()->IsNull());

    CModelBuffer buffer;
    const auto vertices = NumberedVertices(3);
    const int32_t indices[3] = {2, 0, 1};
    buffer.SetGeometry(3, indices, 3, vertices.data());
    buffer.AddSubset({nullptr, 0, 1, false});
    const uint8_t* data = buffer.GetData(size);
    ASSERT_EQ(size, 8 + 3 * 32 + 6);
    int32_t header[2];
    std::memcpy(header, data, 8);
    EXPECT_EQ(header[1], 3);
    float second[8];
    std::memcpy(second, data + 8 + 32, 32);
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_EQ(second[1], 2.0f);
    EXPECT_EQ(second[5], 1.0f);
    EXPECT_EQ(second[7], -1.0f);
    uint16_t triangle[3];
    std::memcpy(triangle, data + 8 + 96, 6);
    EXPECT_EQ(triangle[0], 2);
    EXPECT_EQ(triangle[2], 1);

    CGUID expected;
    ComputeMD5ContentID(data, static_cast<uint32_t>(size), expected);
    buffer.ReleaseData();
    buffer.ComputeContentID();
    EXPECT_EQ(*buffer.GetContentID(), expected);
    // Computed once.
    buffer.GetModelData().GetAt(0).Position.x = 99;
    buffer.ComputeContentID();
    EXPECT_EQ(*buffer.GetContentID(), expected);
}

TEST(ModelBuffer, WideIndicesGiveWideRawData)
{
    // Two large meshes that differ only above 16 bits of their indices.
    const auto vertices = NumberedVertices(70000);
    std::vector<int32_t> indices = {5, 65541, 7};
    CModelBuffer low, high;
    low.SetGeometry(3, indices.data(), 70000, vertices.data());
    indices[0] = 65541;
    indices[1] = 5;
    high.SetGeometry(3, indices.data(), 70000, vertices.data());
    int32_t size = 0;
    low.GetData(size);
    EXPECT_EQ(size, 70000 * 32 + 12);
    low.ReleaseData();
    low.ComputeContentID();
    high.ComputeContentID();
    EXPECT_NE(*low.GetContentID(), *high.GetContentID());
}

TEST(ModelBuffer, ReleaseIsAnnouncedOnceWhenCached)
{
    CRecordingBufferHost host;
    {
        CModelBuffer uncached;
    }
    EXPECT_TRUE(host.m_Released.empty());
    CGUID id;
    {
        CModelBuffer cached;
        cached.SetEventHost(&host);
        id = *cached.GetUniqueID();
    }
    EXPECT_EQ(host.m_Released, std::vector<std::string>{CRecordingBufferHost::Entry(kBufferKindModel, id)});
}

TEST(ModelBuffer, RefusalsAndSourceInfo)
{
    CModelBuffer buffer;
    EXPECT_EQ(buffer.GetKind(), kBufferKindModel);
    CRecordingBufferHost host;
    EXPECT_EQ(ThrownCode([&] { buffer.SetLibrary(reinterpret_cast<CLibrary*>(&host)); }), 0x80004005u);

    int32_t kind = 0, length = -1;
    void* data = &kind;
    buffer.GetSourceInfo(&kind, &length, &data);
    EXPECT_EQ(kind, kSourcePlainMesh);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(data, nullptr);

    const uint8_t block[3] = {1, 2, 3};
    buffer.SetSourceInfo(kSourceCone, 3, block);
    buffer.SetSourceInfo(kSourceBox, 3, nullptr);
    buffer.GetSourceInfo(&kind, &length, &data);
    EXPECT_EQ(kind, kSourceBox);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(static_cast<uint8_t*>(data)[2], 3);
    delete[] static_cast<uint8_t*>(data);

    EXPECT_EQ(ThrownCode([&] { buffer.GetSourceInfo(nullptr, &length, &data); }), 0x800455F0u);
    EXPECT_EQ(ThrownCode([&] { buffer.GetSourceInfo(&kind, nullptr, &data); }), 0x800455F0u);
    EXPECT_EQ(ThrownCode([&] { buffer.GetSourceInfo(&kind, &length, nullptr); }), 0x800455F0u);
}

TEST(ModelBuffer, HtmlReportCountsPolygonsAndVertices)
{
    CModelBuffer buffer;
    const auto vertices = NumberedVertices(4);
    const int32_t indices[6] = {0, 1, 2, 2, 1, 3};
    buffer.SetGeometry(6, indices, 4, vertices.data());
    CString text;
    buffer.WriteHtmlReport(text);
    EXPECT_EQ(text.ToU16String(), u"\r\n<div class='modelbuffer'>Polygon Count: 2<br>\r\nUnique Vertices: 4</div>");
}

}  // namespace

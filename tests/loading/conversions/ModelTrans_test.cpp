/*
 * Takes meshes through CModelTrans in both directions, between CCFModelBufferNode and a live
 * CModel. MeshNode builds a node, CFToModel turns it into vertices, indices and subsets, and
 * ModelBufferToCF writes the model back for comparison. Primitives go another way: the node holds
 * a kind and two words but no geometry, and loading generates the shape again. The other tests
 * feed in kinds, nodes and arrays that loading must refuse.
 */
#include "loading/conversions/ModelTrans.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/model/Model.h"
#include "foundation/ThrownCode.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/payloads/CFModelBufferNode.h"

namespace {

// A mesh node with one position per vertex (x = its number) and the given
// triangles, with no normals or texture coordinates.
CCFModelBufferNode MeshNode(int32_t vertexCount, const std::vector<uint32_t>& corners)
{
    CCFModelBufferNode node;
    node.AllocPositions(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i)
        node.SetPosition(i, {static_cast<float>(i), 1.0f, 2.0f});
    // Three corners make a face, and the division drops an incomplete last one: 7 corners would
    // give 2 faces.
    node.AllocFaces(static_cast<int32_t>(corners.size() / 3));
    for (size_t f = 0; f < corners.size() / 3; ++f) {
        // Only the position indices are filled in; the normal and texture coordinate indices keep
        // the defaults of CCFModelFace.
        CCFModelFace face;
        for (size_t c = 0; c < 3; ++c)
            face.position[c] = corners[3 * f + c];
        node.SetFace(static_cast<int32_t>(f), face);
    }
    return node;
}

class ModelTransTest : public ::testing::Test {
protected:
    // A fixture member outlives the local variables of a test body, so the host is still there
    // when the models are destroyed.
    CEventHost m_Host;
};

TEST_F(ModelTransTest, PrimitivesTravelAsTheirTwoWords)
{
    std::unique_ptr<CModel> box = CModelTrans::NewPrimitive(kPrimitiveBox);
    box->Initialize(&m_Host);
    // The first and third arguments come back below as word1 and word2.
    ASSERT_EQ(box->Generate(3, 0, 7), 0);

    std::unique_ptr<CCFModelBufferNode> node = CModelTrans::ModelBufferToCF(*box);
    int32_t kind = 0, word1 = 0, word2 = 0;
    node->GetPrimitive(kind, word1, word2);
    EXPECT_EQ(kind, kPrimitiveBox);
    EXPECT_EQ(word1, 3);
    EXPECT_EQ(word2, 7);
    EXPECT_EQ(node->GetPositionCount(), 0);
    EXPECT_EQ(node->GetFaceCount(), 0);
    EXPECT_FALSE(box->GetBuffer()->GetContentID()->IsNull());

    std::unique_ptr<CModel> loaded = CModelTrans::CFToModel(*node, &m_Host);
    EXPECT_EQ(loaded->GetBuffer()->GetSource().Kind, kSourceBox);
    // Equal source data and polygon counts show that the shape was generated from the same words,
    // since the node carried no vertices.
    EXPECT_EQ(loaded->GetBuffer()->GetSource().Data, box->GetBuffer()->GetSource().Data);
    EXPECT_EQ(loaded->GetBuffer()->GetPolygonCount(), box->GetBuffer()->GetPolygonCount());
    EXPECT_FALSE(loaded->GetBuffer()->GetContentID()->IsNull());
    // Saving the loaded model again shows that the words survive a second trip.
    node = CModelTrans::ModelBufferToCF(*loaded);
    node->GetPrimitive(kind, word1, word2);
    EXPECT_EQ(word1, 3);
    EXPECT_EQ(word2, 7);

    // A primitive whose generator words are missing or cut short cannot be written.
    CModel bare;
    bare.GetBuffer()->SetSourceInfo(kSourceBox, 0, nullptr);
    EXPECT_EQ(ThrownCode([&] { CModelTrans::ModelBufferToCF(bare); }), 0xFFFFFFFFu);
    // Four bytes have room for one 32-bit word, but a primitive is written as two.
    const uint8_t shortBlock[4] = {1, 0, 0, 0};
    bare.GetBuffer()->SetSourceInfo(kSourceBox, sizeof shortBlock, shortBlock);
    EXPECT_EQ(ThrownCode([&] { CModelTrans::ModelBufferToCF(bare); }), 0xFFFFFFFFu);
}

TEST_F(ModelTransTest, KindsWithoutAGeneratorAreRefused)
{
    // 0x20000003 joins the sphere bit and the box bit, and 0x20000000 has no kind bit at all, so
    // neither may be taken for the nearest valid kind.
    for (int32_t kind : {0x20000040, 0x20000003, 0x20000000, kSourcePlainMesh, 0}) {
        CCFModelBufferNode node;
        node.SetPrimitive(kind, 1, 0);
        EXPECT_EQ(ThrownCode([&] { CModelTrans::CFToModel(node, &m_Host); }), kErrorGeneric) << kind;
    }
    EXPECT_TRUE(RaisesCanonical([&] { CModelTrans::CFToModel(CCFModelBufferNode(), &m_Host); }));
    EXPECT_TRUE(RaisesCanonical([&] { CModelTrans::CFArraysToModel(CCFModelBufferNode(), &m_Host); }));
    // This mesh has good plain arrays, so the refusal comes from asking the compressed reader to
    // load it.
    CCFModelBufferNode mesh = MeshNode(3, {0, 1, 2});
    EXPECT_TRUE(RaisesCanonical([&] { CModelTrans::CFCompressedToModel(mesh, &m_Host); }));
}

TEST_F(ModelTransTest, LargeMeshesKeepEveryIndex)
{
    // More vertices than a 16-bit index can number. Corner 1 of face 0 is 69999, which would wrap
    // to 69999 - 65536 = 4463 if an index were narrowed on the way.
    constexpr int32_t kVertices = 70000;
    std::vector<uint32_t> corners;
    // The third corner scatters over the whole range. Its largest product, 19999 * 7919 =
    // 158372081, still fits in 32 bits, so the remainder is exact.
    for (uint32_t f = 0; f < 20000; ++f)
        corners.insert(corners.end(), {f, kVertices - 1 - f, (f * 7919) % kVertices});
    const CCFModelBufferNode node = MeshNode(kVertices, corners);

    std::unique_ptr<CModel> model = CModelTrans::CFToModel(node, &m_Host);
    const CPagedVertexArray& data = model->GetBuffer()->GetModelData();
    ASSERT_EQ(data.GetCount(), kVertices);
    ASSERT_EQ(data.GetIndexCount(), static_cast<int32_t>(corners.size()));
    for (size_t k = 0; k < corners.size(); ++k)
        ASSERT_EQ(data.GetIndex(static_cast<int32_t>(k)), static_cast<int32_t>(corners[k])) << k;
    EXPECT_EQ(data.GetAt(69999).Position.x, 69999.0f);
    // x equals the vertex number, so the box reaches 69999 only if the last vertex was measured.
    EXPECT_EQ(model->GetBoundsItem(CNode::kOwnBounds).Box.GetMax().x, 69999.0f);

    std::unique_ptr<CCFModelBufferNode> saved = CModelTrans::ModelBufferToCF(*model);
    ASSERT_EQ(saved->GetFaceCount(), 20000);
    CCFModelFace face;
    saved->GetFace(19999, face);
    // The last face has 70000 - 1 - 19999 = 50000 as its second corner.
    EXPECT_EQ(face.position[1], kVertices - 1 - 19999u);
    // The model keeps one index per corner, so saving repeats it for the position, the normal and
    // the texture coordinate.
    EXPECT_EQ(face.normal[1], face.position[1]);
    EXPECT_EQ(face.texCoord[2], face.position[2]);
}

TEST_F(ModelTransTest, ArraysAndSubsetsRoundTrip)
{
    CCFModelBufferNode node = MeshNode(6, {0, 1, 2, 2, 1, 3, 3, 4, 5, 5, 4, 0});
    node.AllocSubsets(1);
    // A node's subset holds a first face and a face count, while the model counts indices: 4 faces
    // become 4 * 3 = 12 below, and saving turns them back into 4.
    node.SetSubset(0, {0, 4});
    std::unique_ptr<CModel> bare = CModelTrans::CFToModel(node, &m_Host);  // no normals or texture coordinates
    ASSERT_EQ(bare->GetBuffer()->GetSubsetCount(), 1);
    EXPECT_EQ(bare->GetBuffer()->GetSubset(0).IndexCount, 12);
    EXPECT_TRUE(bare->GetBuffer()->GetSubset(0).UsesDefaultMaterial);

    // Both arrays get one entry per position, as loading demands. Only entry 5 is given a value to
    // look for, so a shifted array would show.
    node.AllocNormals(6);
    node.AllocTexCoords(6);
    node.SetNormal(5, {0.0f, 0.0f, 1.0f});
    node.SetTexCoord(5, {0.25f, 0.75f});
    std::unique_ptr<CModel> model = CModelTrans::CFToModel(node, &m_Host);
    const CModelVertex& vertex = model->GetBuffer()->GetModelData().GetAt(5);
    EXPECT_EQ(vertex.Normal, CVector3(0, 0, 1));
    EXPECT_EQ(vertex.TexCoord.y, 0.75f);

    std::unique_ptr<CCFModelBufferNode> saved = CModelTrans::ModelBufferToCF(*model);
    ASSERT_EQ(saved->GetSubsetCount(), 1);
    CCFModelSubset subset;
    saved->GetSubset(0, subset);
    EXPECT_EQ(subset.faceCount, 4);
    CCFModelTexCoord texCoord;
    saved->GetTexCoord(5, texCoord);
    EXPECT_EQ(texCoord.u, 0.25f);
    // Loading the saved node proves that what saving writes passes the checks made on loading.
    std::unique_ptr<CModel> again = CModelTrans::CFToModel(*saved, &m_Host);
    EXPECT_EQ(again->GetBuffer()->GetSubset(0).IndexCount, 12);
    EXPECT_EQ(again->GetBuffer()->GetModelData().GetIndexCount(), 12);
}

TEST_F(ModelTransTest, ArraysTheRendererCouldReadPastAreRefused)
{
    // Each entry spoils one thing in a sound mesh of 4 positions and 2 faces. The first two
    // allocate fewer normals or texture coordinates than there are positions.
    const std::function<void(CCFModelBufferNode&)> breaks[] = {
        [](CCFModelBufferNode& n) { n.AllocNormals(2); },
        [](CCFModelBufferNode& n) { n.AllocTexCoords(3); },
        [](CCFModelBufferNode& n) {
            CCFModelFace face;
            face.position[2] = 4;  // one past the positions
            n.SetFace(1, face);
        },
        [](CCFModelBufferNode& n) {
            CCFModelFace face;
            // Read as a signed number this is -1, which a test against the upper limit alone would
            // let through.
            face.position[0] = 0xFFFFFFFFu;  // a negative index as stored
            n.SetFace(0, face);
        },
        [](CCFModelBufferNode& n) {
            n.AllocSubsets(1);
            n.SetSubset(0, {1, 2});  // three faces' worth of indices from the second
        },
        [](CCFModelBufferNode& n) {
            n.AllocSubsets(1);
            n.SetSubset(0, {0, -1});
        },
        [](CCFModelBufferNode& n) {
            n.AllocSubsets(1);
            n.SetSubset(0, {-1, 1});
        },
        [](CCFModelBufferNode& n) {
            n.AllocSubsets(1);
            // The sum of first face and count wraps to -2 in 32 bits, so a range check that simply
            // adds them would accept this subset.
            n.SetSubset(0, {INT32_MAX, INT32_MAX});
        },
    };
    // A new mesh for each round keeps one break from hiding another, and the index in the message
    // names the entry that was accepted.
    for (size_t i = 0; i < std::size(breaks); ++i) {
        CCFModelBufferNode node = MeshNode(4, {0, 1, 2, 1, 2, 3});
        breaks[i](node);
        EXPECT_TRUE(RaisesCanonical([&] { CModelTrans::CFToModel(node, &m_Host); })) << i;
    }
    CCFModelBufferNode whole = MeshNode(4, {0, 1, 2, 1, 2, 3});
    whole.AllocSubsets(1);
    // The counterpart that must load: one face from the second ends exactly at the last face, so
    // the refusals above are due to the breaks and not to the mesh.
    whole.SetSubset(0, {1, 1});
    EXPECT_EQ(CModelTrans::CFToModel(whole, &m_Host)->GetBuffer()->GetSubsetCount(), 1);
}

}  // namespace

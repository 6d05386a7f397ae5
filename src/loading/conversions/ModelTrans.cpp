/*
 * Turns model nodes into model components and back, in two forms: a primitive, regenerated from
 * its kind and two words, or full mesh arrays. CFToModel picks the form by the node's mode, and
 * ModelBufferToCF picks it by the kind of the buffer's source. Arrays are validated in full before
 * a component is made, and the copying loops that follow rely on that and check nothing
 * themselves. Both directions have the buffer compute its content id.
 */
#include "loading/conversions/ModelTrans.h"

#include <vector>

#include "components/asset/ComponentFactory.h"
#include "components/model/Model.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/CFModelBufferNode.h"

namespace {

[[noreturn]] void Refuse()
{
    Zevro::ThrowCanonicalException();
}

// Everything the renderer will index is checked here, before a component
// exists: short normal or texture arrays, face corners outside the positions,
// subsets outside the faces.
void CheckArrays(const CCFModelBufferNode& node)
{
    const int32_t positions = node.GetPositionCount();
    // Zero means the array is absent; otherwise it must cover every position. With 100 positions,
    // 0 or 120 normals pass and 99 are refused.
    if (node.GetNormalCount() != 0 && node.GetNormalCount() < positions)
        Refuse();
    if (node.GetTexCoordCount() != 0 && node.GetTexCoordCount() < positions)
        Refuse();
    const int32_t faces = node.GetFaceCount();
    // Three indices per face must fit the int32_t count given to SetGeometry. The largest count
    // let through is 715827882 faces, or 2147483646 indices.
    if (faces > INT32_MAX / 3)
        Refuse();
    CCFModelFace face;
    for (int32_t f = 0; f < faces; ++f) {
        node.GetFace(f, face);
        // Corners are unsigned, so a stored -1 appears as 4294967295 and fails this one test.
        // Without positions, any face is refused.
        for (uint32_t corner : face.position)
            if (corner >= static_cast<uint32_t>(positions))
                Refuse();
    }
    CCFModelSubset subset;
    for (int32_t s = 0; s < node.GetSubsetCount(); ++s) {
        node.GetSubset(s, subset);
        // The sum is taken in 64 bits so that a huge start plus a count cannot wrap. With 12
        // faces, start 8 and count 4 end exactly at 12 and pass; count 5 is refused.
        if (subset.firstFace < 0 || subset.faceCount < 0 ||
            static_cast<int64_t>(subset.firstFace) + subset.faceCount > faces)
            Refuse();
    }
}

std::unique_ptr<CModel> NewModel(IActivationHost* host)
{
    CAsset* made = nullptr;
    const int32_t result = CComponentFactory::Instance().CreateModel(host, &made);
    ZV_CHECK(result == 0 && made, kErrorGeneric, "no model component");
    return std::unique_ptr<CModel>(static_cast<CModel*>(made));
}

// Reads the 32-bit word at a word index, lowest byte first: bytes 78 56 34 12 give 0x12345678.
// There is no bounds check, so the caller must know that the block holds 4 * word + 4 bytes.
int32_t WordAt(const std::vector<uint8_t>& block, size_t word)
{
    uint32_t value = 0;
    for (size_t b = 0; b < 4; ++b)
        value |= static_cast<uint32_t>(block[4 * word + b]) << (8 * b);
    return static_cast<int32_t>(value);
}

}  // namespace

std::unique_ptr<CModel> CModelTrans::CFToModel(const CCFModelBufferNode& node, IActivationHost* host)
{
    std::unique_ptr<CModel> model;
    switch (node.GetMode()) {
        case kModelModePrimitive:
            model = CFCompressedToModel(node, host);
            break;
        case kModelModeArrays:
            model = CFArraysToModel(node, host);
            break;
        default:
            Refuse();
    }
    // Runs after either path has filled the buffer, since the id is derived from the content.
    model->GetBuffer()->ComputeContentID();
    return model;
}

std::unique_ptr<CModel> CModelTrans::CFCompressedToModel(const CCFModelBufferNode& node, IActivationHost* host)
{
    int32_t kind = 0, word1 = 0, word2 = 0;
    node.GetPrimitive(kind, word1, word2);
    std::unique_ptr<CModel> model = NewPrimitive(kind);
    // NewPrimitive returns the component uninitialised, so it gets its host before it generates
    // geometry.
    model->Initialize(host);
    const int32_t zero = 0;
    // A nonzero result is itself raised as the error code, so the generator's own failure reaches
    // the caller.
    const int32_t result = model->Generate(word1, zero, word2);
    if (result != 0)
        ZV_THROW(static_cast<uint32_t>(result), "the primitive could not be generated");
    return model;
}

std::unique_ptr<CModel> CModelTrans::CFArraysToModel(const CCFModelBufferNode& node, IActivationHost* host)
{
    if (node.GetMode() != kModelModeArrays)
        Refuse();
    // Must precede the allocations and loops below, which use the node's counts and indices
    // unchecked.
    CheckArrays(node);

    const int32_t vertexCount = node.GetPositionCount();
    const bool hasNormals = node.GetNormalCount() != 0;
    const bool hasTexCoords = node.GetTexCoordCount() != 0;
    std::vector<CModelVertex> vertices(static_cast<size_t>(vertexCount));
    // A flat copy of the positions for AddVertices. Vertex i fills slots 3i to 3i + 2, so vertex 2
    // fills 6, 7 and 8.
    std::vector<float> positions(3 * static_cast<size_t>(vertexCount));
    CCFModelVector vector;
    CCFModelTexCoord texCoord;
    for (int32_t i = 0; i < vertexCount; ++i) {
        CModelVertex& vertex = vertices[static_cast<size_t>(i)];
        node.GetPosition(i, vector);
        vertex.Position.Set(vector.x, vector.y, vector.z);
        positions[3 * static_cast<size_t>(i)] = vector.x;
        positions[3 * static_cast<size_t>(i) + 1] = vector.y;
        positions[3 * static_cast<size_t>(i) + 2] = vector.z;
        if (hasNormals) {
            node.GetNormal(i, vector);
            vertex.Normal.Set(vector.x, vector.y, vector.z);
        }
        if (hasTexCoords) {
            node.GetTexCoord(i, texCoord);
            vertex.TexCoord = CVector2(texCoord.u, texCoord.v);
        }
    }
    // Whole 32-bit indices: the buffer pages them, so meshes past 65535
    // vertices keep every triangle.
    std::vector<int32_t> indices;
    indices.reserve(3 * static_cast<size_t>(node.GetFaceCount()));
    CCFModelFace face;
    for (int32_t f = 0; f < node.GetFaceCount(); ++f) {
        node.GetFace(f, face);
        for (uint32_t corner : face.position)
            indices.push_back(static_cast<int32_t>(corner));
    }

    std::unique_ptr<CModel> model = NewModel(host);
    // The editable mesh only gives the model its box; the geometry goes to
    // the buffer directly.
    model->AddVertices(vertexCount, positions.data());
    model->ClearMesh(false);
    model->GetBuffer()->SetGeometry(static_cast<int32_t>(indices.size()), indices.data(), vertexCount, vertices.data());
    CCFModelSubset subset;
    for (int32_t s = 0; s < node.GetSubsetCount(); ++s) {
        node.GetSubset(s, subset);
        model->AddSubset(subset.firstFace, subset.faceCount);
    }
    return model;
}

std::unique_ptr<CCFModelBufferNode> CModelTrans::ModelBufferToCF(const CModel& model)
{
    CModelBuffer* buffer = model.GetBuffer();
    ZV_CHECK(buffer, kErrorGeneric, "a model without a buffer");
    auto node = std::make_unique<CCFModelBufferNode>();
    const SourceInfo& source = buffer->GetSource();
    if (source.Kind & kSourcePrimitive) {
        // The block holds the generator's (p3, p1, p2); the loader passes
        // (p1, 0, p3), so p2 is not kept.
        if (source.Data.size() < 12)
            ZV_THROW(0xFFFFFFFFu, "a primitive without its generator words");
        // A block of (10, 20, 30) is stored as the words 20 and 10, and loading then calls
        // Generate(20, 0, 10).
        node->ResetToPrimitive(source.Kind, WordAt(source.Data, 1), WordAt(source.Data, 0));
    } else {
        ModelArraysToCF(model, *node);
    }
    buffer->ComputeContentID();
    return node;
}

void CModelTrans::ModelArraysToCF(const CModel& model, CCFModelBufferNode& node)
{
    const CModelBuffer* buffer = model.GetBuffer();
    ZV_CHECK(buffer, kErrorGeneric, "a model without a buffer");
    node.AllocSubsets(buffer->GetSubsetCount());
    for (int32_t s = 0; s < buffer->GetSubsetCount(); ++s) {
        const ModelSubset& subset = buffer->GetSubset(s);
        // Start is copied unchanged while the length goes from indices to triangles: 36 indices
        // become 12.
        node.SetSubset(s, {subset.Start, subset.IndexCount / 3});
    }

    const CPagedVertexArray& data = buffer->GetModelData();
    const int32_t vertexCount = data.GetCount();
    node.AllocPositions(vertexCount);
    // Normals and texture coordinates are written for every vertex, so the node meets the length
    // rule in CheckArrays.
    node.AllocNormals(vertexCount);
    node.AllocTexCoords(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const CModelVertex& vertex = data.GetAt(i);
        node.SetPosition(i, {vertex.Position.x, vertex.Position.y, vertex.Position.z});
        node.SetNormal(i, {vertex.Normal.x, vertex.Normal.y, vertex.Normal.z});
        node.SetTexCoord(i, {vertex.TexCoord.x, vertex.TexCoord.y});
    }

    // Division drops indices that do not complete a triangle: 10 indices give 3 faces.
    const int32_t faceCount = data.GetIndexCount() / 3;
    node.AllocFaces(faceCount);
    for (int32_t f = 0; f < faceCount; ++f) {
        CCFModelFace face;
        for (int32_t corner = 0; corner < 3; ++corner) {
            const auto index = static_cast<uint32_t>(data.GetIndex(3 * f + corner));
            face.position[corner] = index;
            face.normal[corner] = index;
            face.texCoord[corner] = index;
        }
        node.SetFace(f, face);
    }
}

/*
 * Implements the mesh node: it gathers vertices and faces in an editable mesh, turns them into
 * geometry in a shared buffer, and tests rays against that buffer. AddVertices starts a mesh, and
 * faces, texture coordinates, normals and smoothing masks can only follow it because they are
 * checked against or cut to what is already there. BuildMesh then applies the subsets' shading,
 * computes normals on copies and ends in CommitMesh, which fills the buffer and empties the
 * editable mesh. Material children are kept in a map by subset index beside the node's own child
 * list, and Intersect reads that map for culling. Pick builds on Intersect and records the nearest
 * hit in the query.
 */
#include "components/model/Model.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "components/asset/ComponentErrors.h"
#include "components/node/Material.h"
#include "components/traversal/PickRequest.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/errors/Log.h"
#include "foundation/math/MatrixRoutines.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

// ---------------------------------------------------------------------------
// The buffer holder

CModelBufferHolder::CModelBufferHolder() : m_Buffer(new CModelBuffer()) {}

CGUID CModelBufferHolder::GetBufferUniqueId() const
{
    CModelBuffer* buffer = m_Buffer.Get();
    return buffer ? *buffer->GetUniqueID() : CGUID();
}

// The id is stored in the buffer, not in the holder, so every model sharing the buffer sees the
// change.
void CModelBufferHolder::SetBufferUniqueId(const CGUID& id)
{
    if (CModelBuffer* buffer = m_Buffer.Get())
        buffer->SetUniqueID(id);
}

CGUID CModelBufferHolder::GetBufferContentId() const
{
    CModelBuffer* buffer = m_Buffer.Get();
    return buffer ? *buffer->GetContentID() : CGUID();
}

void CModelBufferHolder::SetBufferContentId(const CGUID& id)
{
    if (CModelBuffer* buffer = m_Buffer.Get())
        buffer->SetContentID(id);
}

// ---------------------------------------------------------------------------
// Life

CModel::CModel() : CNode(GetComponentTypeName(kTypeModel), kTypeModel)
{
    GetBoundsItemForUpdate(kOwnBounds).Color.SetBytes(255, 0, 0, 255);
    GetBoundsItemForUpdate(kSubtreeBounds).Color.SetBytes(128, 0, 0, 255);
}

CModel::~CModel()
{
    // Children may outlive the model; the map only names them.
    m_MaterialBuffer.clear();
}

void CModel::Initialize(IActivationHost* host)
{
    CNode::Initialize(host);
    // The default material belongs to the buffer, which several models may share. The memento test
    // keeps a second model from initialising it again.
    if (CModelBuffer* buffer = m_Buffer.Get())
        if (!buffer->GetDefaultMaterial()->HasMemento())
            buffer->GetDefaultMaterial()->Initialize(host);
}

void CModel::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "model assigned from nothing");
    if (other == this || other->GetTypeCode() != kTypeModel)
        return;
    const auto* model = dynamic_cast<const CModel*>(other);
    if (!model)
        return;
    CNode::Assign(other);
    m_SourceInfo = model->m_SourceInfo;
    // The flag is copied without the compressed bytes. While it is set, CommitMesh on this model
    // leaves the shared buffer's geometry alone; ClearMesh, and so AddVertices, resets it.
    m_HasCompressedData = model->m_HasCompressedData;
    m_Buffer = model->m_Buffer;
}

// ---------------------------------------------------------------------------
// The walk

bool CModel::PreTraverse(CUpdateMessenger& context)
{
    if (!CNode::PreTraverse(context))
        return false;
    // PostTraverse reads and drops this entry, so the two must stay paired or the parent would
    // read a child's transparency.
    context.GetTransparencyStack().Push(false);
    return true;
}

void CModel::PostTraverse(CUpdateMessenger& context)
{
    CNode::PostTraverse(context);
    // Top has to be read before Drop; afterwards the stack shows the entry that was there before
    // this model.
    SetTransparent(context.GetTransparencyStack().Top());
    context.GetTransparencyStack().Drop();
    if (CFrameStatistics* statistics = context.GetFrameStatistics())
        ++statistics->VisitedModels;
}

// ---------------------------------------------------------------------------
// Children

void CModel::AddChild(CAsset* child)
{
    // Only a material that already has its memento is mapped. When two materials name the same
    // subset, the one added last takes the entry.
    if (child && child->GetTypeCode() == kTypeMaterial && child->HasMemento()) {
        auto* material = static_cast<CMaterial*>(child);
        m_MaterialBuffer[material->GetSubsetIndex()] = material;
    }
    CNode::AddChild(child);
}

void CModel::RemoveChild(CAsset* child)
{
    if (child && child->GetTypeCode() == kTypeMaterial && child->HasMemento()) {
        auto* material = static_cast<CMaterial*>(child);
        CModelBuffer* buffer = m_Buffer.Get();
        // A material that took the subset over before this one left keeps it.
        auto entry = m_MaterialBuffer.find(material->GetSubsetIndex());
        // A subset with no entry also gets the default material here. With materials A then B on
        // subset 2, removing A leaves B mapped, while removing B maps the default and does not
        // bring A back.
        if (entry == m_MaterialBuffer.end() || entry->second == material)
            m_MaterialBuffer[material->GetSubsetIndex()] = buffer ? buffer->GetDefaultMaterial() : nullptr;
    }
    CNode::RemoveChild(child);
}

CMaterial* CModel::GetSubsetMaterial(int32_t subsetIndex) const
{
    // Looks up with find, since indexing the map would insert a null entry for each subset asked
    // about.
    auto entry = m_MaterialBuffer.find(subsetIndex);
    return entry == m_MaterialBuffer.end() ? nullptr : entry->second;
}

void CModel::SetSubsetMaterialEntry(int32_t subsetIndex, CMaterial* material)
{
    m_MaterialBuffer[subsetIndex] = material;
}

// ---------------------------------------------------------------------------
// Buffer sharing

void CModel::ShareBufferFrom(CAsset* other, const CGUID& /*contentId*/)
{
    // Unlike Assign, a null source is ignored rather than raised. Only the handle changes: node
    // state, source info and the own bounds box stay as they are.
    if (!other || other == this || other->GetTypeCode() != kTypeModel)
        return;
    auto* model = dynamic_cast<CModel*>(other);
    if (model && model->m_Buffer.Get() && model->m_Buffer.Get() != m_Buffer.Get())
        m_Buffer = model->m_Buffer;
}

void CModel::SwapGeometry(CModel& other)
{
    // Both handles are checked before anything is exchanged, so a refusal leaves both models
    // untouched. Materials, source info and the editable meshes are not swapped.
    ZV_CHECK(m_Buffer.Get(), kErrorGeneric, "model without a buffer");
    ZV_CHECK(other.m_Buffer.Get(), kErrorGeneric, "other model without a buffer");
    m_Buffer.SwapContents(other.m_Buffer);
    std::swap(GetBoundsItemForUpdate(kOwnBounds).Box, other.GetBoundsItemForUpdate(kOwnBounds).Box);
}

// ---------------------------------------------------------------------------
// Properties

const float& CModel::GetOpacity() const
{
    return GetMemento().GetFloat(kPropertyOpacity);
}

void CModel::SetOpacity(float opacity)
{
    GetMemento().SetFloat(kPropertyOpacity, opacity);
}

// ---------------------------------------------------------------------------
// The editable mesh

void CModel::AddVertices(int32_t count, const float* positions)
{
    // The checks come before ClearMesh, so a refused call keeps the previous mesh. An accepted one
    // drops the old faces too, which is why faces must be added after the vertices.
    ZV_CHECK(count >= 0, kErrorGeneric, "negative vertex count");
    ZV_CHECK(count == 0 || positions, kErrorGeneric, "vertex positions missing");
    ClearMesh(true);
    m_VertexList.resize(static_cast<size_t>(count));
    // ClearMesh has just reset this box, so after the loop it encloses exactly the new positions.
    CBoundingBox& box = GetBoundsItemForUpdate(kOwnBounds).Box;
    for (int32_t i = 0; i < count; ++i) {
        CVector3& position = m_VertexList[i].Vertex.Position;
        position.Set(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        box.AddPoint(position);
    }
}

void CModel::SetTexCoords(int32_t count, const float* uvPairs)
{
    if (!uvPairs)
        return;
    // The count is cut to the vertices present: 10 pairs for 4 vertices write 4, and a negative
    // count writes none.
    const int32_t n = std::min(std::max(count, 0), static_cast<int32_t>(m_VertexList.size()));
    for (int32_t i = 0; i < n; ++i)
        m_VertexList[i].Vertex.TexCoord = CVector2(uvPairs[2 * i], uvPairs[2 * i + 1]);
}

void CModel::SetNormals(int32_t count, const float* normals)
{
    if (!normals)
        return;
    // Cut to the vertex list in the same way, so surplus normals are ignored and vertices past the
    // count keep theirs.
    const int32_t n = std::min(std::max(count, 0), static_cast<int32_t>(m_VertexList.size()));
    for (int32_t i = 0; i < n; ++i)
        m_VertexList[i].Vertex.Normal.Set(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
}

namespace {

// Shared by the 16-bit and 32-bit entry points. Every index is checked before the first face is
// appended, so one bad index refuses the whole batch and leaves the list unchanged. With no
// vertices yet, any face is refused.
template <class Index>
void AppendFaces(std::vector<ModelEditFace>& faces, int32_t count, const Index* triples, size_t vertexCount)
{
    ZV_CHECK(count >= 0, kErrorGeneric, "negative face count");
    ZV_CHECK(count == 0 || triples, kErrorGeneric, "face indices missing");
    // Counted in 64 bits because three times a large count does not fit in 32: 1,000,000,000 faces
    // have 3,000,000,000 indices.
    for (int64_t k = 0; k < static_cast<int64_t>(count) * 3; ++k)
        ZV_CHECK(triples[k] >= 0 && static_cast<size_t>(triples[k]) < vertexCount, kErrorGeneric,
                 "face names a vertex that is not there");
    faces.reserve(faces.size() + static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f) {
        ModelEditFace face;
        for (int c = 0; c < 3; ++c)
            face.Indices[c] = static_cast<int32_t>(triples[3 * f + c]);
        faces.push_back(face);
    }
}

}  // namespace

void CModel::AddFaces16(int32_t count, const uint16_t* triples)
{
    AppendFaces(m_FaceList, count, triples, m_VertexList.size());
}

void CModel::AddFaces32(int32_t count, const int32_t* triples)
{
    AppendFaces(m_FaceList, count, triples, m_VertexList.size());
}

void CModel::SetSmoothingGroups(int32_t count, const uint32_t* masks)
{
    if (!masks)
        return;
    // Masks apply to faces already added, in the order they were added; a later AddFaces call
    // starts its faces at mask 0 again.
    const int32_t n = std::min(std::max(count, 0), static_cast<int32_t>(m_FaceList.size()));
    for (int32_t f = 0; f < n; ++f)
        m_FaceList[f].SmoothingMask = masks[f];
}

void CModel::AddSubset(CMaterial* material, int32_t start, int32_t triangleCount)
{
    // The subset goes into the buffer, so all models sharing it get it. AddChild maps the material
    // by the material's own subset index, not by the position this subset takes in the buffer.
    m_Buffer->AddSubset({material, start, triangleCount, false});
    if (material)
        AddChild(material);
}

void CModel::SetSourceInfo(int32_t kind, uint32_t length, const void* data)
{
    m_SourceInfo.Kind = kind;
    // The old bytes go even when no new ones are given, so a null pointer or zero length leaves
    // the new kind with empty data.
    m_SourceInfo.Data.clear();
    if (data && length) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_SourceInfo.Data.assign(bytes, bytes + length);
    }
}

void CModel::SetCompressedData(int32_t length, const void* data)
{
    // Clearing comes first and is unconditional: an empty block still discards the vertices, faces
    // and box, and leaves the flag false.
    ClearMesh(true);
    if (length > 0 && data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_CompressedData.assign(bytes, bytes + length);
        m_HasCompressedData = true;
    }
}

void CModel::ClearMesh(bool resetBounds)
{
    // Swapping with an empty temporary releases the memory, which clear() would keep as capacity.
    std::vector<ModelEditVertex>().swap(m_VertexList);
    std::vector<ModelEditFace>().swap(m_FaceList);
    std::vector<uint8_t>().swap(m_CompressedData);
    m_HasCompressedData = false;
    if (resetBounds)
        GetBoundsItemForUpdate(kOwnBounds).Box.Reset();
}

// Hands out the faces in list order, each subset taking the next IndexCount / 3 of them. Subsets
// with 12 and 6 indices cover faces 0 to 3 and 4 to 5. The faces must therefore be added in subset
// order, and the subsets must exist before BuildMesh. Faces beyond the last subset keep their
// shade type.
void CModel::ApplyFaceShading()
{
    const CModelBuffer& buffer = *m_Buffer;
    size_t face = 0;
    for (int32_t s = 0; s < buffer.GetSubsetCount() && face < m_FaceList.size(); ++s) {
        const ModelSubset& subset = buffer.GetSubset(s);
        // A material not yet bound to a presentation has the default shading.
        const int32_t shadeType =
            subset.Material && subset.Material->HasMemento() ? subset.Material->GetShadeType() : 1;
        const size_t triangles = static_cast<size_t>(std::max(subset.IndexCount / 3, 0));
        for (size_t n = 0; n < triangles && face < m_FaceList.size(); ++n, ++face)
            m_FaceList[face].ShadeType = shadeType;
    }
}

namespace {

// The failure, logged with its reason, as a result code.
int32_t LogMeshFailure(const char* step, uint32_t code, const char* reason)
{
    ZV_LOG(LOG_SCENE, u"COMPONENT: %S failed (0x%08lX%S%S)", step, static_cast<unsigned long>(code),
           reason[0] ? ": " : "", reason);
    // Error codes have the top bit set, so the result is negative: 0x80004005 becomes -2147467259,
    // while success is 0.
    return static_cast<int32_t>(code);
}

}  // namespace

int32_t CModel::BuildMesh()
{
    try {
        // Runs before the copies are taken, so that the faces given to BuildMeshNormals carry
        // their shade types.
        ApplyFaceShading();
        // On copies, so a refusal leaves the mesh as it was.
        std::vector<ModelEditVertex> vertices = m_VertexList;
        std::vector<ModelEditFace> faces = m_FaceList;
        BuildMeshNormals(vertices, faces);
        // Reached only when the normals were built without an exception; the moves hand over
        // storage and allocate nothing.
        m_VertexList = std::move(vertices);
        m_FaceList = std::move(faces);
    } catch (const CZVExceptionClass& error) {
        return LogMeshFailure("building the mesh", error.GetCode(), error.GetReason());
    } catch (const std::bad_alloc&) {
        return LogMeshFailure("building the mesh", kErrorGeneric, "out of memory");
    }
    // CommitMesh catches and logs its own failures, so its code is passed on as it is. After such
    // a failure the smoothed mesh is still in the lists.
    return CommitMesh();
}

int32_t CModel::CommitMesh()
{
    try {
        CModelBuffer& buffer = *m_Buffer;
        // With compressed data the buffer keeps the geometry it has and the editable lists are
        // left alone; only the source info below is written.
        if (!m_HasCompressedData) {
            std::vector<CModelVertex> vertices(m_VertexList.size());
            for (size_t i = 0; i < m_VertexList.size(); ++i)
                vertices[i] = m_VertexList[i].Vertex;
            std::vector<int32_t> indices(m_FaceList.size() * 3);
            // Flattens the faces to three indices each, so face 2 fills entries 6 to 8.
            for (size_t f = 0; f < m_FaceList.size(); ++f)
                std::copy_n(m_FaceList[f].Indices, 3, indices.begin() + static_cast<std::ptrdiff_t>(3 * f));
            // Checked before the casts below, which would otherwise turn a larger size into a
            // wrong count.
            ZV_CHECK(indices.size() <= static_cast<size_t>(INT32_MAX), kErrorGeneric, "too many faces");
            const auto indexCount = static_cast<int32_t>(indices.size());
            const auto vertexCount = static_cast<int32_t>(vertices.size());
            buffer.SetGeometry(indexCount, indices.data(), vertexCount, vertices.data());
            // The lists are emptied only once SetGeometry has returned. If it throws, the handlers
            // below report the failure and the mesh is still here.
            std::vector<ModelEditVertex>().swap(m_VertexList);
            std::vector<ModelEditFace>().swap(m_FaceList);
        }
        buffer.SetSourceInfo(m_SourceInfo.Kind, static_cast<uint32_t>(m_SourceInfo.Data.size()),
                             m_SourceInfo.Data.empty() ? nullptr : m_SourceInfo.Data.data());
    } catch (const CZVExceptionClass& error) {
        return LogMeshFailure("committing the mesh", error.GetCode(), error.GetReason());
    } catch (const std::bad_alloc&) {
        return LogMeshFailure("committing the mesh", kErrorGeneric, "out of memory");
    }
    return 0;
}

int32_t CModel::Generate(const int32_t& /*p1*/, const int32_t& /*p2*/, const int32_t& /*p3*/)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Rays

bool CModel::Intersect(bool acceptCulled, const CVector3& origin, const CVector3& direction, float& distanceSquared,
                       int32_t* subsetIndex, CVector3* hitPoint, CVector3* hitNormal, bool boundsCheck)
{
    CModelBuffer* buffer = m_Buffer.Get();
    if (!buffer)
        return false;
    CMatrix44 toModel = GetWorldMatrix();
    // A zero result is taken as no inverse, as for a model scaled flat; such a model cannot be
    // hit.
    if (toModel.Invert() == 0.0f)
        return false;
    CVector3 localOrigin = origin;
    localOrigin.Transform(toModel, true);
    CVector3 localDirection = direction;
    localDirection.Transform(toModel, false);
    // Scale in the world matrix changes the direction's length, so it is made a unit vector again
    // for the tests in model space.
    localDirection.Normalize();
    // The box test comes first to spare the triangle test for rays that miss the model altogether.
    if (!IntersectRayBox(localOrigin, localDirection, distanceSquared, GetBoundsItem(kOwnBounds).Box, boundsCheck))
        return false;

    // Without a material for subset 0 both sides count.
    const CMaterial* material = GetSubsetMaterial(0);
    const int32_t culling = material && material->HasMemento() ? material->GetCulling() : 0;
    bool acceptFront = true;
    bool acceptBack = true;
    // Culling 1 drops front faces, any other non-zero value drops back faces, and acceptCulled
    // brings the dropped side back. With culling 1 and acceptCulled false, only back faces can be
    // hit.
    if (culling == 1)
        acceptFront = acceptCulled;
    else if (culling != 0)
        acceptBack = acceptCulled;

    int32_t subset = -1;
    CVector3 localHit;
    if (!buffer->Intersect(acceptFront, acceptBack, localOrigin, localDirection, &subset, &localHit, hitNormal))
        return false;
    // Distances in model space differ with each model's scale, so the hit is taken back to world
    // space before it is compared with hits on other models.
    CVector3 worldHit = localHit;
    worldHit.Transform(GetWorldMatrix(), true);
    const float distance = (worldHit - origin).LengthSquared();
    // A hit at exactly the same distance loses, so the earlier one stays. Written as a negated
    // less-than, the test also refuses a distance that is not a number.
    if (!(distance < distanceSquared))
        return false;
    distanceSquared = distance;
    if (subsetIndex)
        *subsetIndex = subset;
    if (hitPoint && hitNormal) {
        *hitPoint = worldHit;
        hitNormal->Transform(GetWorldMatrix(), false);
    }
    return true;
}

bool CModel::Pick(CPickRequest& query)
{
    if (!CNode::Pick(query))
        return false;
    // With neither a pickable subtree nor client mode the answer is true without a ray test, and
    // the hit fields stay as they were.
    if (!IsSubtreePickable() && !IsClientModeSet())
        return true;
    int32_t subset = -1;
    // BestDistance is passed by reference: a hit lowers it, so a model tested later must be nearer
    // to replace this one. On a miss the function returns before the fields below are touched.
    if (!Intersect(query.AcceptCulled, query.RayOrigin, query.RayDirection, query.BestDistance, &subset, nullptr,
                   nullptr, false))
        return false;
    query.HitIndex = subset;
    // The material child at the hit subset's position; none when there are
    // fewer material children.
    query.HitObject = GetChild(kTypeMaterial, subset);
    query.HitAsset = this;
    query.HitDepth = query.Depth;
    return true;
}

// ---------------------------------------------------------------------------
// Reports

void CModel::ReportMemory(CTrackedObject& record)
{
    // Sizes count the elements in use, not the reserved capacity.
    record.AddMemberSize("m_VertexList", static_cast<int32_t>(m_VertexList.size() * sizeof(ModelEditVertex)));
    record.AddMemberSize("m_FaceList", static_cast<int32_t>(m_FaceList.size() * sizeof(ModelEditFace)));
    record.AddMemberSize("m_SourceInfo", static_cast<int32_t>(m_SourceInfo.Data.size()));
    record.AddMemberSize("m_CompressedData", static_cast<int32_t>(m_CompressedData.size()));
    record.AddMemberSize("m_MaterialBuffer", 8 * static_cast<int32_t>(m_MaterialBuffer.size()));
    // The buffer's members go into this model's record, so models sharing one buffer each report
    // it and their totals overlap.
    if (CModelBuffer* buffer = m_Buffer.Get())
        buffer->ReportMembers(record);
    CNode::ReportMemory(record);
}

void CModel::WriteHtmlReport(CString& text)
{
    CNode::WriteHtmlReport(text);
    text.Append(u"\r\n<div class='model'>");
    text.Append(u"</div>");
}

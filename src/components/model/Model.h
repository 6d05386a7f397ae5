// The mesh component: a positioned node that draws the geometry of a shared
// model buffer with the materials hung under it, one per subset. Loaders and
// the procedural primitives build the geometry through the editable mesh
// (vertices, faces, texture coordinates, smoothing groups); BuildMesh turns
// it into smoothed, split buffer geometry. Models and their clones share one
// buffer.
//
// Mesh input comes from files and scripts: counts and indices are checked at
// the door, and a failure to commit the mesh leaves the buffer as it was and
// is reported to the caller.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "components/model/ModelBuffer.h"
#include "components/model/ModelMesh.h"
#include "components/node/Node.h"
#include "components/traversal/RenderObject.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/values/ZVSharedPtr.h"

class CMaterial;
struct CPickRequest;

// Holds the model's buffer handle; the ids are the buffer's.
class CModelBufferHolder {
public:
    CModelBufferHolder();
    CModelBufferHolder(const CModelBufferHolder&) = delete;
    CModelBufferHolder& operator=(const CModelBufferHolder&) = delete;
    virtual ~CModelBufferHolder() = default;

    // The null id while the handle is empty.
    virtual CGUID GetBufferUniqueId() const;
    virtual void SetBufferUniqueId(const CGUID& id);
    virtual CGUID GetBufferContentId() const;
    virtual void SetBufferContentId(const CGUID& id);

protected:
    ZVSharedPtr<CModelBuffer> m_Buffer;
};

class CModel : public CNode, public CModelBufferHolder {
public:
    CModel();
    ~CModel() override;

    // The node's binding, and the buffer's default material with the same host.
    void Initialize(IActivationHost* host) override;
    // From another model (primitives too), not itself: the node state, the
    // source info, whether it had compressed data, and its buffer, shared.
    // Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // Pushes a clear transparency entry for the materials below.
    bool PreTraverse(CUpdateMessenger& context) override;
    // Blended when a material below said so; counted in the statistics.
    void PostTraverse(CUpdateMessenger& context) override;
    IRenderObject* GetRenderItem() override { return &m_RenderItem; }
    // A material child maps its SubsetIndex to itself.
    void AddChild(CAsset* child) override;
    // A material child's subset falls back to the default material.
    void RemoveChild(CAsset* child) override;
    void ReportMemory(CTrackedObject& record) override;
    void WriteHtmlReport(CString& text) override;

    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_Buffer.Get(); }
    CModelBuffer* GetBuffer() const { return m_Buffer.Get(); }
    // Shares another model's buffer (when it holds a different one).
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    // The handles of both models exchange their buffers, so every model
    // sharing either handle sees the exchange; the own-geometry boxes swap
    // too. A model without a buffer raises 0x80004005.
    void SwapGeometry(CModel& other);
    // Holds this buffer from now on (the loader fills buffers directly).
    void SetBuffer(const ZVSharedPtr<CModelBuffer>& buffer) { m_Buffer = buffer; }

    // Picking: after the node's test, a precise ray test where the model or
    // something below listens to the mouse (or in client mode); a hit names
    // the material child of the hit subset.
    bool Pick(CPickRequest& query) override;

    // Percent: the property Opacity.
    const float& GetOpacity() const override;
    void SetOpacity(float opacity) override;

    // ---- The editable mesh

    // Clears the mesh and its box first. Positions are three floats each. A
    // negative count or missing array raises 0x80004005.
    void AddVertices(int32_t count, const float* positions);
    // To the first count vertices in order (never past the vertices or the
    // count).
    void SetTexCoords(int32_t count, const float* uvPairs);
    void SetNormals(int32_t count, const float* normals);
    // Faces with mask 0, shade type 0. Refused with 0x80004005, nothing
    // added: a negative count, a missing array, an index outside the vertices.
    void AddFaces16(int32_t count, const uint16_t* triples);
    void AddFaces32(int32_t count, const int32_t* triples);
    // To the first count faces in order.
    void SetSmoothingGroups(int32_t count, const uint32_t* masks);
    // A subset of the buffer; a given material is also hung as a child.
    void AddSubset(CMaterial* material, int32_t start, int32_t triangleCount);
    void AddSubset(int32_t start, int32_t triangleCount) { AddSubset(nullptr, start, triangleCount); }
    // Replaces the model's source info.
    void SetSourceInfo(int32_t kind, uint32_t length, const void* data);
    const SourceInfo& GetSourceInfo() const { return m_SourceInfo; }
    // Clears the mesh; a non-empty block is kept and stops the mesh from
    // being committed.
    void SetCompressedData(int32_t length, const void* data);
    bool HasCompressedData() const { return m_HasCompressedData; }
    // The whole pipeline, ending with CommitMesh. 0, or the code of the
    // failure (logged; the buffer keeps its geometry).
    int32_t BuildMesh();
    // The mesh into the buffer, then the mesh cleared (not the box); the
    // source info always. 0, or the code of the failure: it is logged, the
    // buffer and the mesh stay as they were.
    int32_t CommitMesh();
    void ClearMesh(bool resetBounds);
    const std::vector<ModelEditVertex>& GetEditVertices() const { return m_VertexList; }
    const std::vector<ModelEditFace>& GetEditFaces() const { return m_FaceList; }

    // ---- Materials

    // Null when the subset has no material.
    CMaterial* GetSubsetMaterial(int32_t subsetIndex) const;
    void SetSubsetMaterialEntry(int32_t subsetIndex, CMaterial* material);

    // ---- Geometry use

    // The world-space ray against the model: true for a hit nearer than
    // distanceSquared (then updated). The culling of subset 0's material
    // decides which sides count (both without one). hitPoint and hitNormal
    // are written only when both are asked for.
    bool Intersect(bool acceptCulled, const CVector3& origin, const CVector3& direction, float& distanceSquared,
                   int32_t* subsetIndex, CVector3* hitPoint, CVector3* hitNormal, bool boundsCheck);
    // The primitive generator: nothing here. 0, or the failure of BuildMesh.
    virtual int32_t Generate(const int32_t& p1, const int32_t& p2, const int32_t& p3);

private:
    // Each subset's faces take its material's ShadeType.
    void ApplyFaceShading();

    CComponentRenderItem<CModel, kRenderTagModel> m_RenderItem{*this};
    std::vector<ModelEditVertex> m_VertexList;
    std::vector<ModelEditFace> m_FaceList;
    SourceInfo m_SourceInfo;
    bool m_HasCompressedData = false;
    std::vector<uint8_t> m_CompressedData;
    std::map<int32_t, CMaterial*> m_MaterialBuffer;
    CInstanceCounter<g_ClassInfo_CModel, CModel> m_Instance;
};

// The shared buffer of a model's geometry: vertex pages, triangle lists, the
// subsets (runs of triangles drawn with one material), a default material and
// where the geometry came from. Models and their clones share one; the
// library caches it, renderers read its pages, scripts morph it towards
// another buffer and cast rays against it.
//
// Geometry comes from files and scripts: counts and indices are checked when
// it is set, and subsets that reach past the index list are cut at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "components/model/PagedVertexArray.h"
#include "media/buffers/SharedBuffer.h"

class CMaterial;

// A run of triangles drawn with one material.
struct ModelSubset {
    // Not owned: the model that added it holds it as a child, or it is the
    // buffer's default material.
    CMaterial* Material = nullptr;
    // The first triangle, in global triangle order.
    int32_t Start = 0;
    // Three per triangle.
    int32_t IndexCount = 0;
    bool UsesDefaultMaterial = false;
};

// Source kinds: a plain mesh, or a procedural primitive (the flag with the
// primitive's bit), which files store in compact form.
constexpr int32_t kSourcePlainMesh = 0x10000001;
constexpr int32_t kSourcePrimitive = 0x20000000;
constexpr int32_t kSourceSphere = 0x20000001;
constexpr int32_t kSourceBox = 0x20000002;
constexpr int32_t kSourcePlane = 0x20000004;
constexpr int32_t kSourceCylinder = 0x20000010;
constexpr int32_t kSourceCone = 0x20000020;

// Where a geometry came from: for a primitive its generator parameters.
struct SourceInfo {
    int32_t Kind = kSourcePlainMesh;
    std::vector<uint8_t> Data;
};

class CModelBuffer : public CSharedBuffer {
public:
    CModelBuffer();
    ~CModelBuffer() override;

    // A model buffer has no library owner: always raises 0x80004005.
    void SetLibrary(CLibrary* library) override;
    // Tells the host's dispatcher that the vertices changed (nothing without a host).
    void NotifyChanged() override;
    // The packed geometry behind the content id: per subset start and index
    // count, per vertex position, normal and texture coordinates, per triangle
    // its three global vertex indices (16-bit, or 32-bit when a page keeps
    // wide indices). Null for an empty buffer.
    const uint8_t* GetData(int32_t& count) override;
    void ReleaseData() override;

    // ---- Geometry

    // Copies the arrays into new pages (appended after any the buffer has).
    // Refused with 0x80004005, nothing changed: negative counts, missing
    // arrays, indices outside the vertices.
    virtual void SetGeometry(const int32_t& indexCount, const int32_t* indices, const int32_t& vertexCount,
                             const CModelVertex* vertices);
    CPagedVertexArray& GetModelData() { return m_ModelData; }
    const CPagedVertexArray& GetModelData() const { return m_ModelData; }
    int32_t GetPolygonCount() const { return m_PolygonCount; }
    int32_t GetUniqueVertexCount() const { return m_UniqueVertices; }

    // ---- Subsets

    // material, Start and a triangle count in IndexCount; a null material
    // becomes the default material (flagged).
    void AddSubset(ModelSubset subset);
    // Nothing for an index outside the subsets; the default flag stays.
    void SetSubsetMaterial(const int32_t& index, CMaterial* material);
    int32_t GetSubsetCount() const { return static_cast<int32_t>(m_Subsets.size()); }
    // Unchecked index.
    const ModelSubset& GetSubset(int32_t index) const { return m_Subsets[index]; }
    CMaterial* GetDefaultMaterial() const { return m_DefaultMaterial.get(); }

    // ---- Source

    // Kind and length always; the bytes only when data is given (else the
    // old bytes stay, as long as the new length allows).
    void SetSourceInfo(int32_t kind, uint32_t length, const void* data);
    // A copy of the bytes, null when there are none; the caller frees it with
    // delete[]. Null outputs raise 0x800455F0.
    void GetSourceInfo(int32_t* kind, int32_t* length, void** data) const;
    const SourceInfo& GetSource() const { return m_SourceInfo; }

    // ---- Use

    // Moves every vertex from the base towards the target's by t (not
    // clamped), from a base frozen when the target changes. A null target or
    // one with another vertex count changes nothing and tells nobody.
    void Morph(const CModelBuffer* target, float t);
    // The nearest triangle of any subset hit by the ray, with the side flags
    // of the ray/triangle test. Outputs other than subsetIndex may be null.
    bool Intersect(bool acceptFront, bool acceptBack, const CVector3& origin, const CVector3& direction,
                   int32_t* subsetIndex, CVector3* hitPoint, CVector3* hitNormal) const;

    void ReportMembers(CTrackedObject& record);
    void WriteHtmlReport(CString& text);

private:
    // The index-list range of a subset, cut to the list.
    void GetSubsetRange(const ModelSubset& subset, int64_t& first, int64_t& end) const;

    std::vector<ModelSubset> m_Subsets;
    CPagedVertexArray m_ModelData;
    SourceInfo m_SourceInfo;
    std::unique_ptr<CMaterial> m_DefaultMaterial;
    CGUID m_MorphSourceID;
    int32_t m_PolygonCount = 0;
    int32_t m_UniqueVertices = 0;
    std::vector<uint8_t> m_RawData;
};

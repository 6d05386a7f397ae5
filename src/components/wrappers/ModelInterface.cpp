/*
 * Forwards material properties to a CMaterial, and mesh building and subset queries to a CModel or
 * its CModelBuffer. The two wrappers meet in AddSubset and SetSubsetMaterial: the model is given
 * the material first, and only then is the material wrapper emptied through TakeMaterial. If the
 * model's call throws, the wrapper therefore still holds the material.
 */
#include "components/wrappers/ModelInterface.h"

#include "components/model/Model.h"
#include "components/model/ModelBuffer.h"
#include "components/node/Material.h"
#include "components/node/Node.h"
#include "components/wrappers/WrapperForwards.h"
#include "foundation/errors/ZVException.h"

IMaterial::IMaterial(CAsset* component)
    : CPropertyAccessorBase(component), m_Material(dynamic_cast<CMaterial*>(component))
{
}

CMaterial& IMaterial::Material() const
{
    return RequireWrapped(m_Material);
}

// clang-format off
ZM_WRAP_COLOR(IMaterial, Diffuse, Material)
ZM_WRAP_COLOR(IMaterial, Specular, Material)
ZM_WRAP_COLOR(IMaterial, Ambient, Material)
ZM_WRAP_SCALAR(IMaterial, float, EmissivePower, Material)
ZM_WRAP_SCALAR(IMaterial, bool, SpecularEnable, Material)
ZM_WRAP_SCALAR(IMaterial, float, SpecularPower, Material)
ZM_WRAP_SCALAR(IMaterial, float, Opacity, Material)
ZM_WRAP_SCALAR(IMaterial, int32_t, BlendMode, Material)
ZM_WRAP_SCALAR(IMaterial, int32_t, Culling, Material)
ZM_WRAP_SCALAR(IMaterial, int32_t, FillMode, Material)
ZM_WRAP_SCALAR(IMaterial, int32_t, SubsetIndex, Material)
ZM_WRAP_SCALAR(IMaterial, int32_t, ZBufferWrite, Material)
ZM_WRAP_SCALAR(IMaterial, int32_t, ShadeType, Material)
// clang-format on

CMaterial* IMaterial::TakeMaterial()
{
    // Saved before the member is cleared, since it is still to be returned.
    CMaterial* material = m_Material;
    m_Material = nullptr;
    // The base has to let go as well; otherwise Destroy on the emptied wrapper would delete a
    // material the model now holds.
    DropComponent();
    return material;
}

IModel::IModel(CNode* node) : CComponentPropertyAccessor(node), m_Model(dynamic_cast<CModel*>(node)) {}

CModel& IModel::Model() const
{
    // GetModel bypasses this check and can return null.
    ZV_CHECK(m_Model, kErrorGeneric, "model wrapper without a model");
    return *m_Model;
}

// clang-format off
int32_t IModel::BuildMesh() { return Model().BuildMesh(); }
void IModel::SetTexCoords(int32_t count, const float* uvPairs) { Model().SetTexCoords(count, uvPairs); }
void IModel::SetNormals(int32_t count, const float* normals) { Model().SetNormals(count, normals); }
// Indices of 16 bits reach vertex 65535 at most; a larger mesh needs AddFaces32.
void IModel::AddFaces16(int32_t count, const uint16_t* triples) { Model().AddFaces16(count, triples); }
void IModel::AddFaces32(int32_t count, const int32_t* triples) { Model().AddFaces32(count, triples); }
void IModel::SetSmoothingGroups(int32_t count, const uint32_t* masks) { Model().SetSmoothingGroups(count, masks); }
void IModel::AddVertices(int32_t count, const float* positions) { Model().AddVertices(count, positions); }
int32_t IModel::CommitMesh() { return Model().CommitMesh(); }
// Uses the model's two-argument AddSubset, whereas AddSubset below with a null wrapper passes a
// null material.
void IModel::AddSubsetWithoutMaterial(int32_t start, int32_t triangleCount) { Model().AddSubset(start, triangleCount); }
void IModel::SetCompressedData(int32_t length, const void* data) { Model().SetCompressedData(length, data); }
// clang-format on

void IModel::AddSubset(IMaterial* material, int32_t start, int32_t triangleCount)
{
    // Fetched first, so a wrapper without a model raises while the material wrapper is still full.
    CModel& model = Model();
    // An emptied wrapper counts as no material. After AddSubset(m, 0, 10), a second AddSubset(m,
    // 10, 5) with the same wrapper passes null.
    model.AddSubset(material ? material->GetMaterial() : nullptr, start, triangleCount);
    if (material)
        material->TakeMaterial();
}

void IModel::SetSubsetMaterial(int32_t index, IMaterial* material)
{
    Model().GetBuffer()->SetSubsetMaterial(index, material ? material->GetMaterial() : nullptr);
    if (material)
        material->TakeMaterial();
}

void IModel::GetSourceInfo(int32_t* kind, int32_t* length, void** data)
{
    Model().GetBuffer()->GetSourceInfo(kind, length, data);
}

CPagedVertexArray* IModel::GetModelData()
{
    // The address of the buffer's own array, not a copy: it is valid no longer than the buffer,
    // and edits through it change the model's data.
    return &Model().GetBuffer()->GetModelData();
}

int32_t IModel::GetSubsetCount()
{
    return Model().GetBuffer()->GetSubsetCount();
}

int32_t IModel::GetSubsetStart(int32_t index)
{
    const CModelBuffer* buffer = Model().GetBuffer();
    // With 3 subsets, indices 0 to 2 pass, while -1 and 3 raise.
    ZV_CHECK(index >= 0 && index < buffer->GetSubsetCount(), kErrorGeneric, "no subset at that index");
    return buffer->GetSubset(index).Start;
}

int32_t IModel::GetSubsetIndexCount(int32_t index)
{
    const CModelBuffer* buffer = Model().GetBuffer();
    ZV_CHECK(index >= 0 && index < buffer->GetSubsetCount(), kErrorGeneric, "no subset at that index");
    // Counted in indices, not in triangles as the triangleCount of AddSubset is.
    return buffer->GetSubset(index).IndexCount;
}

// The Material and Model wrappers. The model's operations that hang a
// material under the model take it as a Material wrapper, which is emptied:
// the model now holds the material.
#pragma once

#include <cstdint>

#include "components/wrappers/ComponentPropertyAccessor.h"
#include "components/wrappers/PropertyAccessorBase.h"
#include "foundation/math/Color.h"

class CMaterial;
class CModel;
class CPagedVertexArray;

class IMaterial : public CPropertyAccessorBase {
public:
    explicit IMaterial(CAsset* component);
    ~IMaterial() override { m_Material = nullptr; }

    virtual void GetDiffuse(CColor& color);
    virtual void SetDiffuse(const CColor& color);
    virtual void GetSpecular(CColor& color);
    virtual void SetSpecular(const CColor& color);
    virtual void GetAmbient(CColor& color);
    virtual void SetAmbient(const CColor& color);
    virtual float GetEmissivePower();
    virtual void SetEmissivePower(float power);
    virtual bool GetSpecularEnable();
    virtual void SetSpecularEnable(bool enabled);
    virtual float GetSpecularPower();
    virtual void SetSpecularPower(float power);
    virtual float GetOpacity();
    virtual void SetOpacity(float opacity);
    virtual int32_t GetBlendMode();
    virtual void SetBlendMode(int32_t mode);
    virtual int32_t GetCulling();
    virtual void SetCulling(int32_t culling);
    virtual int32_t GetFillMode();
    virtual void SetFillMode(int32_t mode);
    virtual int32_t GetSubsetIndex();
    virtual void SetSubsetIndex(int32_t index);
    virtual int32_t GetZBufferWrite();
    virtual void SetZBufferWrite(int32_t mode);
    virtual int32_t GetShadeType();
    virtual void SetShadeType(int32_t type);

    CMaterial* GetMaterial() const { return m_Material; }
    // The material, which the wrapper no longer holds (null when it held none).
    CMaterial* TakeMaterial();

private:
    CMaterial& Material() const;

    CMaterial* m_Material;
};

class IModel : public CComponentPropertyAccessor {
public:
    explicit IModel(CNode* node);
    ~IModel() override { m_Model = nullptr; }

    virtual CModel* GetModel() { return m_Model; }
    virtual int32_t BuildMesh();
    virtual void SetTexCoords(int32_t count, const float* uvPairs);
    virtual void SetNormals(int32_t count, const float* normals);
    virtual void AddFaces16(int32_t count, const uint16_t* triples);
    virtual void AddFaces32(int32_t count, const int32_t* triples);
    virtual void SetSmoothingGroups(int32_t count, const uint32_t* masks);
    virtual void AddVertices(int32_t count, const float* positions);
    // The material wrapper is emptied; a null wrapper adds a subset without one.
    virtual void AddSubset(IMaterial* material, int32_t start, int32_t triangleCount);
    virtual int32_t CommitMesh();
    virtual void AddSubsetWithoutMaterial(int32_t start, int32_t triangleCount);
    virtual void SetCompressedData(int32_t length, const void* data);
    // On the model's buffer; the material wrapper is emptied.
    virtual void SetSubsetMaterial(int32_t index, IMaterial* material);
    virtual void GetSourceInfo(int32_t* kind, int32_t* length, void** data);
    virtual CPagedVertexArray* GetModelData();
    virtual int32_t GetSubsetCount();
    // An index outside the subsets raises the generic failure.
    virtual int32_t GetSubsetStart(int32_t index);
    virtual int32_t GetSubsetIndexCount(int32_t index);

private:
    CModel& Model() const;

    CModel* m_Model;
};

// How a model's surface is drawn: colours, specular and emissive terms, blend
// mode, culling, fill mode, depth writes, shading, and the images and videos
// attached as its textures. A plain component, not a node; models refer to
// their materials per subset.
//
// Each walk the material orders its textures (images with MappingType 2
// after the others, then by Priority) and, at the end of its walk, takes its
// effective opacity from the opacity of the model above it and tells the
// model, through the walk's transparency stack, whether it must blend.
#pragma once

#include <cstdint>
#include <vector>

#include "components/asset/Asset.h"
#include "components/traversal/RenderObject.h"
#include "foundation/errors/ClassInfo.h"
#include "properties/attributes/Attribute.h"

class CImageBase;

// Identifies a material where render tags identify drawn kinds; materials
// are never submitted themselves.
constexpr int32_t kMaterialTag = MakeRenderTag('Z', 'V', 'M', 'A');

// Blend factors, numbered as the fixed-function blend factors are.
enum EBlendFactor : int32_t {
    kBlendOne = 2,
    kBlendSourceColor = 3,
    kBlendSourceAlpha = 5,
    kBlendInverseSourceAlpha = 6,
    kBlendDestinationColor = 9,
    kBlendInverseDestinationColor = 10,
};

class CMaterial : public CAsset {
public:
    // Effective opacities within this of 0 or 1 count as 0 or 1.
    static constexpr float kOpacityMargin = 0.005f;

    CMaterial();

    // From another material only: the base state. Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // Re-orders the textures when their order keys changed.
    bool PreTraverse(CUpdateMessenger& context) override;
    // The effective opacity, and the blend need ORed into the top of the
    // walk's transparency stack.
    void PostTraverse(CUpdateMessenger& context) override;
    // An image or video joins the texture list once it is a child.
    void AddChild(CAsset* child) override;
    // An image or video leaves the texture list (its first entry).
    void RemoveChild(CAsset* child) override;
    void ReportMemory(CTrackedObject& record) override;

    // The textures in drawing order.
    int32_t GetImageCount() const { return static_cast<int32_t>(m_ImageList.size()); }
    // An index outside the list raises 0x800455F0.
    CImageBase* GetImage(int32_t index) const;

    // The effective opacity of the latest walk, 0 and 1 within the margin
    // of either end snapped to them.
    float GetEffectiveOpacity() const;
    // As computed, not snapped.
    float GetRawEffectiveOpacity() const { return m_EffectiveOpacity; }
    // Whether the blend mode, the effective opacity or a texture with
    // transparency asks for blending.
    bool NeedsBlending() const;
    // The source and destination factors of a blend mode; false for a mode
    // outside 0..6, which has none.
    static bool GetBlendFactors(int32_t blendMode, int32_t& source, int32_t& destination);
    int32_t GetTag() const { return kMaterialTag; }

    // ---- Properties

    // Percent.
    const float& GetOpacity() const;
    void SetOpacity(float opacity);
    const CSharedColor& GetDiffuse() const;
    void SetDiffuse(const CSharedColor& color);
    const CSharedColor& GetSpecular() const;
    void SetSpecular(const CSharedColor& color);
    const CSharedColor& GetAmbient() const;
    void SetAmbient(const CSharedColor& color);
    float GetEmissivePower() const;
    void SetEmissivePower(float power);
    bool GetSpecularEnable() const;
    void SetSpecularEnable(bool enabled);
    float GetSpecularPower() const;
    void SetSpecularPower(float power);
    int32_t GetBlendMode() const;
    void SetBlendMode(int32_t mode);
    int32_t GetCulling() const;
    void SetCulling(int32_t culling);
    int32_t GetFillMode() const;
    void SetFillMode(int32_t mode);
    int32_t GetSubsetIndex() const;
    void SetSubsetIndex(int32_t index);
    int32_t GetZBufferWrite() const;
    void SetZBufferWrite(int32_t mode);
    int32_t GetShadeType() const;
    void SetShadeType(int32_t type);

private:
    // Marks new and changed keys; sorts by key, then Priority, when any changed.
    void OrderTextures();

    // Image and video children that are CImageBase, kept as components so
    // that one being destroyed is still found and removed.
    std::vector<CAsset*> m_ImageList;
    float m_EffectiveOpacity = 1.0f;
    CInstanceCounter<g_ClassInfo_CMaterial, CMaterial> m_Instance;
};

// A positioned light source. Its properties describe the light; the light
// renderers place and aim it with the world matrix it is submitted with
// (it shines in its own frame) and light the layer batch it is submitted in.
// A light is submitted even outside the view frustum, since it still lights
// what is inside.
#pragma once

#include <cstdint>

#include "components/node/Node.h"
#include "components/traversal/RenderObject.h"
#include "foundation/errors/ClassInfo.h"
#include "properties/attributes/Attribute.h"

class CLight;

using CLightRenderItem = CComponentRenderItem<CLight, kRenderTagLight>;

class CLight : public CNode {
public:
    // What the property Source selects: 1 point, 2 spot, any other value
    // directional.
    enum class Kind { Directional, Point, Spot };

    CLight();

    // From another light only: the base and node state. Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    IRenderObject* GetRenderItem() override { return &m_RenderItem; }
    Kind GetKind() const;

    // ---- Properties

    int32_t GetSource() const;
    void SetSource(int32_t source);
    const CSharedColor& GetDiffuse() const;
    void SetDiffuse(const CSharedColor& color);
    const CSharedColor& GetSpecular() const;
    void SetSpecular(const CSharedColor& color);
    const CSharedColor& GetAmbient() const;
    void SetAmbient(const CSharedColor& color);
    float GetRange() const;
    void SetRange(float range);
    float GetBrightness() const;
    void SetBrightness(float brightness);
    // Degrees, the full cone.
    float GetInnerConeAngle() const;
    void SetInnerConeAngle(float degrees);
    float GetOuterConeAngle() const;
    void SetOuterConeAngle(float degrees);
    float GetLinearFade() const;
    void SetLinearFade(float fade);
    float GetExpFade() const;
    void SetExpFade(float fade);

private:
    CLightRenderItem m_RenderItem{*this};
    CInstanceCounter<g_ClassInfo_CLight, CLight> m_Instance;
};

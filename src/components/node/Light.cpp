/*
 * Keeps the settings of a light as memento properties on a positioned node and translates the
 * stored source number into a kind. Nothing here computes lighting. The setters store values as
 * given, without range checks, so whoever reads them must cope with odd ones.
 */
#include "components/node/Light.h"

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

CLight::CLight() : CNode(GetComponentTypeName(kTypeLight), kTypeLight)
{
    // A light may reach things in view while its own place is out of view, so culling must not
    // keep it from being submitted.
    SetAlwaysSubmit(true);
    SetPickExempt(true);
}

void CLight::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "light assigned from nothing");
    // Null raises, but another type of asset or the light itself is passed over silently.
    if (other != this && other->GetTypeCode() == kTypeLight)
        CNode::Assign(other);
}

CLight::Kind CLight::GetKind() const
{
    // The number can be anything a caller has stored, so the default covers 0 and also unknown
    // values: 3 or -1 gives a directional light, never an error.
    switch (GetSource()) {
        case 1:
            return Kind::Point;
        case 2:
            return Kind::Spot;
        default:
            return Kind::Directional;
    }
}

// ---------------------------------------------------------------------------
// Properties

int32_t CLight::GetSource() const
{
    return GetMemento().GetLong(kPropertySource);
}
void CLight::SetSource(int32_t source)
{
    // Stored as it is, even when it names no kind; GetKind does the mapping on each call, so a
    // change takes effect at the next one.
    GetMemento().SetLong(kPropertySource, source);
}
const CSharedColor& CLight::GetDiffuse() const
{
    return GetMemento().GetSharedColor(kPropertyDiffuse);
}
void CLight::SetDiffuse(const CSharedColor& color)
{
    GetMemento().Set(kPropertyDiffuse, CAttribute(color));
}
const CSharedColor& CLight::GetSpecular() const
{
    return GetMemento().GetSharedColor(kPropertySpecular);
}
void CLight::SetSpecular(const CSharedColor& color)
{
    GetMemento().Set(kPropertySpecular, CAttribute(color));
}
const CSharedColor& CLight::GetAmbient() const
{
    return GetMemento().GetSharedColor(kPropertyAmbient);
}
void CLight::SetAmbient(const CSharedColor& color)
{
    GetMemento().Set(kPropertyAmbient, CAttribute(color));
}
float CLight::GetRange() const
{
    return GetMemento().GetFloat(kPropertyRange);
}
void CLight::SetRange(float range)
{
    GetMemento().SetFloat(kPropertyRange, range);
}
float CLight::GetBrightness() const
{
    return GetMemento().GetFloat(kPropertyBrightness);
}
void CLight::SetBrightness(float brightness)
{
    GetMemento().SetFloat(kPropertyBrightness, brightness);
}
float CLight::GetInnerConeAngle() const
{
    return GetMemento().GetFloat(kPropertyInnerConeAngle);
}
void CLight::SetInnerConeAngle(float degrees)
{
    // The inner and outer angles are stored independently: neither setter adjusts the other or
    // keeps the inner one smaller.
    GetMemento().SetFloat(kPropertyInnerConeAngle, degrees);
}
float CLight::GetOuterConeAngle() const
{
    return GetMemento().GetFloat(kPropertyOuterConeAngle);
}
void CLight::SetOuterConeAngle(float degrees)
{
    GetMemento().SetFloat(kPropertyOuterConeAngle, degrees);
}
float CLight::GetLinearFade() const
{
    return GetMemento().GetFloat(kPropertyLinearFade);
}
void CLight::SetLinearFade(float fade)
{
    GetMemento().SetFloat(kPropertyLinearFade, fade);
}
float CLight::GetExpFade() const
{
    return GetMemento().GetFloat(kPropertyExpFade);
}
void CLight::SetExpFade(float fade)
{
    GetMemento().SetFloat(kPropertyExpFade, fade);
}

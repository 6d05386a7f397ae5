// The Light wrapper: the light's properties, colours copied in and out.
#pragma once

#include <cstdint>

#include "components/wrappers/ComponentPropertyAccessor.h"
#include "foundation/math/Color.h"

class CLight;

// Scalars are returned by value, while colours go through a reference that the caller supplies.
class ILight : public CComponentPropertyAccessor {
public:
    explicit ILight(CNode* node);
    // Must not use the light: when Destroy is running, the component has already been deleted.
    ~ILight() override { m_Light = nullptr; }

    virtual int32_t GetSource();
    virtual void SetSource(int32_t source);
    // The caller's colour is a separate object, so editing it afterwards changes nothing until
    // SetDiffuse is called.
    virtual void GetDiffuse(CColor& color);
    virtual void SetDiffuse(const CColor& color);
    virtual void GetSpecular(CColor& color);
    virtual void SetSpecular(const CColor& color);
    virtual void GetAmbient(CColor& color);
    virtual void SetAmbient(const CColor& color);
    virtual float GetRange();
    virtual void SetRange(float range);
    virtual float GetBrightness();
    virtual void SetBrightness(float brightness);
    virtual float GetInnerConeAngle();
    virtual void SetInnerConeAngle(float degrees);
    virtual float GetOuterConeAngle();
    virtual void SetOuterConeAngle(float degrees);
    virtual float GetLinearFade();
    virtual void SetLinearFade(float fade);
    virtual float GetExpFade();
    virtual void SetExpFade(float fade);

private:
    CLight& Light() const;

    // The base's node seen as a light, or null when it is none. Not owned through this pointer.
    CLight* m_Light;
};

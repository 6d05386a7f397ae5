// A reference to a property of another object: the object (by GUID or by
// path text), the property's name and optionally one component of its value
// ("x", "y", "z", "r", "g" or "b"). Reading it gives the property's current
// value. Asset actions copy values through it and every condition leaf
// watches one. It owns neither its resolver nor its target.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "properties/attributes/Attribute.h"

class IVAssetResolver;

class CActionParameter {
public:
    CActionParameter() = default;
    CActionParameter(IVAssetResolver* resolver, const CAttribute& targetReference, const CString& propertyName,
                     const CString& component);
    CActionParameter(const CActionParameter&) = default;
    CActionParameter& operator=(const CActionParameter&) = default;
    virtual ~CActionParameter() = default;

    IVAssetResolver* GetResolver() const { return m_Resolver; }
    void SetResolver(IVAssetResolver* resolver) { m_Resolver = resolver; }
    const CAttribute& GetTargetReference() const { return m_TargetReference; }
    void SetTargetReference(const CAttribute& reference) { m_TargetReference = reference; }
    const CString& GetPropertyName() const { return m_PropertyName; }
    void SetPropertyName(const CString& name) { m_PropertyName = name; }
    const CString& GetComponent() const { return m_Component; }
    void SetComponent(const CString& component) { m_Component = component; }

    // The current value, looked for as a property of the target's class
    // (inherited and default values included), then as one of its behaviour
    // parameters, then as a setting of its time context. Empty when the
    // target is missing, when its component is not attached (unless the
    // client-mode flag is set) or when the name is found nowhere. A shared
    // value is handed out shared; a component letter reduces a shared vector,
    // colour or rotation to one EFLOAT (rotations in degrees), and leaves any
    // other value whole. A target without a memento raises the generic
    // failure; a reference that is neither a GUID nor a text raises the
    // attribute's typed-access failure.
    CAttribute GetValue() const;
    // The tag of what GetValue gives.
    int32_t GetValueType() const { return GetValue().GetType(); }

private:
    IVAssetResolver* m_Resolver = nullptr;
    CAttribute m_TargetReference;
    CString m_PropertyName;
    CString m_Component;
};

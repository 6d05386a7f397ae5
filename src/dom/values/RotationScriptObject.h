// The script class "Rotation": Euler angles kept in radians, shown to
// scripts in degrees through its properties and text form; its vector
// arithmetic works on the radians.
#pragma once

#include "foundation/errors/ClassInfo.h"
#include "foundation/math/Rotation.h"
#include "foundation/values/ZVSharedPtr.h"
#include "script/engine/BaseScriptObjectImpl.h"

// Holds the rotation through a shared handle that can be replaced or empty, so code using
// GetValue() has to test for null, while Checked() throws instead.
class CRotationScriptObject : public BaseScriptObjectImpl<CRotationScriptObject> {
public:
    static constexpr const char* ClassName = "Rotation";
    // Argument and this checks compare this id before casting a native to the class, so no other
    // script class may use it.
    static constexpr int32_t ClassId = 6;
    static constexpr bool Constructible = true;

    CRotationScriptObject() : m_Value(ZVSharedPtr<CRotation>::Make()) {}

    static void BuildProperties(CScriptPropertyBuilder<CRotationScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CRotationScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // Drops the current value for the given one; later writes are seen by whoever else holds that
    // handle.
    void SetValueRef(const ZVSharedPtr<CRotation>& value) { m_Value = value; }
    bool SetValueFromAttribute(const CAttribute& attribute) override;
    bool GetValueAsAttribute(CAttribute* out) const override;
    const ZVSharedPtr<CRotation>& GetValueHolder() const { return m_Value; }
    CRotation* GetValue() const { return m_Value.Get(); }
    CRotation& Checked() const;
    // Takes radians, unlike the properties, and throws on an empty handle.
    void CopyValueFrom(const CVector3& radians) { Checked().SetFrom(radians); }

private:
    float GetDegrees(int32_t tinyId);
    void SetDegrees(float value, int32_t tinyId);
    static bool LookAt(CScriptCallArgs& args);

    ZVSharedPtr<CRotation> m_Value;
    CInstanceCounter<g_ClassInfo_CRotationScriptObject, CRotationScriptObject> m_Instance;
};

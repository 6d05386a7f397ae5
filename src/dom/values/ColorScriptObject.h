// The script class "Color": an RGBA colour with integer channels 0..255, of
// its own or shared with a component property (writes then change the
// property's colour in place).
#pragma once

#include "foundation/math/Color.h"
#include "foundation/values/ZVSharedPtr.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CColorScriptObject : public BaseScriptObjectImpl<CColorScriptObject> {
public:
    static constexpr const char* ClassName = "Color";
    static constexpr int32_t ClassId = 1;
    static constexpr bool Constructible = true;

    CColorScriptObject() : m_Value(ZVSharedPtr<CColor>::Make()) {}

    static void BuildProperties(CScriptPropertyBuilder<CColorScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CColorScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // Shares the handle's colour; the same colour again changes nothing.
    void SetValueRef(const ZVSharedPtr<CColor>& value) { m_Value = value; }
    bool SetValueFromAttribute(const CAttribute& attribute) override;
    bool GetValueAsAttribute(CAttribute* out) const override;
    const ZVSharedPtr<CColor>& GetValueHolder() const { return m_Value; }
    // The colour, or null when bound to an empty handle.
    CColor* GetColor() const { return m_Value.Get(); }

private:
    int32_t GetChannel(int32_t tinyId);
    void SetChannel(int32_t value, int32_t tinyId);
    CColor& Checked() const;

    static bool ToStringNative(CScriptCallArgs& args);
    static bool FromStringNative(CScriptCallArgs& args);
    static bool Negative(CScriptCallArgs& args);
    static bool Scale(CScriptCallArgs& args);
    static bool Contrast(CScriptCallArgs& args);
    static bool Saturation(CScriptCallArgs& args);
    static bool Add(CScriptCallArgs& args);
    static bool Subtract(CScriptCallArgs& args);
    static bool Blend(CScriptCallArgs& args);
    static bool Linear(CScriptCallArgs& args);
    static bool Copy(CScriptCallArgs& args);
    static bool Equals(CScriptCallArgs& args);

    ZVSharedPtr<CColor> m_Value;
};

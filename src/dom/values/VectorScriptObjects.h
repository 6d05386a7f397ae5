// The script classes "Vector" (three components), "Vector2" (two) and
// "ReadOnlyVector" (a read-only view of a component's vector). Vector and
// Vector2 hold their value of their own or share it with a component
// property, so writes through them change the property in place.
#pragma once

#include "dom/values/BorrowedValue.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"
#include "foundation/values/ZVSharedPtr.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CVector3ScriptObject : public BaseScriptObjectImpl<CVector3ScriptObject> {
public:
    static constexpr const char* ClassName = "Vector";
    static constexpr int32_t ClassId = 2;
    static constexpr bool Constructible = true;

    CVector3ScriptObject() : m_Value(ZVSharedPtr<CVector3>::Make()) {}

    static void BuildProperties(CScriptPropertyBuilder<CVector3ScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CVector3ScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    void SetValueRef(const ZVSharedPtr<CVector3>& value) { m_Value = value; }
    bool SetValueFromAttribute(const CAttribute& attribute) override;
    bool GetValueAsAttribute(CAttribute* out) const override;
    const ZVSharedPtr<CVector3>& GetValueHolder() const { return m_Value; }
    CVector3* GetValue() const { return m_Value.Get(); }
    // An empty handle is script error 0 for methods.
    CVector3& Checked() const;
    void CopyValueFrom(const CVector3& value) { Checked().SetFrom(value); }

    // A vector argument: a Vector, a ReadOnlyVector or a Rotation (its
    // radians); null for a null argument; script errors 2 and 3 otherwise.
    static const CVector3* VectorFromArgument(const CScriptCallArgs& args, uint32_t index);

private:
    float GetComponent(int32_t tinyId);
    void SetComponent(float value, int32_t tinyId);
    static bool Set(CScriptCallArgs& args);
    static bool SetVector(CScriptCallArgs& args);

    ZVSharedPtr<CVector3> m_Value;
    CInstanceCounter<g_ClassInfo_CVector3ScriptObject, CVector3ScriptObject> m_Instance;
};

class CVector2ScriptObject : public BaseScriptObjectImpl<CVector2ScriptObject> {
public:
    static constexpr const char* ClassName = "Vector2";
    static constexpr int32_t ClassId = 3;
    static constexpr bool Constructible = true;

    CVector2ScriptObject() : m_Value(ZVSharedPtr<CVector2>::Make()) {}

    static void BuildProperties(CScriptPropertyBuilder<CVector2ScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CVector2ScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    void SetValueRef(const ZVSharedPtr<CVector2>& value) { m_Value = value; }
    bool SetValueFromAttribute(const CAttribute& attribute) override;
    const ZVSharedPtr<CVector2>& GetValueHolder() const { return m_Value; }
    CVector2* GetValue() const { return m_Value.Get(); }
    CVector2& Checked() const;

    // Only a Vector2 with a value; null for a null argument.
    static const CVector2* VectorFromArgument(const CScriptCallArgs& args, uint32_t index);

private:
    float GetComponent(int32_t tinyId);
    void SetComponent(float value, int32_t tinyId);

    static bool ToStringNative(CScriptCallArgs& args);
    static bool FromStringNative(CScriptCallArgs& args);
    static bool Length(CScriptCallArgs& args);
    static bool LengthSquared(CScriptCallArgs& args);
    static bool Normalize(CScriptCallArgs& args);
    static bool Scale(CScriptCallArgs& args);
    static bool Add(CScriptCallArgs& args);
    static bool Subtract(CScriptCallArgs& args);
    static bool Dot(CScriptCallArgs& args);
    static bool MaxVector(CScriptCallArgs& args);
    static bool MinVector(CScriptCallArgs& args);
    static bool Copy(CScriptCallArgs& args);
    static bool Equals(CScriptCallArgs& args);
    static bool Set(CScriptCallArgs& args);
    static bool SetVector(CScriptCallArgs& args);

    ZVSharedPtr<CVector2> m_Value;
    CInstanceCounter<g_ClassInfo_CVector2ScriptObject, CVector2ScriptObject> m_Instance;
};

class CReadOnlyVectorScriptObject : public BaseScriptObjectImpl<CReadOnlyVectorScriptObject> {
public:
    static constexpr const char* ClassName = "ReadOnlyVector";
    static constexpr int32_t ClassId = 4;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CReadOnlyVectorScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CReadOnlyVectorScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);

    // Refers to a vector owned by whoever holds the lifetime token; the
    // reference reads as none once that token is gone.
    void SetVectorRef(const CVector3* vector, std::weak_ptr<const void> lifetime)
    {
        m_Vector.Set(vector, std::move(lifetime));
    }
    bool ViewVector(const CVector3* vector, std::weak_ptr<const void> lifetime) override
    {
        SetVectorRef(vector, std::move(lifetime));
        return true;
    }
    const CVector3* GetVector() const { return m_Vector.Get(); }
    void OnFinalize() override { m_Vector.Clear(); }

private:
    float GetComponent(int32_t tinyId);
    static bool ToStringNative(CScriptCallArgs& args);
    static bool Copy(CScriptCallArgs& args);

    CBorrowedValue<const CVector3> m_Vector;
};

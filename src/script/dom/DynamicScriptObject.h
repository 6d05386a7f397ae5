// The script class "2112": one object per outside native object handed to
// a presentation. It learns the outside object's properties and functions
// when attached and defines them on itself, so two such objects carry
// different members; every read, write and call goes back to the outside
// object on the scripts' thread. An object-valued property of the outside
// object becomes a child "2112" object, kept while its parent lives.
#pragma once

#include <map>

#include "playback/presentation/NativeObject.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CScriptContext;

class CDynamicScriptObject : public BaseScriptObjectImpl<CDynamicScriptObject> {
public:
    static constexpr const char* ClassName = "2112";
    static constexpr int32_t ClassId = 20;
    static constexpr bool Constructible = false;
    // Names travel through buffers of this many characters.
    static constexpr int32_t kNameCapacity = 512;

    static void BuildProperties(CScriptPropertyBuilder<CDynamicScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CDynamicScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // A new object for the outside object, attached and defined on the
    // parent under the outside object's name; raises kErrorScriptObject
    // when the object cannot be made.
    static CDynamicScriptObject* CreateNamed(CScriptContext* context, CBaseScriptObject* parent,
                                             INativeObject* outside);
    // Records the outside object (once; never null) and defines its
    // properties and functions on this object.
    void Attach(INativeObject* outside);
    INativeObject* GetOutsideObject() const { return m_Outside; }

    void GetPropertyById(int32_t id, CScriptValueRef value) override;
    void SetPropertyById(int32_t id, CScriptValueRef value) override;
    void Mark(CScriptTracer& tracer) override;

    // Script value to record: text, number (as a 32-bit float) and boolean;
    // anything else leaves no value. And back: no value and objects give null.
    static void ToDynamicValue(CScriptValueRef value, CDynamicValue& out);
    static void FromDynamicValue(const CDynamicValue& value, CScriptValueRef out);

private:
    static bool CallNative(CScriptCallArgs& args);
    static bool ToStringNative(CScriptCallArgs& args);
    INativeObject& Outside() const;

    INativeObject* m_Outside = nullptr;  // not owned
    // Children for object-valued properties, by property id; traced.
    std::map<int32_t, CDynamicScriptObject*> m_Children;
};

void InstallDynamicScriptClass();

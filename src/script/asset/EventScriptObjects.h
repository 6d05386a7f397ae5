// The two script classes that carry events between scripts and components.
//
// "ZVEvent" is an event record shown to scripts: its name, the script object
// of its target, its bubbling flag, and each parameter of the event as a
// property of the same name while that event is held. Handlers receive a
// fresh one per call; scripts make their own with new and a name, and a
// script assigning to a property the object does not have adds a parameter.
//
// "EventSource" wraps an event name bound to an asset id so that parameters
// of that kind reach scripts; scripts cannot make one.
#pragma once

#include <map>
#include <memory>

#include "foundation/values/GUID.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/Event.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CVAsset;

// Finds the virtual asset of an asset id for an event object; the behaviour
// machinery lends one for the length of a handler call.
class IEventAssetFinder {
public:
    virtual ~IEventAssetFinder() = default;
    virtual CVAsset* FindEventAsset(const CGUID& id) = 0;
};

class CSuperEventScriptObject : public BaseScriptObjectImpl<CSuperEventScriptObject> {
public:
    static constexpr const char* ClassName = "ZVEvent";
    static constexpr int32_t ClassId = 13;
    static constexpr bool Constructible = true;
    // Parameter properties take tiny ids 1..126.
    static constexpr int32_t kLastParameterId = 126;

    static void BuildProperties(CScriptPropertyBuilder<CSuperEventScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CSuperEventScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // Copies the record and the name, then shows the record's parameters as
    // properties (those of the event held before go).
    void SetEvent(const CEvent& event, const CString& name);
    const CEvent& GetEvent() const { return m_Event; }
    CString GetName() const { return m_Name; }
    void SetEventSource(IEventAssetFinder* source) { m_EventSource = source; }

    void GetPropertyById(int32_t id, CScriptValueRef value) override;
    void SetPropertyById(int32_t id, CScriptValueRef value) override;
    // A script's own property adds a parameter, and so does every later
    // assignment to it: a text, a number or a boolean, nothing else.
    void SetNamedPropertyHook(const CString& name, CScriptValueRef value) override;
    void GetPropertyByName(const CString& name, CScriptValueRef value) override;
    void SetPropertyByName(const CString& name, CScriptValueRef value) override;
    void Mark(CScriptTracer& tracer) override;

private:
    CString GetNameProperty(int32_t tinyId);
    void SetNameProperty(CString name, int32_t tinyId);
    CBaseScriptObject* GetObjectOfTarget(int32_t tinyId);
    int32_t GetBubble(int32_t tinyId);
    void SetBubble(int32_t value, int32_t tinyId);
    int32_t GetConstant(int32_t tinyId);
    static bool ToStringNative(CScriptCallArgs& args);

    void RefreshParameterProperties();
    // The script object bound to the asset of the id (null when it has
    // none); raises when there is no event source or no such asset.
    CBaseScriptObject* FindScriptObject(const CGUID& id) const;
    const CString* ParameterName(int32_t id) const;
    // Sets the added parameter from the value and keeps the value as the
    // property reads it back; raises for a value of another kind.
    void SetAddedParameter(const CString& name, CScriptValueRef value);

    int32_t m_NextParameterId = 0;
    CEvent m_Event;
    std::map<int32_t, CString> m_ParameterProperties;
    IEventAssetFinder* m_EventSource = nullptr;
    CString m_Name;
    // The values scripts assigned to the parameters they added, by name.
    std::map<CString, std::unique_ptr<CScriptTracedValue>> m_Added;
};

class CEventSourceScriptObject : public BaseScriptObjectImpl<CEventSourceScriptObject> {
public:
    static constexpr const char* ClassName = "EventSource";
    static constexpr int32_t ClassId = 23;
    static constexpr bool Constructible = false;

    static void BuildProperties(CScriptPropertyBuilder<CEventSourceScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CEventSourceScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    void SetValue(const CNamedGUID& value) { m_Value = value; }
    const CNamedGUID& GetValue() const { return m_Value; }
    bool SetValueFromAttribute(const CAttribute& attribute) override;

private:
    static bool ToStringNative(CScriptCallArgs& args);

    CNamedGUID m_Value;
};

void InstallEventScriptClasses();

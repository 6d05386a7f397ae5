// The script class "Behavior": a behaviour component's script object. Its
// script runs with this object as scope, so the script's functions are the
// object's; "registerForEvent(object, name, function)" binds any function to
// an event of an asset (or of the presentation, for the global events) at
// run time and "unregisterForEvent" with the same arguments drops the binding.
// The bindings go when the behaviour is detached or loses its component.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "foundation/values/GUID.h"
#include "properties/events/IEventListener.h"
#include "script/asset/AssetScriptObject.h"
#include "script/dom/EventGate.h"
#include "script/engine/ScriptValue.h"

class CBehaviorScriptObject : public BaseScriptObjectImpl<CBehaviorScriptObject, CAssetScriptObject>,
                              public IEventListener {
public:
    static constexpr const char* ClassName = "Behavior";
    static constexpr int32_t ClassId = 0x1000400;
    // new Behavior("library://name", parent): an instance of the library's
    // behaviour (an empty behaviour is no behaviour: script error 7).
    static constexpr bool Constructible = true;

    ~CBehaviorScriptObject() override;

    static void BuildProperties(CScriptPropertyBuilder<CBehaviorScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CBaseScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    const CollectionNameMap& GetCollectionMap() const override;
    void Bind(CVAsset* asset) override;

    // (source, event name, function): the function is called with the
    // behaviour as "this" when the event reaches the source's target.
    // Registering the same triple twice keeps one.
    void AddRegistration(const CGUID& source, const CString& name, CScriptValueRef function);
    void RemoveRegistration(const CGUID& source, const CString& name, CScriptValueRef function);
    // Drops every run-time binding.
    void ClearRegistrations();
    // Takes the run-time bindings out of the event registry (false) or puts
    // them back (true), as the behaviour's time context stops and runs again.
    void SetEventsConnected(bool connected);
    int32_t GetRegistrationCount() const { return static_cast<int32_t>(m_Registrations.size()); }

    bool OnEvent(const CEvent& event) override;

    // "mouseEvents": read from the parent's component when there is one;
    // written to the behaviour's own, switching its mouse handlers.
    bool GetMouseEvents(int32_t tinyId);
    void SetMouseEvents(bool on, int32_t tinyId);

private:
    struct Registration {
        CGUID target;
        int32_t eventId;
        CGUID source;
        std::shared_ptr<CScriptValueHolder> function;
    };
    CEventController* Registry() const;
    bool IsListening(const CGUID& target, int32_t eventId) const;
    // Enters the bindings of event ids first..last in the registry (true) or
    // takes them out (false); the bindings themselves stay.
    void SetRangeConnected(int32_t first, int32_t last, bool connected);
    void Reconnect();

    std::vector<Registration> m_Registrations;
    // The registry the bindings are entered in; they leave it with the binding.
    CEventController* m_ListeningIn = nullptr;
    CEventGate m_Gate;
};

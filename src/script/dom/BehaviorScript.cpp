/*
 * Connects the functions of one behaviour's script to the event registry. Run evaluates the text,
 * lists the functions of its context and passes each name to Wire, which records the event
 * handlers in m_Wired and adds a listener where the gate lets the id through. OnEvent finds the
 * function by target and id and calls it by name. The map is the lasting record: closing the gate
 * only takes listeners out of the registry, and Reconnect restores them from the map.
 */
#include "script/dom/BehaviorScript.h"

#include "components/asset/Asset.h"
#include "components/asset/VAssetMediator.h"
#include "playback/vasset/VAsset.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "script/dom/HandlerEvent.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/ScriptEngine.h"

CBehaviorScript::CBehaviorScript(CScriptEngine& engine, CEventController* registry, int32_t key, const CGUID& own,
                                 const CGUID& parent, bool parentIsScene, IVAssetMediator* assets)
    : m_Engine(engine),
      m_Registry(registry),
      m_Key(key),
      m_Own(own),
      m_Parent(parent),
      m_ParentIsScene(parentIsScene),
      m_Assets(assets)
{
}

CBehaviorScript::~CBehaviorScript()
{
    // The registry was given this object as listener, so the entries must go before the object
    // does.
    ClearRegistrations();
    if (m_Scope)
        m_Scope->RemoveRoot();
}

bool CBehaviorScript::Run(const CString& fileName, const CString& text, CBaseScriptObject* scope)
{
    // Running again with the same scope leaves its single root alone; a different scope is rooted
    // before the old one is released.
    if (scope != m_Scope) {
        if (scope)
            scope->AddRoot();
        if (m_Scope)
            m_Scope->RemoveRoot();
        m_Scope = scope;
    }
    // The result is kept until the end because the functions are wired whether or not the script
    // succeeded.
    const bool ran = m_Engine.ExecuteScript(fileName, text, scope, m_Key);
    int32_t count = 0;
    if (!m_Engine.GetFunctionCount(m_Key, &count))
        return ran;
    for (int32_t index = 0; index < count; ++index) {
        CString name;
        if (m_Engine.GetFunctionName(m_Key, index, &name))
            Wire(name);
    }
    return ran;
}

void CBehaviorScript::Wire(const CString& name)
{
    // Id 0 marks a name that is no built-in event, so a script's helper functions stay unwired.
    const int32_t id = GetBuiltInEventId(name);
    // The presentation's freeze and thaw are the components' business.
    if (id == 0 || id == kEventOnGlobalFreeze || id == kEventOnGlobalThaw || !m_Registry)
        return;
    // Attach and detach are awaited at the behaviour itself and a command at its parent; other
    // events go where ResolveEventTarget sends them, starting from the global target when the
    // parent id is null.
    CGUID target;
    if (id == kEventOnAttach || id == kEventOnDetach) {
        target = m_Own;
    } else if (id == kEventOnCommand) {
        if (!m_ParentIsScene)
            return;
        target = m_Parent;
    } else {
        target = ResolveEventTarget(m_Parent == CGUID() ? g_GlobalEventTarget : m_Parent, name);
    }
    // Wired again on a second attach: the registry keeps one listener per
    // target and id, so the function still runs once per event.
    m_Wired[{target, id}] = name;
    // The map entry above is made even when the gate is closed, so that Reconnect can add the
    // listener later.
    if (m_Gate.Passes(id))
        m_Registry->AddListener(target, id, this);
}

void CBehaviorScript::ClearRegistrations()
{
    if (m_Registry) {
        for (const auto& [wired, name] : m_Wired)
            m_Registry->RemoveListener(wired.first, wired.second, this);
    }
    m_Wired.clear();
}

void CBehaviorScript::SetRangeConnected(int32_t first, int32_t last, bool connected)
{
    // The gate must change first, since Reconnect reads it to decide each wiring.
    m_Gate.SetRangeConnected(first, last, connected);
    Reconnect();
}

void CBehaviorScript::SetConnected(bool connected)
{
    m_Gate.SetConnected(connected);
    Reconnect();
}

void CBehaviorScript::Reconnect()
{
    if (!m_Registry)
        return;
    for (const auto& [wired, name] : m_Wired) {
        if (m_Gate.Passes(wired.second))
            m_Registry->AddListener(wired.first, wired.second, this);
        else
            m_Registry->RemoveListener(wired.first, wired.second, this);
    }
}

CVAsset* CBehaviorScript::OwnAsset() const
{
    return m_Assets ? m_Assets->FindById(m_Own) : nullptr;
}

bool CBehaviorScript::OnEvent(const CEvent& event)
{
    auto found = m_Wired.find({event.GetTarget(), event.GetId()});
    // False means not cancelled, so an event without a wiring here goes on.
    if (found == m_Wired.end())
        return false;
    const int32_t id = event.GetId();
    CVAsset* own = OwnAsset();
    // An event the component suppresses skips the function without being cancelled. With no own
    // asset found, nothing is asked and the call goes ahead.
    if (own && own->HasRealAsset() && own->GetRealAsset()->IsEventSuppressed(id))
        return false;
    // A copy: the handler may unwire this very function.
    const CString name = found->second;
    bool cancel = false;
    if (id == kEventOnCommand) {
        const CAttribute arguments[] = {CAttribute(GetEventInternalCommand(event)),
                                        CAttribute(GetEventInternalCommandParam(event))};
        m_Engine.CallFunctionWithAttributes(m_Key, name, arguments, 2, &cancel);
        return cancel;
    }
    CHandlerEvent argument(m_Engine.GetGlobalObject(), m_Registry, RetargetedEvent(event, own));
    // A failed call has been reported to the host; the delivery goes on.
    m_Engine.CallFunction(m_Key, name, argument.Get(), &cancel);
    return cancel;
}

bool CBehaviorScript::CallHandler(const CString& function, const CAttribute* arguments, int32_t count, bool* cancel)
{
    // Cleared before the call so that an earlier answer is not carried over; the caller may also
    // pass null.
    if (cancel)
        *cancel = false;
    // A failed call has been reported to the host; the caller goes on.
    m_Engine.CallFunctionWithAttributes(m_Key, function, arguments, count, cancel);
    return true;
}

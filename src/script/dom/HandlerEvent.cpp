/*
 * Wraps a native event in a script object for the length of a handler call. The constructor makes
 * the object from the class prototype, roots it and fills it through Hold, which can refill the
 * same object later; the destructor cuts it loose. RetargetedEvent stands apart and only changes
 * the target on a copy.
 */
#include "script/dom/HandlerEvent.h"

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "script/asset/AssetScriptObjectStore.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClass.h"

CHandlerEvent::CHandlerEvent(CGlobalScriptObject* global, CEventController* registry, const CEvent& event)
    : m_Global(global), m_Registry(registry)
{
    CBaseScriptObject* prototype = nullptr;
    if (!global || !global->LookupPrototype(CSuperEventScriptObject::ClassId, &prototype) || !prototype ||
        !prototype->GetClassRecord())
        return;
    CBaseScriptObject* made =
        ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), global->GetGlobalContext(), nullptr);
    if (!made || made->GetClassId() != CSuperEventScriptObject::ClassId)
        return;
    m_Object = static_cast<CSuperEventScriptObject*>(made);
    // Rooted before it is filled, so a collection during the filling cannot take it.
    m_Object->AddRoot();
    m_Object->SetEventSource(this);
    Hold(event);
}

void CHandlerEvent::Hold(const CEvent& event)
{
    if (!m_Object)
        return;
    try {
        m_Object->SetEvent(event, m_Registry ? m_Registry->GetEventName(event.GetId()) : CString());
    } catch (const CZevroException&) {
        // An asset parameter that finds no asset: the handler still runs,
        // without the parameters not yet shown.
    }
}

CHandlerEvent::~CHandlerEvent()
{
    if (!m_Object)
        return;
    // A script may keep the object after the call, so its pointer back to this finder must go
    // first. The object itself is left to the collector.
    m_Object->SetEventSource(nullptr);
    m_Object->RemoveRoot();
}

CVAsset* CHandlerEvent::FindEventAsset(const CGUID& id)
{
    CDOMObjectData* data = m_Global ? m_Global->GetDOMObjectData() : nullptr;
    return data ? data->store.FindBoundAsset(id) : nullptr;
}

CEvent RetargetedEvent(const CEvent& event, const CVAsset* ownAsset)
{
    CEvent copy = event;
    // A non-empty GUID in the parameter wins for any event id; the asset's recorded source is
    // consulted only for onAttach.
    const CAttribute* alternate = event.FindParameter(CString(u"AlternateSource"));
    if (alternate && alternate->GetType() == EGUID && alternate->RefGuid() != CGUID())
        copy.SetTarget(alternate->RefGuid());
    else if (event.GetId() == kEventOnAttach && ownAsset && ownAsset->GetAlternateSource() != CGUID())
        copy.SetTarget(ownAsset->GetAlternateSource());
    return copy;
}

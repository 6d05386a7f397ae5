/*
 * Keeps one listener per event id registered for a target, and undoes each registration when the
 * table is destroyed.
 */
#include "playback/presentation/ParamHolderRegistry.h"

#include "playback/presentation/PresentationData.h"
#include "properties/events/EventController.h"
#include "properties/events/IEventListener.h"

CParamHolderRegistry::~CParamHolderRegistry()
{
    CEventController* registry = m_Host ? m_Host->GetEventRegistry() : nullptr;
    for (const auto& [eventId, entry] : m_Entries) {
        // Taken off the registry before deletion, so the registry never holds a freed listener.
        if (registry)
            registry->RemoveListener(m_Target, eventId, entry.listener);
        if (entry.owned)
            delete entry.listener;
    }
}

void CParamHolderRegistry::Add(int32_t eventId, IEventListener* listener, bool owned)
{
    CEventController* registry = m_Host ? m_Host->GetEventRegistry() : nullptr;
    if (registry)
        registry->AddListener(m_Target, eventId, listener);
    // An existing entry stays unchanged, its owned flag included.
    const auto [entry, added] = m_Entries.emplace(eventId, Entry{listener, owned});
    // The recorded listener added again must not be removed or deleted below, as the entry still
    // points to it.
    if (added || entry->second.listener == listener)
        return;
    // Not recorded, so nothing would ever take it off again: it would be left
    // registered after its owner freed it.
    if (registry)
        registry->RemoveListener(m_Target, eventId, listener);
    if (owned)
        delete listener;
}

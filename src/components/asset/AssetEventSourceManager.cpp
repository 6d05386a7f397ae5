#include "components/asset/AssetEventSourceManager.h"

#include "components/asset/Asset.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

CAssetEventSourceManager::~CAssetEventSourceManager()
{
    Release(true);
}

void CAssetEventSourceManager::RegisterSource(int32_t eventId, Callback callback)
{
    m_Registrations.try_emplace(eventId, Registration{callback, false});
    Observe(eventId);
}

void CAssetEventSourceManager::SetRegistry(CEventController* registry)
{
    if (registry == m_Registry)
        return;
    Release(false);
    m_Registry = registry;
    ObserveAll();
}

void CAssetEventSourceManager::SetTargetId(const CGUID& id)
{
    if (id == m_TargetId)
        return;
    Release(false);
    m_TargetId = id;
    ObserveAll();
}

void CAssetEventSourceManager::ObserveAll()
{
    // A callback may register further sources; map iterators survive that.
    for (auto& [eventId, registration] : m_Registrations)
        Observe(eventId);
}

void CAssetEventSourceManager::Observe(int32_t eventId)
{
    if (!m_Registry || m_TargetId.IsNull())
        return;
    CEventListenerList& list = m_Registry->GetOrCreateListenerList(m_TargetId, eventId);
    m_Registrations[eventId].observed = true;
    list.SetOwner(this);
}

CEventListenerList* CAssetEventSourceManager::FindList(int32_t eventId) const
{
    const auto found = m_Registrations.find(eventId);
    if (!m_Registry || found == m_Registrations.end() || !found->second.observed)
        return nullptr;
    return m_Registry->FindListenerList(m_TargetId, eventId);
}

void CAssetEventSourceManager::OnConnect(int32_t eventId)
{
    Notify(eventId, true);
}

void CAssetEventSourceManager::OnDisconnect(int32_t eventId)
{
    Notify(eventId, false);
}

void CAssetEventSourceManager::Notify(int32_t eventId, bool connected)
{
    const auto found = m_Registrations.find(eventId);
    if (found == m_Registrations.end() || !found->second.callback)
        return;
    (m_Owner->*found->second.callback)(m_Owner, connected);
}

bool CAssetEventSourceManager::Dispatch(const CEvent& event)
{
    if (!m_Registry)
        return false;
    m_Registry->SetLatestEvent(event);
    CEventListenerList* list = FindList(event.GetId());
    return list && list->Dispatch(event);
}

bool CAssetEventSourceManager::HasListeners(int32_t eventId) const
{
    const CEventListenerList* list = FindList(eventId);
    return list && list->GetCount() > 0;
}

void CAssetEventSourceManager::Release(bool erase)
{
    for (auto& [eventId, registration] : m_Registrations) {
        if (CEventListenerList* list = FindList(eventId))
            list->ClearOwner(this);
        registration.observed = false;
    }
    if (erase)
        m_Registrations.clear();
}

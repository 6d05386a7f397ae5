/*
 * Ties a component's event sources to the listener lists that a registry keeps per target id and
 * event id. Registrations outlive any one registry or target: they can be made before either is
 * known, and changing either lets go of the old lists and then observes the new ones. Connect and
 * disconnect notices come back by event id and run the callback registered for it on the owning
 * component, while dispatch goes out through the observed list.
 */
#include "components/asset/AssetEventSourceManager.h"

#include <algorithm>

#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

CAssetEventSourceManager::~CAssetEventSourceManager()
{
    Release(true);
}

CAssetEventSourceManager::Registration* CAssetEventSourceManager::Find(int32_t eventId)
{
    for (Registration& registration : m_Registrations)
        if (registration.eventId == eventId)
            return &registration;
    return nullptr;
}

const CAssetEventSourceManager::Registration* CAssetEventSourceManager::Find(int32_t eventId) const
{
    return const_cast<CAssetEventSourceManager*>(this)->Find(eventId);
}

// The first registration of an id wins: a repeat keeps the earlier callback and merely observes
// again.
void CAssetEventSourceManager::RegisterSource(int32_t eventId, Callback callback)
{
    if (Find(eventId) == nullptr)
        m_Registrations.push_back(Registration{eventId, false, CallbackIndex(callback)});
    Observe(eventId);
}

void CAssetEventSourceManager::SetRegistry(CEventController* registry)
{
    if (registry == m_Registry)
        return;
    // Must run before the member changes, because FindList looks the old lists up through the
    // current registry and target.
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

void CAssetEventSourceManager::ReserveSources(int32_t count)
{
    m_Registrations.reserve(static_cast<size_t>(count));
    if (m_Registry && !m_TargetId.IsNull())
        m_Registry->ReserveListenerLists(m_TargetId, static_cast<size_t>(count));
}

void CAssetEventSourceManager::ObserveAll()
{
    // A callback may register further sources, which moves the list: by
    // index, and no entry held across a call.
    for (size_t i = 0; i < m_Registrations.size(); ++i)
        Observe(m_Registrations[i].eventId);
}

void CAssetEventSourceManager::Observe(int32_t eventId)
{
    if (!m_Registry || m_TargetId.IsNull())
        return;
    Registration* registration = Find(eventId);
    if (registration == nullptr)
        return;
    CEventListenerList& list = m_Registry->GetOrCreateListenerList(m_TargetId, eventId);
    // Set before SetOwner, since a callback run from there may register more sources and move the
    // storage this pointer refers to.
    registration->observed = true;
    list.SetOwner(this);
}

CEventListenerList* CAssetEventSourceManager::FindList(int32_t eventId) const
{
    const Registration* registration = Find(eventId);
    if (!m_Registry || registration == nullptr || !registration->observed)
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
    const Registration* registration = Find(eventId);
    if (registration == nullptr || registration->callback == 0)
        return;
    // Copied: the callback may register further sources.
    const Callback callback = m_Callbacks[registration->callback - 1u];
    (m_Owner->*callback)(m_Owner, connected);
}

// Indices are one-based so that 0 can mean no callback: the first distinct callback gets 1 and
// Notify reads slot 0 for it. Registrations sharing a callback share its index.
uint16_t CAssetEventSourceManager::CallbackIndex(Callback callback)
{
    if (!callback)
        return 0;
    const auto known = std::find(m_Callbacks.begin(), m_Callbacks.end(), callback);
    if (known != m_Callbacks.end())
        return static_cast<uint16_t>(known - m_Callbacks.begin() + 1);
    // Each registration's callback is one of the component's own operations:
    // a handful at most, far from the limit of the index.
    ZV_CHECK(m_Callbacks.size() < 0xFFFFu, kErrorGeneric, "too many event source callbacks");
    m_Callbacks.push_back(callback);
    return static_cast<uint16_t>(m_Callbacks.size());
}

bool CAssetEventSourceManager::Dispatch(const CEvent& event)
{
    if (!m_Registry)
        return false;
    // Recorded even when no list is found and the result is false.
    m_Registry->SetLatestEvent(event);
    CEventListenerList* list = FindList(event.GetId());
    return list && list->Dispatch(event);
}

bool CAssetEventSourceManager::HasListeners(int32_t eventId) const
{
    const CEventListenerList* list = FindList(eventId);
    return list && list->GetCount() > 0;
}

// Without erase the registrations stay, unobserved, so ObserveAll can attach them elsewhere.
void CAssetEventSourceManager::Release(bool erase)
{
    for (size_t i = 0; i < m_Registrations.size(); ++i) {
        // Looked up while observed is still set, as FindList returns null once it is cleared.
        if (CEventListenerList* list = FindList(m_Registrations[i].eventId))
            list->ClearOwner(this);
        m_Registrations[i].observed = false;
    }
    if (erase) {
        // Swapping with an empty temporary also frees the capacity, which clear() would keep.
        std::vector<Registration>().swap(m_Registrations);
        std::vector<Callback>().swap(m_Callbacks);
    }
}

/*
 * Keeps a list of listener registrations and mirrors it into the bound event registry while the
 * manager is connected. The vector is the lasting record: disconnecting or unbinding leaves its
 * entries in place, so they can be entered again later. Adding, removing and replacing change the
 * vector first and then, where needed, the registry. An event id of 0 marks an entry still waiting
 * for a registry to turn its name into an id.
 */
#include "properties/events/EventSourceManager.h"

#include "properties/events/EventController.h"

namespace {

constexpr int32_t kBytesPerRegistration = 44;

}  // namespace

CEventSourceManager::~CEventSourceManager()
{
    Disconnect();
}

// The registry may call back into listeners' owners while these run, so each
// registration is copied out and the vector indexed afresh every time.
void CEventSourceManager::EnterAll()
{
    // m_Controller must be bound here. The size is read again on each pass, so an entry appended
    // by a callback is reached in the same loop.
    for (size_t i = 0; i < m_Registrations.size(); ++i) {
        const Registration entry = m_Registrations[i];
        m_Controller->AddListener(entry.source, entry.eventId, entry.listener);
    }
}

void CEventSourceManager::TakeOutAll()
{
    for (size_t i = 0; i < m_Registrations.size(); ++i) {
        const Registration entry = m_Registrations[i];
        m_Controller->RemoveListener(entry.source, entry.eventId, entry.listener);
    }
}

void CEventSourceManager::SetEventController(CEventController* controller)
{
    if (controller == m_Controller)
        return;  // every by-name registration was resolved when it was bound
    // Taking out goes through m_Controller, so it has to run before the pointer is replaced, or
    // the old registry would keep the listeners.
    if (IsEntered())
        TakeOutAll();
    m_Controller = controller;
    // The connected flag survives unbinding, so a registry bound later is filled without another
    // call to Connect.
    if (!controller)
        return;
    for (Registration& entry : m_Registrations) {
        if (entry.eventId == 0) {
            entry.eventId = controller->GetEventId(entry.eventName);
            entry.eventName = CString();
        }
    }
    if (m_Connected)
        EnterAll();
}

void CEventSourceManager::Connect()
{
    if (m_Controller && !m_Connected)
        EnterAll();
    // Set after entering: a listener added by a callback during EnterAll is then just stored by
    // AddListener, and the loop enters it once.
    m_Connected = true;
}

void CEventSourceManager::Disconnect()
{
    if (IsEntered())
        TakeOutAll();
    m_Connected = false;
}

void CEventSourceManager::AddListener(const CGUID& source, int32_t eventId, IEventListener* listener)
{
    m_Registrations.push_back(Registration{source, eventId, CString(), listener});
    if (IsEntered())
        m_Controller->AddListener(source, eventId, listener);
}

void CEventSourceManager::AddListenerByName(const CNamedGUID& source, IEventListener* listener)
{
    if (m_Controller)
        AddListener(source.GetGUID(), m_Controller->GetEventId(source.GetName()), listener);
    else
        m_Registrations.push_back(Registration{source.GetGUID(), 0, source.GetName(), listener});
}

void CEventSourceManager::RemoveListener(const CGUID& source, int32_t eventId, IEventListener* listener)
{
    for (auto it = m_Registrations.begin(); it != m_Registrations.end(); ++it) {
        if (it->source == source && it->eventId == eventId && it->listener == listener) {
            // Erasing invalidates the iterator, so the loop must end here; of two equal
            // registrations, one stays stored.
            m_Registrations.erase(it);
            break;
        }
    }
    if (m_Controller)
        m_Controller->RemoveListener(source, eventId, listener);
}

void CEventSourceManager::RemoveListenerByName(const CNamedGUID& source, IEventListener* listener)
{
    if (m_Controller)
        RemoveListener(source.GetGUID(), m_Controller->GetEventId(source.GetName()), listener);
}

void CEventSourceManager::ReplaceSource(const CNamedGUID& oldSource, const CNamedGUID& newSource,
                                        IEventListener* listener)
{
    const int32_t oldId = m_Controller ? m_Controller->GetEventId(oldSource.GetName()) : 0;
    // Without a registry the waiting registrations differ only by their names.
    auto matches = [&](const Registration& entry) {
        return entry.source == oldSource.GetGUID() && entry.eventId == oldId && entry.listener == listener &&
               (oldId != 0 || entry.eventName == oldSource.GetName());
    };
    size_t index = 0;
    while (index < m_Registrations.size() && !matches(m_Registrations[index]))
        ++index;
    if (index == m_Registrations.size())
        return;
    Registration moved{newSource.GetGUID(), 0, newSource.GetName(), listener};
    if (m_Controller) {
        moved.eventId = m_Controller->GetEventId(newSource.GetName());
        moved.eventName = CString();
    }
    // Overwriting in place keeps the entry's position. It is done before the registry calls, so a
    // callback that changes the vector cannot make the index stale.
    m_Registrations[index] = moved;
    if (IsEntered()) {
        m_Controller->RemoveListener(oldSource.GetGUID(), oldId, listener);
        m_Controller->AddListener(moved.source, moved.eventId, listener);
    }
}

int32_t CEventSourceManager::GetMemoryUsage() const
{
    // Three registrations give 3 * 44 = 132; spare vector capacity is not counted.
    return kBytesPerRegistration * static_cast<int32_t>(m_Registrations.size());
}

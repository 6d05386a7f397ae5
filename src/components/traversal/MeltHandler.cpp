/*
 * Lets a frozen component's subtree take part in updates again for a while. A direct request or a
 * registered event marks the owner, its frozen ancestors and its descendants as needing a melt;
 * the step after the walk turns those marks into the melting state, and a later one that finds no
 * new mark ends it. While the owner is frozen and not melting, events other than mouse events and
 * registered ones are suppressed.
 */
#include "components/traversal/MeltHandler.h"

#include <vector>

#include "components/asset/Asset.h"
#include "properties/events/BuiltInEvents.h"

// The owner must not be null, as its event registry is read here.
CMeltHandler::CMeltHandler(CAsset* owner) : m_Owner(owner), m_Registrations(owner->GetEventRegistry()) {}

void CMeltHandler::MarkForMelt()
{
    if (!m_Owner->IsFrozen())
        return;
    MarkUp();
    MarkDown();
}

void CMeltHandler::MarkUp()
{
    // The first ancestor that is not frozen walks anyway and stays unmarked.
    m_Owner->SetNeedsMelt(true);
    // The climb ends at the first unfrozen ancestor, so a frozen one above that gets no mark.
    for (CAsset* above = m_Owner->GetParent(); above && above->IsFrozen(); above = above->GetParent())
        above->SetNeedsMelt(true);
}

void CMeltHandler::MarkDown()
{
    // An explicit stack replaces recursion. Descendants are marked whether or not they are frozen
    // themselves.
    std::vector<CAsset*> pending{m_Owner};
    while (!pending.empty()) {
        const CAsset* component = pending.back();
        pending.pop_back();
        for (const auto& [kind, children] : component->GetChildMap()) {
            for (CAsset* child : children) {
                child->SetNeedsMelt(true);
                pending.push_back(child);
            }
        }
    }
}

void CMeltHandler::RegisterMeltOnce(int32_t eventId, bool add)
{
    if (add) {
        // -1 stands for every event on removal only, so it cannot be added; an id already
        // registered is not added twice.
        if (eventId == -1 || IsRegistered(eventId))
            return;
        m_Registrations.AddListener(m_Owner->GetVirtualAssetId(), eventId, this);
        return;
    }
    // Copies: each removal changes the stored list.
    const std::vector<CEventSourceManager::Registration> registrations = m_Registrations.GetRegistrations();
    for (const CEventSourceManager::Registration& entry : registrations)
        if (eventId == -1 || entry.eventId == eventId)
            m_Registrations.RemoveListener(entry.source, entry.eventId, entry.listener);
}

bool CMeltHandler::IsRegistered(int32_t eventId) const
{
    for (const CEventSourceManager::Registration& entry : m_Registrations.GetRegistrations())
        if (entry.eventId == eventId)
            return true;
    return false;
}

void CMeltHandler::SetConnected(bool connected)
{
    if (connected)
        m_Registrations.Connect();
    else
        m_Registrations.Disconnect();
}

bool CMeltHandler::OnEvent(const CEvent& /*event*/)
{
    // An event that arrives during a melt sets no new marks and so does not prolong it.
    if (!m_Owner->IsFrozen() || m_Owner->IsMelting())
        return false;
    MarkUp();
    MarkDown();
    return true;
}

void CMeltHandler::AfterTraverse()
{
    AfterTraverseOf(*m_Owner);
}

void CMeltHandler::AfterTraverseOf(CAsset& component)
{
    // Melting lasts from one call to the next unmarked one: the first call finds the mark, sets
    // melting and clears the mark; the second finds none and ends it.
    if (!component.NeedsMelt()) {
        component.SetMelting(false);
        return;
    }
    // Marked children melt with their parent, whatever their depth.
    std::vector<CAsset*> pending{&component};
    while (!pending.empty()) {
        CAsset* melting = pending.back();
        pending.pop_back();
        melting->SetMelting(true);
        melting->SetNeedsMelt(false);
        // The descent stops at an unmarked child, and nothing below it is visited from here.
        for (const auto& [kind, children] : melting->GetChildMap())
            for (CAsset* child : children)
                if (child->NeedsMelt())
                    pending.push_back(child);
    }
}

bool CMeltHandler::IsEventSuppressed(int32_t eventId) const
{
    // The range test relies on the mouse event ids being contiguous between these two.
    const bool mouseEvent = eventId >= kEventOnGroupedMouseOver && eventId <= kEventOnMouseWheel;
    // Registered events must pass, since they are what starts the melt.
    return !mouseEvent && m_Owner->IsFrozen() && !m_Owner->IsMelting() && !IsRegistered(eventId);
}

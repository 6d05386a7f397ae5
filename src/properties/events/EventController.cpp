/*
 * Interns event names in two maps, one per direction, and routes each event to the listener list
 * of its target and id. List lookups pass through ListsOf, which remembers the last target's row,
 * and then search that row by id. The remembered pointer must never outlive its row, so
 * RemoveTarget forgets it before erasing. DispatchEvent stores a copy of the event under the lock
 * and has released it before any listener runs.
 */
#include "properties/events/EventController.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Sizes the memory report counts for each kind of entry.
constexpr int32_t kBytesPerTarget = 28;
constexpr int32_t kBytesPerList = 32;
constexpr int32_t kBytesPerListener = 4;
constexpr int32_t kBytesPerIdByName = 40;
constexpr int32_t kBytesPerNameById = 8;

}  // namespace

int32_t CEventController::GetEventId(const CString& name)
{
    auto found = m_IdsByName.find(name);
    if (found != m_IdsByName.end())
        return found->second;
    // Ids are handed out in rising order and not reused, as nothing here removes a name.
    const int32_t id = m_NextId++;
    m_IdsByName.emplace(name, id);
    m_NamesById.emplace(id, name);
    return id;
}

void CEventController::RegisterEventName(const CString& name, int32_t id)
{
    // emplace leaves an existing key alone, and each map decides for itself: a known name given
    // with a new id adds only the id's entry.
    m_IdsByName.emplace(name, id);
    m_NamesById.emplace(id, name);
    // Keeps GetEventId from issuing a fixed id again. On a new registry, registering 37 moves the
    // next id from 1 to 38; registering 5 afterwards leaves it at 38.
    if (id >= m_NextId)
        m_NextId = id + 1;
}

CString CEventController::GetEventName(int32_t id) const
{
    auto found = m_NamesById.find(id);
    return found == m_NamesById.end() ? CString() : found->second;
}

void CEventController::AddListener(const CGUID& target, int32_t id, IEventListener* listener)
{
    GetOrCreateListenerList(target, id).Add(listener);
}

void CEventController::AddListenerByName(const CGUID& target, const CString& name, IEventListener* listener)
{
    AddListener(target, GetEventId(name), listener);
}

void CEventController::RemoveListener(const CGUID& target, int32_t id, IEventListener* listener)
{
    if (CEventListenerList* list = FindListenerList(target, id))
        list->Remove(listener);
}

void CEventController::RemoveListenerByName(const CGUID& target, const CString& name, IEventListener* listener)
{
    RemoveListener(target, GetEventId(name), listener);
}

void CEventController::RemoveTarget(const CGUID& target)
{
    const auto lists = m_Listeners.find(target);
    if (lists == m_Listeners.end())
        return;
    // Owners and ids are copied out first, because the erase destroys the lists they are read
    // from.
    std::vector<std::pair<IEventListenerListOwner*, int32_t>> owners;
    for (const auto& list : lists->second.Lists())
        if (list->GetOwner())
            owners.emplace_back(list->GetOwner(), list->GetEventId());
    // ListsOf would otherwise return a pointer to the erased row the next time this target is
    // asked for.
    if (m_RecentLists == &lists->second)
        m_RecentLists = nullptr;
    m_Listeners.erase(lists);
    // Told once the lists are gone, so an owner that looks its list up again
    // finds none.
    for (const auto& [owner, id] : owners)
        owner->OnListenersAbsent(id);
}

CEventController::CListsById* CEventController::ListsOf(const CGUID& target, bool make)
{
    // The pointer is tested first: while it is null, m_RecentTarget says nothing, though it may
    // equal the target asked for. A hit serves both values of `make`, since a remembered row
    // exists.
    if (m_RecentLists && m_RecentTarget == target)
        return m_RecentLists;
    CListsById* lists = nullptr;
    if (make) {
        lists = &m_Listeners[target];
    } else if (const auto found = m_Listeners.find(target); found != m_Listeners.end()) {
        lists = &found->second;
    } else {
        // A miss is not remembered; the previous target and row stay valid as a pair.
        return nullptr;
    }
    m_RecentTarget = target;
    m_RecentLists = lists;
    return lists;
}

void CEventController::ReserveListenerLists(const CGUID& target, size_t count)
{
    ListsOf(target, true)->Reserve(count);
}

CEventListenerList& CEventController::GetOrCreateListenerList(const CGUID& target, int32_t id)
{
    return ListsOf(target, true)->FindOrAdd(id);
}

CEventListenerList* CEventController::FindListenerList(const CGUID& target, int32_t id)
{
    CListsById* lists = ListsOf(target, false);
    return lists ? lists->Find(id) : nullptr;
}

namespace {

bool IdBefore(const std::unique_ptr<CEventListenerList>& list, int32_t id)
{
    return list->GetEventId() < id;
}

}  // namespace

CEventListenerList* CEventController::CListsById::Find(int32_t id) const
{
    // lower_bound finds the first list whose id is not below the one sought, so the id must still
    // be compared. With ids 6, 8 and 10, a search for 9 stops at 10 and gives null.
    const auto at = std::lower_bound(m_Lists.begin(), m_Lists.end(), id, IdBefore);
    return at != m_Lists.end() && (*at)->GetEventId() == id ? at->get() : nullptr;
}

CEventListenerList& CEventController::CListsById::FindOrAdd(int32_t id)
{
    const auto at = std::lower_bound(m_Lists.begin(), m_Lists.end(), id, IdBefore);
    if (at != m_Lists.end() && (*at)->GetEventId() == id)
        return **at;
    auto list = std::make_unique<CEventListenerList>(id);
    // Inserting at the lower bound keeps the row sorted, as both searches require: 9 goes between
    // 8 and 10. Only the pointers shift, so references to the other lists stay good.
    return **m_Lists.insert(at, std::move(list));
}

bool CEventController::DispatchEvent(const CEvent& event)
{
    // Done before the lookup, so an event nobody listens for still becomes the latest.
    SetLatestEvent(event);
    CEventListenerList* list = FindListenerList(event.GetTarget(), event.GetId());
    // Nothing of this registry is touched once delivery starts: a listener
    // may remove the target, or destroy the registry with its presentation.
    return list && list->Dispatch(event);
}

void CEventController::SetLatestEvent(const CEvent& event)
{
    CScopedLock lock(m_LatestEventLock);
    m_LatestEvent = event;
}

CEvent CEventController::GetLatestEvent() const
{
    CScopedLock lock(m_LatestEventLock);
    // The returned copy is complete before the lock is released, so the caller reads it without
    // locking.
    return m_LatestEvent;
}

int32_t CEventController::GetMemoryUsage() const
{
    // A target with two lists, holding three listeners and none, counts 28 + (32 + 12) + 32 = 104.
    int32_t size = 0;
    for (const auto& [target, lists] : m_Listeners) {
        size += kBytesPerTarget;
        for (const auto& list : lists.Lists())
            size += kBytesPerList + kBytesPerListener * list->GetCount();
    }
    {
        CScopedLock lock(m_LatestEventLock);
        size += m_LatestEvent.GetParameterMemorySize();
    }
    size += kBytesPerIdByName * static_cast<int32_t>(m_IdsByName.size());
    size += kBytesPerNameById * static_cast<int32_t>(m_NamesById.size());
    return size;
}

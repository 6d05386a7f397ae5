// The event registry of one presentation: interns event names as ids (the
// built-in names keep 1 to 37, see BuiltInEvents.h), keeps the listeners of
// every (target, event id) pair, delivers events to them and keeps a copy of
// the latest event delivered.
//
// Everything but the latest-event slot belongs to the presentation's control
// thread and takes no lock. Delivery may nest: a listener may dispatch again,
// add or remove listeners, or remove the target being delivered to (which
// ends that delivery: its listeners are no longer registered).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/memory/PooledContainers.h"
#include "foundation/text/CString.h"
#include "foundation/threads/CriticalSection.h"
#include "foundation/values/GUID.h"
#include "properties/events/Event.h"
#include "properties/events/EventListenerList.h"

class CEventController {
public:
    CEventController() = default;
    // Listeners and owners are not told.
    virtual ~CEventController() = default;
    CEventController(const CEventController&) = delete;
    CEventController& operator=(const CEventController&) = delete;

    // The id of the name, interning it with the next free id when new. Names
    // are case-sensitive; the empty name is a name like any other.
    int32_t GetEventId(const CString& name);
    // Enters the pair with a fixed id; a name or id already present keeps its
    // old partner. Ids at or above the next free id move it past this one.
    void RegisterEventName(const CString& name, int32_t id);
    // The empty text for an id never issued.
    CString GetEventName(int32_t id) const;

    void AddListener(const CGUID& target, int32_t id, IEventListener* listener);
    void AddListenerByName(const CGUID& target, const CString& name, IEventListener* listener);
    // An emptied list stays, with its owner.
    void RemoveListener(const CGUID& target, int32_t id, IEventListener* listener);
    // Interns the name when new.
    void RemoveListenerByName(const CGUID& target, const CString& name, IEventListener* listener);
    // Erases every list of the target, then tells each list's owner that its
    // listeners are absent, so no owner keeps using a list that is gone.
    void RemoveTarget(const CGUID& target);
    // The list of the pair, made empty when missing. It stays at its address
    // until its target is removed or the registry destroyed.
    CEventListenerList& GetOrCreateListenerList(const CGUID& target, int32_t id);
    // The list of the pair, or null; never makes one.
    CEventListenerList* FindListenerList(const CGUID& target, int32_t id);
    // Room for at least `count` lists of the target, for an owner about to
    // observe that many: they are then made without growing the row.
    void ReserveListenerLists(const CGUID& target, size_t count);

    // Records the event as the latest, then delivers it to the listeners of
    // its target and id (see CEventListenerList::Dispatch). True when one of
    // them handled it; false also when nobody listens there, in which case
    // the caller may pass the event on to the target's parents.
    bool DispatchEvent(const CEvent& event);
    // The latest-event slot may be read from another thread: both take the lock.
    void SetLatestEvent(const CEvent& event);
    CEvent GetLatestEvent() const;

    // Content size for the memory report.
    int32_t GetMemoryUsage() const;

private:
    // A target's lists, sorted by id. Every component has one per mouse event
    // it raises: each list is a pool cell of its own, so that its address
    // holds, and the target keeps only a pointer to it.
    class CListsById {
    public:
        // The list of the id, or null.
        CEventListenerList* Find(int32_t id) const;
        CEventListenerList& FindOrAdd(int32_t id);
        void Reserve(size_t count) { m_Lists.reserve(count); }
        const std::vector<std::unique_ptr<CEventListenerList>>& Lists() const { return m_Lists; }

    private:
        std::vector<std::unique_ptr<CEventListenerList>> m_Lists;
    };
    // The target's lists, made empty when missing and `make` is set, else null.
    CListsById* ListsOf(const CGUID& target, bool make);

    CPooledMap<CGUID, CListsById> m_Listeners;
    // The lists last looked up: a component looks up its own sixteen times in
    // a row as it starts (once per mouse source), and again to read them.
    CGUID m_RecentTarget;
    CListsById* m_RecentLists = nullptr;
    std::map<CString, int32_t> m_IdsByName;
    std::map<int32_t, CString> m_NamesById;
    int32_t m_NextId = 1;
    CEvent m_LatestEvent;
    mutable CCriticalSection m_LatestEventLock;
};

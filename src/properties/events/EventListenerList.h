// The listeners of one (target, event id) pair of the event registry, in the
// order they were added, each once, with an optional owner (usually the asset
// that raises the event) told when the list gains its first listener and
// loses its last, so it raises events only while someone listens. The
// registry also tells it "absent" when it erases the list.
//
// Delivery walks the list live: a listener may add or remove listeners,
// itself included, or have the whole list destroyed, from inside its call.
// A delivery calls exactly the listeners present when it started that are
// still present when their turn comes: one removed meanwhile is not called
// (it may already be gone), one added meanwhile waits for the next delivery.
//
// Every component has a list per mouse event it raises, and almost none of
// them ever gains a listener: the listeners' own storage is made with the
// first one, so an unheard list is only its id and owner.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/objects/ListenerList.h"
#include "properties/events/IEventListener.h"

class CEvent;

class IEventListenerListOwner {
public:
    virtual ~IEventListenerListOwner() = default;
    virtual void OnListenersPresent(int32_t eventId) = 0;
    virtual void OnListenersAbsent(int32_t eventId) = 0;
};

class CEventListenerList : public CPooledAllocation<CEventListenerList> {
public:
    explicit CEventListenerList(int32_t eventId) : m_EventId(eventId) {}
    // Lists stay where the registry made them: their addresses are handed out.
    CEventListenerList(const CEventListenerList&) = delete;
    CEventListenerList& operator=(const CEventListenerList&) = delete;
    // Ends any delivery under way; neither listeners nor owner are told.
    ~CEventListenerList() = default;

    // A listener already present (or null) is ignored. The owner hears of the
    // first listener.
    void Add(IEventListener* listener);
    // A listener not present is ignored. The owner hears of the last one leaving.
    void Remove(IEventListener* listener);
    // Calls OnEvent on each listener (see above), also after one returned
    // true; true when any of them did.
    bool Dispatch(const CEvent& event);

    // The new owner (or none) is told the present state at once.
    void SetOwner(IEventListenerListOwner* owner);
    // Drops the owner when it is the given object; an owner that goes away
    // calls this on every list it owns.
    void ClearOwner(IEventListenerListOwner* owner);

    int32_t GetEventId() const { return m_EventId; }
    IEventListenerListOwner* GetOwner() const { return m_Owner; }
    int32_t GetCount() const { return m_Listeners ? m_Listeners->GetCount() : 0; }
    bool Contains(const IEventListener* listener) const { return m_Listeners && m_Listeners->Contains(listener); }

private:
    bool IsEmpty() const { return !m_Listeners || m_Listeners->IsEmpty(); }

    int32_t m_EventId;
    IEventListenerListOwner* m_Owner = nullptr;
    // Made at the first listener and kept: a delivery under way walks it.
    std::unique_ptr<CListenerList<IEventListener>> m_Listeners;
};

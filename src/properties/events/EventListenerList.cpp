#include "properties/events/EventListenerList.h"

void CEventListenerList::Add(IEventListener* listener)
{
    if (!listener || Contains(listener))
        return;
    if (!m_Listeners)
        m_Listeners = std::make_unique<CListenerList<IEventListener>>();
    m_Listeners->Add(listener);
    if (m_Listeners->GetCount() == 1 && m_Owner)
        m_Owner->OnListenersPresent(m_EventId);
}

void CEventListenerList::Remove(IEventListener* listener)
{
    if (!listener || !Contains(listener))
        return;
    m_Listeners->Remove(listener);
    if (m_Listeners->IsEmpty() && m_Owner)
        m_Owner->OnListenersAbsent(m_EventId);
}

bool CEventListenerList::Dispatch(const CEvent& event)
{
    // Two live iterators: the walk, and a marker on the last listener present
    // now. Removals before the marker move it back; additions land after it.
    if (!m_Listeners)
        return false;
    CListenerIterator<IEventListener> walk(*m_Listeners);
    CListenerIterator<IEventListener> last(*m_Listeners);
    last.Advance(m_Listeners->GetCount() - 1);
    bool handled = false;
    // Once a listener returns, only the iterators are touched: the list may
    // have been destroyed, which leaves both detached and the walk done.
    for (; !walk.IsDone() && walk.GetIndex() <= last.GetIndex(); walk.Next()) {
        if (walk.Current()->OnEvent(event))
            handled = true;
    }
    return handled;
}

void CEventListenerList::SetOwner(IEventListenerListOwner* owner)
{
    m_Owner = owner;
    if (!owner)
        return;
    if (IsEmpty())
        owner->OnListenersAbsent(m_EventId);
    else
        owner->OnListenersPresent(m_EventId);
}

void CEventListenerList::ClearOwner(IEventListenerListOwner* owner)
{
    if (m_Owner == owner)
        m_Owner = nullptr;
}

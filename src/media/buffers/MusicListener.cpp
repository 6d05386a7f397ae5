/*
 * Keeps the listeners under one lock and calls them with that lock released. Notify records each
 * call in m_Calls before unlocking and erases it after relocking; Remove takes the entry out
 * first, then waits on m_CallEnded until no other thread has a call to that listener on record.
 */
#include "media/buffers/MusicListener.h"

#include <algorithm>

void CMusicListenerList::Add(IMusicListener* listener)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Listeners.Add(listener);
}

void CMusicListenerList::Remove(IMusicListener* listener)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Listeners.Remove(listener);
    // Calls on the removing thread itself do not count: a listener that removes itself inside
    // FireEvent would otherwise wait for its own return.
    m_CallEnded.wait(lock, [&] { return !IsCalledElsewhere(listener); });
}

bool CMusicListenerList::IsCalledElsewhere(const IMusicListener* listener) const
{
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(m_Calls.begin(), m_Calls.end(),
                       [&](const CCall& call) { return call.listener == listener && call.thread != self; });
}

void CMusicListenerList::Notify(int32_t eventId)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The walk is touched only under the lock; the list repairs it meanwhile.
    for (CMusicListenerWalk walk(m_Listeners); !walk.IsDone(); walk.Next()) {
        IMusicListener* listener = walk.Current();
        if (!listener)
            continue;
        const CCall call{listener, std::this_thread::get_id()};
        // Recorded before the unlock, so a Remove that gets the lock during the call finds it and
        // waits.
        m_Calls.push_back(call);
        lock.unlock();
        try {
            listener->FireEvent(eventId);
        } catch (...) {
            // One listener's failure does not keep the others from hearing.
        }
        lock.lock();
        // Nested calls to one listener on one thread leave equal entries; erasing one of them
        // leaves the outer call on record.
        auto found = std::find_if(m_Calls.begin(), m_Calls.end(), [&](const CCall& entry) {
            return entry.listener == call.listener && entry.thread == call.thread;
        });
        if (found != m_Calls.end())
            m_Calls.erase(found);
        m_CallEnded.notify_all();
    }
}

int32_t CMusicListenerList::GetCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Listeners.GetCount();
}

bool CMusicListenerList::Contains(const IMusicListener* listener)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Listeners.Contains(listener);
}

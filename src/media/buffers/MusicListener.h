// The music components that listen to a music buffer, and the list the
// buffer keeps of them.
//
// The list is changed on the control thread (components joining and
// leaving) and walked on whatever thread reports the download's progress,
// the download thread included. Walks repair themselves when the list
// changes under them (CListenerList): none skips or repeats a listener. A
// listener removed is never called again: Remove returns only once no other
// thread is inside that listener's FireEvent. So FireEvent must not wait for
// the thread that removes listeners (it should post, not call across).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/objects/ListenerList.h"

class IMusicListener {
public:
    // One of the media events (onBuffered, onMediaError, onConnect ...).
    virtual void FireEvent(int32_t eventId) = 0;

protected:
    ~IMusicListener() = default;
};

// A walk in progress over the list.
using CMusicListenerWalk = CListenerIterator<IMusicListener>;

class CMusicListenerList {
public:
    CMusicListenerList() = default;
    CMusicListenerList(const CMusicListenerList&) = delete;
    CMusicListenerList& operator=(const CMusicListenerList&) = delete;

    // Appends; a listener may stand more than once.
    void Add(IMusicListener* listener);
    // Removes the first entry of the listener and waits for calls to it on
    // other threads to end.
    void Remove(IMusicListener* listener);
    // Calls FireEvent on every listener in order, without holding the lock
    // during the calls.
    void Notify(int32_t eventId);

    int32_t GetCount();
    bool Contains(const IMusicListener* listener);

private:
    struct CCall {
        IMusicListener* listener;
        std::thread::id thread;
    };
    bool IsCalledElsewhere(const IMusicListener* listener) const;

    std::mutex m_Lock;
    std::condition_variable m_CallEnded;
    std::vector<CCall> m_Calls;
    // Declared last: destroyed first, ending the walks that still run.
    CListenerList<IMusicListener> m_Listeners;
};

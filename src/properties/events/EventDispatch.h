// A presentation's notifier of changes to its virtual-asset tree, its shared
// media buffers and its time contexts. The presentation creates one, owns it
// and hands it to its assets, library, buffers, the player and the DOM manager.
//
// Every operation holds the dispatcher's lock throughout, listeners' calls
// included. The lock is re-entrant: a listener may, on its own thread, add or
// remove listeners or raise another notification from inside its call (each
// walk repairs itself, see CListenerList). Other threads wait until the
// running operation is over. An exception from a listener ends that
// notification (later listeners hear nothing) and releases the lock.
//
// The dispatcher must not be destroyed from inside one of its notifications.
#pragma once

#include <cstdint>

#include "foundation/objects/ListenerList.h"
#include "foundation/threads/CriticalSection.h"
#include "foundation/values/GUID.h"
#include "properties/events/IEventDispatchListener.h"

class CEventDispatch {
public:
    CEventDispatch() = default;
    virtual ~CEventDispatch() = default;
    CEventDispatch(const CEventDispatch&) = delete;
    CEventDispatch& operator=(const CEventDispatch&) = delete;

    // Adding a listener already listed moves it to the end.
    void AddListener(IEventDispatchListener* listener);
    // A listener not listed is ignored.
    void RemoveListener(IEventDispatchListener* listener);

    void NotifyAssetAdded(int32_t componentType, CVAsset* asset);
    void NotifyAssetRemoved(int32_t componentType, CVAsset* asset);
    void NotifyAssetAttached(CVAsset* parent, CVAsset* child);
    void NotifyChildDetached(CVAsset* parent, CVAsset* child);
    void NotifyAssetChanged(CVAsset* asset);
    void NotifyAssetCopied(CVAsset* child, CVAsset* copy);
    void NotifySlideEntered(CVAsset* asset);
    void NotifyAssetActivated(CVAsset* asset);
    void NotifyAssetDeactivated(CVAsset* asset);
    void NotifyChildRemoved(CVAsset* child);
    void NotifyBufferReleased(int32_t bufferKind, CGUID id);
    void NotifyBufferChanged(int32_t bufferKind, CGUID id, CSharedBuffer* buffer);
    void NotifyTimeContextRunning(int32_t running, CVAsset* asset);
    void NotifyAssetDetached(CVAsset* asset, CVAsset* timeParent);

    int32_t GetListenerCount();

private:
    template <class... Params, class... Args>
    void Notify(void (IEventDispatchListener::*operation)(Params...), const Args&... args)
    {
        CScopedLock lock(m_Lock);
        m_Listeners.ForEach(operation, args...);
    }

    // Declared after the list, so the lock goes first on destruction.
    CListenerList<IEventDispatchListener> m_Listeners;
    CCriticalSection m_Lock;
};

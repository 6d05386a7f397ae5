/*
 * Passes changes in assets, buffers and time contexts on to the registered listeners. Each public
 * Notify method only picks the listener operation; the private Notify template takes the lock and
 * walks the list with the arguments given. Registration and counting use the same lock.
 */
#include "properties/events/EventDispatch.h"

void CEventDispatch::AddListener(IEventDispatchListener* listener)
{
    CScopedLock lock(m_Lock);
    // Replace, not a plain add, gives the move to the end: with two listeners listed, adding the
    // first again puts it behind the second.
    m_Listeners.Replace(listener);
}

void CEventDispatch::RemoveListener(IEventDispatchListener* listener)
{
    CScopedLock lock(m_Lock);
    m_Listeners.Remove(listener);
}

int32_t CEventDispatch::GetListenerCount()
{
    CScopedLock lock(m_Lock);
    return m_Listeners.GetCount();
}

void CEventDispatch::NotifyAssetAdded(int32_t componentType, CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnAssetAdded, componentType, asset);
}

void CEventDispatch::NotifyAssetRemoved(int32_t componentType, CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnAssetRemoved, componentType, asset);
}

void CEventDispatch::NotifyAssetAttached(CVAsset* parent, CVAsset* child)
{
    // Parent comes first, then child. Both have the same type, so the compiler would not notice a
    // swap.
    Notify(&IEventDispatchListener::OnAssetAttached, parent, child);
}

void CEventDispatch::NotifyChildDetached(CVAsset* parent, CVAsset* child)
{
    Notify(&IEventDispatchListener::OnChildDetached, parent, child);
}

void CEventDispatch::NotifyAssetChanged(CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnAssetChanged, asset);
}

void CEventDispatch::NotifyAssetCopied(CVAsset* child, CVAsset* copy)
{
    // The asset copied comes first and its copy second, again two pointers of one type.
    Notify(&IEventDispatchListener::OnAssetCopied, child, copy);
}

void CEventDispatch::NotifySlideEntered(CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnSlideEntered, asset);
}

void CEventDispatch::NotifyAssetActivated(CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnAssetActivated, asset);
}

void CEventDispatch::NotifyAssetDeactivated(CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnAssetDeactivated, asset);
}

void CEventDispatch::NotifyChildRemoved(CVAsset* child)
{
    Notify(&IEventDispatchListener::OnChildRemoved, child);
}

void CEventDispatch::NotifyBufferReleased(int32_t bufferKind, CGUID id)
{
    Notify(&IEventDispatchListener::OnBufferReleased, bufferKind, id);
}

void CEventDispatch::NotifyBufferChanged(int32_t bufferKind, CGUID id, CSharedBuffer* buffer)
{
    // The dispatcher has no member that holds the buffer; the pointer is just handed on.
    Notify(&IEventDispatchListener::OnBufferChanged, bufferKind, id, buffer);
}

void CEventDispatch::NotifyTimeContextRunning(int32_t running, CVAsset* asset)
{
    Notify(&IEventDispatchListener::OnTimeContextRunning, running, asset);
}

void CEventDispatch::NotifyAssetDetached(CVAsset* asset, CVAsset* timeParent)
{
    // The parent comes second here, unlike in NotifyAssetAttached and NotifyChildDetached.
    Notify(&IEventDispatchListener::OnAssetDetached, asset, timeParent);
}

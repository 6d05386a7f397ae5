// The listener interface of a presentation's change dispatcher
// (CEventDispatch): the render context of the player showing the
// presentation and the presentation's DOM manager hear through it how the
// virtual-asset tree, shared media buffers and time contexts change.
//
// Every operation does nothing here: a listener overrides the ones it acts on.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"

class CVAsset;
class CSharedBuffer;

class IEventDispatchListener {
public:
    // An asset was given its loaded component (and asked to announce it), or
    // scripting restarted with the asset's component loaded.
    virtual void OnAssetAdded(int32_t /*componentType*/, CVAsset* /*asset*/) {}
    // An asset is about to give up or replace its component, or scripting is
    // about to restart.
    virtual void OnAssetRemoved(int32_t /*componentType*/, CVAsset* /*asset*/) {}
    // A child was activated under its parent or attached to a dynamic object.
    virtual void OnAssetAttached(CVAsset* /*parent*/, CVAsset* /*child*/) {}
    // A child was deactivated while its parent is active.
    virtual void OnChildDetached(CVAsset* /*parent*/, CVAsset* /*child*/) {}
    // Nothing raises it; kept so that every listener offers the same operations.
    virtual void OnTextMessage(int32_t /*value*/, const CString& /*first*/, const CString& /*second*/) {}
    // An asset handed its state to its component and the state has change listeners.
    virtual void OnAssetChanged(CVAsset* /*asset*/) {}
    // Cloning: once for each direct child, after its copy joined the copy's node.
    virtual void OnAssetCopied(CVAsset* /*child*/, CVAsset* /*copy*/) {}
    virtual void OnSlideEntered(CVAsset* /*asset*/) {}
    virtual void OnAssetActivated(CVAsset* /*asset*/) {}
    // The asset was disconnected, or its node left its current slide.
    virtual void OnAssetDeactivated(CVAsset* /*asset*/) {}
    // An asset dropped its children: once per child, last child first.
    virtual void OnChildRemoved(CVAsset* /*child*/) {}
    // A shared buffer of a library was destroyed; id is its unique id.
    virtual void OnBufferReleased(int32_t /*bufferKind*/, CGUID /*id*/) {}
    // The data of a library's model buffer changed.
    virtual void OnBufferChanged(int32_t /*bufferKind*/, CGUID /*id*/, CSharedBuffer* /*buffer*/) {}
    // A time context started (running 1) or stopped (0): once per active asset it drives.
    virtual void OnTimeContextRunning(int32_t /*running*/, CVAsset* /*asset*/) {}
    // A detached subtree stops its time children: once per active time child
    // whose node has no parent; timeParent is the asset whose context drives it.
    virtual void OnAssetDetached(CVAsset* /*asset*/, CVAsset* /*timeParent*/) {}

    virtual ~IEventDispatchListener() = default;
};

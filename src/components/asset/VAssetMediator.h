// The go-between of virtual assets: the registry of a tree's assets by id, and
// what an asset cannot reach itself (its component, the links between parent
// and child components, deferred detaching and disposal, the base URL).
// Every virtual asset holds one. The presentation's mediator serves its live
// tree; the library serves its source assets. Components use it for the other
// instances of their asset.
#pragma once

#include <vector>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"

class CAsset;
class CMemento;
class CVAsset;

class IVAssetMediator {
public:
    virtual ~IVAssetMediator() = default;

    // The asset registered under the id, or null.
    virtual CVAsset* FindById(const CGUID& id) = 0;
    // Enters the asset under its id; an id already present keeps its asset.
    virtual void Register(CVAsset* asset) = 0;
    // Takes the asset's entry out, when the entry is that asset.
    virtual void Unregister(CVAsset* asset) = 0;
    // The child's component joins or leaves the parent's component.
    virtual void LinkRealAssets(CVAsset* parent, CVAsset* child) = 0;
    virtual void UnlinkRealAssets(CVAsset* parent, CVAsset* child) = 0;
    // Gives the asset its component when it has none (the asset then holds
    // it) and answers the component the asset holds; null when none can be
    // made. A null asset raises.
    virtual CAsset* LoadRealAsset(CVAsset* asset) = 0;
    // The child joins the parent's tree node and the clock that is to drive it.
    virtual bool AttachChild(CVAsset* parent, CVAsset* child) = 0;
    // The child leaves its clock, its component leaves the parent's, and it
    // leaves the parent's tree node.
    virtual bool DetachChild(CVAsset* parent, CVAsset* child) = 0;
    // Children first, each detached, without its component and unregistered;
    // nothing is deleted.
    virtual void DisposeTree(CVAsset* asset) = 0;
    // Detaching and disposal wait for the end of the frame.
    virtual void QueueDetach(CVAsset* asset) = 0;
    virtual void QueueDispose(CVAsset* asset) = 0;
    // A deep copy of every child of the source (CreateCopy (true, true)),
    // appended in order under the destination.
    virtual void CloneChildren(CVAsset* source, CVAsset* destination) = 0;
    // The base for the relative sources of the tree.
    virtual CString GetBaseURL() = 0;

    // Every asset whose id, or the id of the asset it was made from, is the
    // id, in the mediator's order.
    virtual std::vector<CVAsset*> FindAssets(const CGUID& id) = 0;
    // The asset's current property values, or null.
    virtual CMemento* GetAssetMemento(CVAsset* asset) = 0;
};

// What components need of the presentation's mediator of virtual assets:
// the virtual assets that carry one id, each with its component and its
// current property values. The playback core's mediator implements it; the
// library's source assets join later.
#pragma once

#include <vector>

#include "foundation/values/GUID.h"

class CAsset;
class CMemento;
class CVAsset;

class IVAssetMediator {
public:
    virtual ~IVAssetMediator() = default;

    // Every virtual asset with the id, in the mediator's order.
    virtual std::vector<CVAsset*> FindAssets(const CGUID& id) = 0;
    // The asset's component, loaded on first use; null when it cannot be.
    virtual CAsset* LoadRealAsset(CVAsset* asset) = 0;
    // The asset's current property values, or null.
    virtual CMemento* GetAssetMemento(CVAsset* asset) = 0;
};

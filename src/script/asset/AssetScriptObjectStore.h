// Where a presentation keeps the script object of each asset: on the asset
// itself (its script-object slot), with the set of objects bound right now,
// so that scripting can let go of every one of them before it stops.
#pragma once

#include <set>

class CAssetScriptObject;
class CGUID;
class CVAsset;

class CAssetScriptObjectStore {
public:
    CAssetScriptObjectStore() = default;
    CAssetScriptObjectStore(const CAssetScriptObjectStore&) = delete;
    CAssetScriptObjectStore& operator=(const CAssetScriptObjectStore&) = delete;

    // Each raises kErrorScriptObject for a null asset.
    void SetScriptObject(CVAsset* asset, CAssetScriptObject* object);
    CAssetScriptObject* GetScriptObject(CVAsset* asset) const;
    // The stored object, now taken off the asset.
    CAssetScriptObject* RemoveScriptObject(CVAsset* asset);

    // Kept by the objects as they bind and unbind.
    void TrackBound(CAssetScriptObject* object) { m_Bound.insert(object); }
    void ForgetBound(CAssetScriptObject* object) { m_Bound.erase(object); }
    bool IsBound(CAssetScriptObject* object) const { return m_Bound.count(object) != 0; }
    // Takes every bound object off its asset, unbinds it and drops the
    // holds the components had on it: scripts that still hold one see an
    // object without a component, and the collector may take the rest.
    void ReleaseAll();
    // The asset of that id among those bound to an object; null when none is.
    CVAsset* FindBoundAsset(const CGUID& id) const;

private:
    std::set<CAssetScriptObject*> m_Bound;
};

#include "script/asset/AssetScriptObjectStore.h"

#include <vector>

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "script/asset/AssetScriptObject.h"
#include "script/engine/ScriptErrors.h"

void CAssetScriptObjectStore::SetScriptObject(CVAsset* asset, CAssetScriptObject* object)
{
    ZV_CHECK(asset != nullptr, kErrorScriptObject, "a script object stored on no asset");
    asset->SetScriptObject(0, object);
}

CAssetScriptObject* CAssetScriptObjectStore::GetScriptObject(CVAsset* asset) const
{
    ZV_CHECK(asset != nullptr, kErrorScriptObject, "the script object of no asset");
    return asset->GetScriptObject(0);
}

CAssetScriptObject* CAssetScriptObjectStore::RemoveScriptObject(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorScriptObject, "a script object taken off no asset");
    CAssetScriptObject* object = asset->GetScriptObject(0);
    asset->SetScriptObject(0, nullptr);
    return object;
}

void CAssetScriptObjectStore::ReleaseAll()
{
    const std::vector<CAssetScriptObject*> bound(m_Bound.begin(), m_Bound.end());
    std::vector<CVAsset*> owned;
    for (CAssetScriptObject* object : bound) {
        if (CVAsset* asset = object->TakeOwnedAsset(true))
            owned.push_back(asset);
        if (CVAsset* asset = object->GetBoundAsset(); asset && asset->GetScriptObject(0) == object)
            asset->SetScriptObject(0, nullptr);
        object->Bind(nullptr);
        // The holds of its asset's slot and of its parent end with the
        // binding: kept, they would keep the presentation's whole script
        // world (and every pending load in it) alive past its end.
        object->DropRoots();
    }
    m_Bound.clear();
    // The assets scripts made go with scripting.
    CAssetScriptObject::DisposeScriptMade(owned);
}

CVAsset* CAssetScriptObjectStore::FindBoundAsset(const CGUID& id) const
{
    for (CAssetScriptObject* object : m_Bound) {
        if (CVAsset* asset = object->GetBoundAsset(); asset && asset->GetId() == id)
            return asset;
    }
    return nullptr;
}

/*
 * Keeps a lookup from instance id to live asset; the pointers are not owned, so an asset must be
 * unregistered before it is deleted, or later lookups return a dangling pointer.
 */
#include "playback/VAssetMediator.h"

#include "foundation/errors/ZVException.h"
#include "playback/VAsset.h"
#include "playback/VAssetNode.h"

CVAsset* CVAssetMediator::FindById(const CGUID& id)
{
    auto found = m_Assets.find(id);
    return found != m_Assets.end() ? found->second : nullptr;
}

void CVAssetMediator::Register(CVAsset* asset)
{
    // emplace keeps an entry that already exists, so of two assets with one id the first stays.
    if (asset)
        m_Assets.emplace(asset->GetId(), asset);
}

// An asset that shares its id with the registered one must not take that
// one's entry with it.
void CVAssetMediator::Unregister(CVAsset* asset)
{
    if (!asset)
        return;
    auto found = m_Assets.find(asset->GetId());
    if (found != m_Assets.end() && found->second == asset)
        m_Assets.erase(found);
}

CAsset* CVAssetMediator::LoadRealAsset(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "a component loaded for no asset");
    return asset->GetRealAssetHandle().Get();
}

std::vector<CVAsset*> CVAssetMediator::FindAssets(const CGUID& id)
{
    std::vector<CVAsset*> found;
    // One test per asset, so an asset that matches by both ids is listed once.
    for (const auto& [key, asset] : m_Assets)
        if (key == id || asset->GetTreeNode()->GetNodeId() == id)
            found.push_back(asset);
    return found;
}

CMemento* CVAssetMediator::GetAssetMemento(CVAsset* asset)
{
    return asset ? asset->GetMemento() : nullptr;
}

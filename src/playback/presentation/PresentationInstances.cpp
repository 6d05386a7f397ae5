// Run-time instances: live copies of the library's source assets and of live
// subtrees that the script classes make, and the lookups they use.
#include "foundation/errors/ZVException.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"

CVAsset* CPresentation::FindAssetById(const CGUID& id) const
{
    return m_Mediator ? m_Mediator->FindById(id) : nullptr;
}

CVAsset* CPresentation::InstantiateSourceAsset(CVAsset* source)
{
    return m_Library->InstantiateSourceAsset(source, m_Mediator, false);
}

CVAsset* CPresentation::InstantiateByName(int32_t typeCode, const CString& name)
{
    CVAsset* source = m_Library->FindSourceAssetByName(typeCode, name);
    return source ? InstantiateSourceAsset(source) : nullptr;
}

CVAsset* CPresentation::AdoptAssetTree(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "no asset tree to adopt");
    asset->SetMediator(m_Mediator);
    CVAsset* copy = asset->CreateCopy(true, true);
    ZV_CHECK(copy != nullptr, kErrorGeneric, "no copy made of the adopted tree");
    m_AssetMediator->RegisterTree(copy);
    return copy;
}

void CPresentation::BroadcastToAssets(bool unclocked)
{
    m_AssetMediator->BroadcastToAll(unclocked);
}

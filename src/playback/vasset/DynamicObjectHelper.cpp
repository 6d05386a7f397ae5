#include "playback/vasset/DynamicObjectHelper.h"

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"

DynamicObjectHelper::DynamicObjectHelper(CVAsset* asset) : m_Owner(asset)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "a run-time helper for no asset");
}

DynamicObjectHelper* DynamicObjectHelper::Create(CVAsset* asset, CVAssetTimeContext* timeContext)
{
    if (timeContext && asset && timeContext == asset->GetTimeParentContext())
        return nullptr;
    return new DynamicObjectHelper(asset);
}

/*
 * Forwards a pick to the asset's component if it is a CScene; otherwise nothing is picked.
 */
#include "playback/SceneAction.h"

#include "components/Scene.h"

bool CSceneAction::Pick(CPickRequest& query)
{
    auto* scene = dynamic_cast<CScene*>(GetRealAsset());
    return scene ? scene->Pick(query) : false;
}

/*
 * Forwards picks to the scene component; a component of another class gives false.
 */
#include "playback/actions/SceneAction.h"

#include "components/node/Scene.h"

bool CSceneAction::Pick(CPickRequest& query)
{
    auto* scene = dynamic_cast<CScene*>(GetRealAsset());
    return scene ? scene->Pick(query) : false;
}

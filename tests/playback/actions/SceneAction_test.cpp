/*
 * Checks that a scene definition added to the library holds no scene component until its first
 * pick. That pick creates the scene even though it finds nothing to hit and leaves the request's
 * depth at 0.
 */
#include <gtest/gtest.h>

#include "../LibraryDoubles.h"
#include "components/traversal/PickRequest.h"
#include "playback/actions/SceneAction.h"
#include "properties/events/EventTargets.h"

namespace {

TEST_F(LibraryTest, ASceneDefinitionLoadsItsSceneOnTheFirstPick)
{
    Library().AddSourceAssetFromMemento(g_RootEventTarget, CGUID(), CMemento::Create(kTypeScene));
    auto* scene = dynamic_cast<CSceneAction*>(Library().FindById(g_RootEventTarget));
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->HasRealAsset());

    CPickRequest query(0, 0, false);
    EXPECT_FALSE(scene->Pick(query));  // no layer to search
    EXPECT_NE(dynamic_cast<CScene*>(scene->GetRealAssetHandle().Get()), nullptr);
    EXPECT_EQ(query.Depth, 0);
}

}  // namespace

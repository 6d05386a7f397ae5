/*
 * Checks a scene as the parent of layers: attachment, drawing order, picking order, copying and
 * letting layers go. AddLayer builds a layer with one model below it, and Walk prepares the tree
 * before layers are drawn or picked. The sink records submitted items and g_PickedGeometry the
 * names tried, so order can be compared directly.
 */
#include "components/node/Scene.h"

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/traversal/PickRequest.h"
#include "foundation/ThrownCode.h"

namespace {

class SceneTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        m_Scene = Make<CScene>(u"scene");
    }

    // A layer with one model child, both pick candidates in client mode.
    CDrawnNode* AddLayer(const char16_t* name)
    {
        CDrawnNode* layer = Make(name, kTypeLayer, kRenderTagLayer);
        layer->AddChild(Make(u"model"));
        m_Scene->AddChild(layer);
        return layer;
    }

    CScene* m_Scene = nullptr;
};

TEST_F(SceneTest, ANewSceneIsMarkedAlwaysAttachedAndPassesTheFlagOn)
{
    EXPECT_NE(static_cast<uint32_t>(m_Scene->GetAssetId()) & CScene::kSceneIdBit, 0u);
    EXPECT_NE(Make<CScene>(u"other")->GetAssetId(), m_Scene->GetAssetId());
    EXPECT_EQ(m_Scene->GetTypeName(), CString(u"Scene"));
    EXPECT_TRUE(m_Scene->IsAttached());
    CDrawnNode* layer = AddLayer(u"layer");
    EXPECT_TRUE(layer->IsAttached());
    // The scene itself stays attached whatever it is told, but the flag still reaches its layers.
    m_Scene->SetAttached(false);
    EXPECT_TRUE(m_Scene->IsAttached());
    EXPECT_FALSE(layer->IsAttached());
    EXPECT_EQ(*m_Scene->GetBackgroundColor(), CColor(0, 0, 0, 0));
}

TEST_F(SceneTest, RendersItsItemThenItsLayersFirstToLast)
{
    CRenderPass pass(m_Sink);
    m_Scene->Render(pass);
    // A scene without layers still submits its own item, opaque and without a transform.
    ASSERT_EQ(m_Sink.Tags(), "ZVSC");
    EXPECT_EQ(m_Sink.items[0].object, m_Scene->GetRenderItem());
    EXPECT_EQ(m_Sink.items[0].transform, nullptr);
    EXPECT_FALSE(m_Sink.items[0].translucent);

    CDrawnNode* first = AddLayer(u"first");
    CDrawnNode* second = AddLayer(u"second");
    Walk(*m_Scene);
    // The sink keeps adding items, so it is emptied to make the indices below start at the scene's
    // item.
    m_Sink.items.clear();
    m_Scene->Render(pass);
    ASSERT_EQ(m_Sink.Tags(), "ZVSC ZVLA ZVMB ZVLA ZVMB");
    EXPECT_EQ(m_Sink.items[1].object, first->GetRenderItem());
    EXPECT_EQ(m_Sink.items[3].object, second->GetRenderItem());
}

TEST_F(SceneTest, PicksTheTopLayerFirstAndStopsAtTheFirstHit)
{
    CPickRequest empty(0, 0, true);
    EXPECT_FALSE(m_Scene->Pick(empty));

    AddLayer(u"first");
    CDrawnNode* second = AddLayer(u"second");
    Walk(*m_Scene);
    CPickRequest query(0, 0, true);
    // Pick returns true here although nothing is hit. Layers are tried last to first, and within a
    // layer the model comes before the layer itself.
    EXPECT_TRUE(m_Scene->Pick(query));
    EXPECT_EQ(g_PickedGeometry, (std::vector<std::string>{"model", "second", "model", "first"}));
    EXPECT_EQ(query.Depth, 0);

    // The second layer now reports a hit, so the first layer must not be tried at all.
    second->onPick = [second](CPickRequest& hit) {
        hit.BestDistance = 4;
        hit.HitAsset = second;
    };
    g_PickedGeometry.clear();
    {
        CPickRequest hitting(0, 0, true, &m_Host.tracker);
        EXPECT_TRUE(m_Scene->Pick(hitting));
        EXPECT_EQ(g_PickedGeometry, (std::vector<std::string>{"model", "second"}));
        EXPECT_EQ(hitting.HitAsset, second);
        hitting.HitDepth = 2;

        // A query that already holds a hit tries no layer.
        g_PickedGeometry.clear();
        EXPECT_FALSE(m_Scene->Pick(hitting));
        EXPECT_TRUE(g_PickedGeometry.empty());
    }
    // The tracker learns the hit when the request ends.
    EXPECT_EQ(m_Host.tracker.GetCurrent(), second);
    {
        // Created and destroyed without picking: ending a request that has no hit clears the
        // tracker's current asset.
        CPickRequest missing(0, 0, false, &m_Host.tracker);
    }
    EXPECT_EQ(m_Host.tracker.GetCurrent(), nullptr);
}

TEST_F(SceneTest, AssignCopiesOtherScenesOnly)
{
    EXPECT_EQ(ThrownCode([&] { m_Scene->Assign(nullptr); }), kErrorComponent);
    CScene* other = Make<CScene>(u"other");
    // Assigning a layer is silently ignored, so the name stays.
    m_Scene->Assign(Make(u"layer", kTypeLayer));
    EXPECT_EQ(m_Scene->GetName(), CString(u"scene"));
    m_Scene->Assign(other);
    EXPECT_EQ(m_Scene->GetName(), CString(u"other"));
    // The name is copied but the id is not, so the two scenes remain distinguishable.
    EXPECT_NE(m_Scene->GetAssetId(), other->GetAssetId());
}

TEST_F(SceneTest, ReleasingTheLayerListLeavesTheLayersAliveAndDetached)
{
    CDrawnNode* layer = AddLayer(u"layer");
    m_Scene->ReleaseLayerList();
    EXPECT_EQ(m_Scene->GetChildCount(kTypeLayer), 0);
    EXPECT_EQ(layer->GetParent(), nullptr);
    EXPECT_FALSE(layer->IsAttached());
    CRenderPass pass(m_Sink);
    m_Scene->Render(pass);
    EXPECT_EQ(m_Sink.Tags(), "ZVSC");

    // Removing every child also frees the list.
    m_Scene->AddChild(layer);
    // The layer is read again below, so passing false must leave it alive.
    m_Scene->RemoveAllChildren(false);
    EXPECT_EQ(layer->GetParent(), nullptr);

    // The lock is re-entrant and the one the frame holds.
    CScopedLock frame(m_Scene->GetLock());
    // No expectation is needed: a lock that is not re-entrant would block here, on the thread that
    // already holds it.
    m_Scene->Lock();
    m_Scene->Unlock();
}

}  // namespace

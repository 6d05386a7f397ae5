/*
 * Checks the walk that Traverse makes over a component tree once per frame: the order of the
 * callbacks, and how inactive, frozen and melting components limit it. One messenger is used for
 * the walks of a test and carries the pick and subtree stacks, which Walk expects to be back at a
 * single entry afterwards. The test doubles write what they are told into a global journal, while
 * the frame statistics count visits. The last test exercises the stack on its own.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "components/asset/ComponentErrors.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/ThrownCode.h"

namespace {

using Journal = std::vector<std::string>;

class AssetTraversalTest : public ComponentTest {
protected:
    // scene > layer > group > model
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Scene = Make(kTypeScene, u"scene");
        m_Layer = Make(kTypeLayer, u"layer");
        m_Group = Make(kTypeGroup, u"group");
        m_Model = Make(kTypeModel, u"model");
        m_Scene->AddChild(m_Layer);
        m_Layer->AddChild(m_Group);
        m_Group->AddChild(m_Model);
        m_Messenger.SetFrameStatistics(&m_Statistics);
        // The journal is global, so entries from an earlier test or from building the tree would
        // otherwise show up in the comparisons.
        g_ComponentJournal.clear();
    }

    // One frame's walk; the visited count of that frame.
    int32_t Walk()
    {
        // The messenger adds to this count, so without the reset a second walk would include the
        // first.
        m_Statistics.VisitedComponents = 0;
        m_Scene->Traverse(&m_Messenger);
        EXPECT_EQ(m_Messenger.GetPickStack().GetCount(), 1);
        EXPECT_EQ(m_Messenger.GetSubtreeStack().GetCount(), 1);
        return m_Statistics.VisitedComponents;
    }

    CAsset* m_Scene = nullptr;
    CAsset* m_Layer = nullptr;
    CAsset* m_Group = nullptr;
    CAsset* m_Model = nullptr;
    CUpdateMessenger m_Messenger;
    CFrameStatistics m_Statistics;
};

TEST_F(AssetTraversalTest, TheFirstWalkTellsEachComponentAndItsChildrenThatTheyAreActive)
{
    g_NoteWalk = true;
    EXPECT_EQ(Walk(), 4);
    // Layer, group and model are told twice, first by their parent and then on their own visit;
    // the scene has no parent and is told once. That makes 7 active notes beside 4 pre and 4 post.
    EXPECT_EQ(g_ComponentJournal,
              (Journal{"pre scene", "active scene true", "active layer true", "pre layer", "active layer true",
                       "active group true", "pre group", "active group true", "active model true", "pre model",
                       "active model true", "post model", "post group", "post layer", "post scene"}));

    g_ComponentJournal.clear();
    EXPECT_EQ(Walk(), 4);
    EXPECT_EQ(g_ComponentJournal.size(), 8u);  // pre and post only
}

TEST_F(AssetTraversalTest, AnInactiveComponentIsVisitedButNotDescendedIntoAndPushesNothing)
{
    // Settles the active state first, so that the journal below holds only what the change causes.
    Walk();
    m_Group->SetActive(false);
    g_NoteWalk = true;
    g_ComponentJournal.clear();
    // Scene and layer count. The group gets its pre call but is not counted and has no post call,
    // and the model only hears that it is inactive.
    EXPECT_EQ(Walk(), 2);
    EXPECT_EQ(g_ComponentJournal, (Journal{"pre scene", "pre layer", "pre group", "active group false",
                                           "active model false", "post layer", "post scene"}));
    EXPECT_FALSE(m_Group->GetActiveCache());
}

TEST_F(AssetTraversalTest, AFrozenComponentKeepsItsSubtreeOutAndTheStacksBalanced)
{
    m_Group->SetFrozen(true);
    g_NoteWalk = true;
    // The group hears that it is active from the layer alone. It stops before its own turn, so the
    // model is told nothing.
    EXPECT_EQ(Walk(), 2);
    // A positioned component held frozen is kept out before its Active is read.
    EXPECT_EQ(g_ComponentJournal,
              (Journal{"pre scene", "active scene true", "active layer true", "pre layer", "active layer true",
                       "active group true", "pre group", "post layer", "post scene"}));
    EXPECT_EQ(Walk(), 2);

    // Other kinds read Active first.
    m_Group->SetFrozen(false);
    CAsset* material = Make(kTypeMaterial, u"material");
    m_Model->AddChild(material);
    material->SetFrozen(true);
    g_ComponentJournal.clear();
    // The four components above the material count; the frozen material does not, although its
    // active state was read.
    EXPECT_EQ(Walk(), 4);
    EXPECT_TRUE(material->GetActiveCache());
    EXPECT_EQ(std::count(g_ComponentJournal.begin(), g_ComponentJournal.end(), "post material"), 0);
}

TEST_F(AssetTraversalTest, AMeltLetsTheFrozenSubtreeThroughOneWalk)
{
    m_Group->SetFrozen(true);
    m_Group->GetOrCreateMeltHandler();
    m_Group->SetNeedsMelt(true);
    m_Model->SetNeedsMelt(true);

    EXPECT_EQ(Walk(), 2);  // the melt starts at the end of this walk
    EXPECT_TRUE(m_Group->IsMelting() && m_Model->IsMelting());
    EXPECT_FALSE(m_Group->NeedsMelt() || m_Model->NeedsMelt());
    // The whole tree is walked once: 2, then 4, then 2 again. The request became a melt in the
    // walk before, and this walk uses it up.
    EXPECT_EQ(Walk(), 4);
    EXPECT_FALSE(m_Group->IsMelting() || m_Model->IsMelting());
    EXPECT_EQ(Walk(), 2);

    // Without a context only the melt step runs.
    m_Group->SetNeedsMelt(true);
    g_NoteWalk = true;
    g_ComponentJournal.clear();
    m_Group->Traverse(nullptr);
    EXPECT_TRUE(g_ComponentJournal.empty());
    EXPECT_TRUE(m_Group->IsMelting());
}

TEST_F(AssetTraversalTest, PickingFollowsMouseListenersDownAndSubtreesUp)
{
    CAsset* sibling = Make(kTypeGroup, u"sibling");
    m_Layer->AddChild(sibling);
    CSilentListener listener;
    ListenOn(m_Host, m_Group, kEventOnMouseDown, &listener);
    // Its own listeners do not make an exempt kind pick enabled.
    ListenOn(m_Host, m_Scene, kEventOnMouseOver, &listener);
    // The exemption is a switch of the test double, hence the cast.
    static_cast<CTestComponent*>(m_Scene)->SetPickExempt(true);
    Walk();

    struct Row {
        CAsset* component;
        bool pickEnabled, subtreePickable;
    };
    // Pick enabled passes downwards: the model has no listener but takes it from the group.
    // Subtree pickable passes upwards, to layer and scene. The sibling has neither, so the group's
    // answers do not leak sideways.
    for (const Row& row : {Row{m_Scene, false, true}, Row{m_Layer, false, true}, Row{m_Group, true, true},
                           Row{m_Model, true, true}, Row{sibling, false, false}}) {
        EXPECT_EQ(row.component->IsPickEnabled(), row.pickEnabled) << row.component->GetName().ToUtf8();
        EXPECT_EQ(row.component->IsSubtreePickable(), row.subtreePickable) << row.component->GetName().ToUtf8();
    }
    EXPECT_FALSE(m_Messenger.GetPickStack().Top());
    EXPECT_TRUE(m_Messenger.GetSubtreeStack().Top());  // the root's answer reaches the first entry
}

TEST(TraversalStack, StartsWithOneEntryThatCannotBePopped)
{
    CTraversalStack<bool> stack(true);
    EXPECT_EQ(stack.GetCount(), 1);
    stack.Push(false);
    // Pop returns the value removed, here the false just pushed.
    EXPECT_FALSE(stack.Pop());
    EXPECT_EQ(ThrownCode([&] { stack.Pop(); }), kErrorUnbalancedTraversal);
    // The refused pop left the first entry and its value in place.
    EXPECT_TRUE(stack.Top());
    stack.Push(false);
    // Drops what was pushed and gives the remaining first entry the new value.
    stack.Reset(false);
    EXPECT_EQ(stack.GetCount(), 1);
    EXPECT_FALSE(stack.Top());
}

}  // namespace

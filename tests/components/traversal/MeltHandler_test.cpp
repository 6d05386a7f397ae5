/*
 * Checks how a frozen subtree is let through one scene walk on request and then skipped again. A
 * request marks components as needing a melt, the next walk turns the mark into the melting state
 * while still skipping them, and the walk after that visits them and ends the melt. The tests
 * therefore compare the counts of visited components over successive walks. Requests come straight
 * from a handler or through the host's registry, where a connected handler listens for the events
 * registered with it.
 */
#include "components/traversal/MeltHandler.h"

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "components/traversal/UpdateMessenger.h"

namespace {

const CGUID kModelAsset(0x3E17, 1, 2, 3);

class MeltHandlerTest : public ComponentTest {
protected:
    // scene > layer > group > model, the group frozen with the model.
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
        m_Model->SetVirtualAsset(reinterpret_cast<CVAsset*>(m_Model), kModelAsset);
        m_Group->SetFrozen(true);
    }

    int32_t Walk()
    {
        m_Statistics.VisitedComponents = 0;
        m_Scene->Traverse(&m_Messenger);
        return m_Statistics.VisitedComponents;
    }

    // Each frame's count of visited components.
    std::vector<int32_t> Walks(int frames)
    {
        m_Messenger.SetFrameStatistics(&m_Statistics);
        std::vector<int32_t> counts;
        for (int i = 0; i < frames; ++i)
            counts.push_back(Walk());
        return counts;
    }

    CAsset* m_Scene = nullptr;
    CAsset* m_Layer = nullptr;
    CAsset* m_Group = nullptr;
    CAsset* m_Model = nullptr;
    CUpdateMessenger m_Messenger;
    CFrameStatistics m_Statistics;
};

// Only the group, which has no handler, stands between the model and the
// first ancestor that is not frozen: its flags are set directly.
TEST_F(MeltHandlerTest, AMeltRequestLetsTheFrozenSubtreeThroughTheNextWalkOnce)
{
    // The frozen group and the model below it are skipped, which leaves the scene and the layer.
    EXPECT_EQ(Walks(1), (std::vector<int32_t>{2}));
    m_Model->GetOrCreateMeltHandler().MarkForMelt();
    EXPECT_TRUE(m_Model->NeedsMelt() && m_Group->NeedsMelt());
    EXPECT_FALSE(m_Layer->NeedsMelt());
    EXPECT_FALSE(m_Group->HasMeltHandler());
    // The first walk still skips the group, the second visits scene, layer, group and model, and
    // the third is back to two.
    EXPECT_EQ(Walks(3), (std::vector<int32_t>{2, 4, 2}));
    EXPECT_FALSE(m_Group->IsMelting() || m_Model->IsMelting() || m_Group->NeedsMelt());

    // A component that is not frozen needs no melt.
    m_Layer->GetOrCreateMeltHandler().MarkForMelt();
    EXPECT_FALSE(m_Layer->NeedsMelt() || m_Model->NeedsMelt());
}

TEST_F(MeltHandlerTest, MarkingReachesTheWholeSubtreeAndStopsAtTheFirstThawedAncestor)
{
    CAsset* light = Make(kTypeLight, u"light");
    CAsset* camera = Make(kTypeCamera, u"camera");
    m_Group->AddChild(light);
    m_Model->AddChild(Make(kTypeMaterial, u"material"));
    m_Group->AddChild(camera);
    // The call is made on the group alone; the marks on the other four components come from its
    // descent through the subtree.
    m_Group->GetOrCreateMeltHandler().MarkForMelt();
    for (CAsset* marked : {m_Group, m_Model, light, camera, m_Model->GetChild(kTypeMaterial, 0)})
        EXPECT_TRUE(marked->NeedsMelt()) << marked->GetName().ToUtf8();
    EXPECT_FALSE(m_Layer->NeedsMelt() || m_Scene->NeedsMelt());
}

TEST_F(MeltHandlerTest, ARegisteredEventMeltsAFrozenOwnerOnly)
{
    CMeltHandler& handler = m_Model->GetOrCreateMeltHandler();
    handler.RegisterMeltOnce(38, true);
    handler.SetConnected(true);
    CEvent event(kModelAsset, 38);

    // Thawing the group thaws the model with it, so the event has nothing to melt.
    m_Group->SetFrozen(false);
    EXPECT_FALSE(m_Host.registry.DispatchEvent(event));  // not frozen: not consumed
    EXPECT_FALSE(m_Model->NeedsMelt());

    m_Group->SetFrozen(true);
    EXPECT_TRUE(m_Host.registry.DispatchEvent(event));
    EXPECT_TRUE(m_Host.registry.DispatchEvent(event));  // marked again, nothing more
    EXPECT_TRUE(m_Model->NeedsMelt() && m_Group->NeedsMelt());
    // This walk still skips the group but turns the request into a melt in progress. The same
    // event is then declined, and the following walk counts all four components.
    EXPECT_EQ(Walks(1), (std::vector<int32_t>{2}));
    EXPECT_FALSE(m_Host.registry.DispatchEvent(event));  // melting: not consumed
    EXPECT_EQ(Walks(1), (std::vector<int32_t>{4}));

    // Once disconnected the handler no longer hears the event, so the model stays unmarked
    // although it is frozen again.
    handler.SetConnected(false);
    EXPECT_EQ(Walks(1), (std::vector<int32_t>{2}));
    EXPECT_FALSE(m_Host.registry.DispatchEvent(event));
    EXPECT_FALSE(m_Model->NeedsMelt());
}

TEST_F(MeltHandlerTest, RegistrationsAreKeptOncePerEventAndEnteredWhileConnected)
{
    CMeltHandler& handler = m_Model->GetOrCreateMeltHandler();
    handler.SetConnected(true);
    // Five calls leave three registrations: the second 38 is a repeat, and -1 is not kept as an
    // event. The memory figure follows from that, 3 * 44 = 132.
    for (int32_t id : {38, 38, -1, 39, 2})
        handler.RegisterMeltOnce(id, true);
    EXPECT_EQ(handler.GetRegistrations().GetRegistrations().size(), 3u);
    EXPECT_EQ(handler.GetMemoryUsage(), 3 * 44);
    const auto listeners = [&](int32_t id) {
        const CEventListenerList* list = m_Host.registry.FindListenerList(kModelAsset, id);
        return list ? list->GetCount() : 0;
    };
    EXPECT_EQ(listeners(38) + listeners(39) + listeners(2), 3);

    handler.RegisterMeltOnce(39, false);
    EXPECT_FALSE(handler.IsRegistered(39));
    EXPECT_EQ(listeners(39), 0);
    // Disconnecting clears the registry entry but keeps the registration, so connecting again
    // brings 38 back without registering it anew.
    handler.SetConnected(false);
    EXPECT_EQ(listeners(38), 0);
    handler.SetConnected(true);
    EXPECT_EQ(listeners(38), 1);
    // With false, -1 stands for every registration: 38 and 2 go together.
    handler.RegisterMeltOnce(-1, false);
    EXPECT_TRUE(handler.GetRegistrations().GetRegistrations().empty());
    EXPECT_EQ(listeners(38) + listeners(2), 0);

    // Destroying the owner takes its registrations out of the registry.
    handler.RegisterMeltOnce(40, true);
    // m_Model dangles after this, so the check goes by the asset id only.
    std::erase_if(m_Owned, [this](const auto& owned) { return owned.get() == m_Model; });
    EXPECT_EQ(listeners(40), 0);
}

TEST_F(MeltHandlerTest, WhileFrozenOnlyTheMouseEventsAndRegisteredOnesReachScripts)
{
    // This has to come before GetOrCreateMeltHandler(): a frozen component suppresses events only
    // once it has a handler.
    EXPECT_FALSE(m_Model->IsEventSuppressed(kEventOnAttach));  // no handler
    CMeltHandler& handler = m_Model->GetOrCreateMeltHandler();
    struct Row {
        int32_t eventId;
        bool suppressed;
    };
    for (const Row& row :
         {Row{kEventOnAttach, true}, Row{kEventOnDetach, true}, Row{kEventOnGroupedMouseOver, false},
          Row{kEventOnMouseOver, false}, Row{kEventOnMouseWheel, false}, Row{kEventOnKeyDown, true}, Row{38, true}})
        EXPECT_EQ(m_Model->IsEventSuppressed(row.eventId), row.suppressed) << row.eventId;

    // Three things lift the suppression, tried in turn: registering the event, which helps that
    // event only, the melting state, and thawing the ancestor.
    handler.RegisterMeltOnce(kEventOnAttach, true);
    EXPECT_FALSE(m_Model->IsEventSuppressed(kEventOnAttach));
    EXPECT_TRUE(m_Model->IsEventSuppressed(kEventOnDetach));
    m_Model->SetMelting(true);
    EXPECT_FALSE(m_Model->IsEventSuppressed(kEventOnDetach));
    m_Model->SetMelting(false);
    m_Group->SetFrozen(false);
    EXPECT_FALSE(m_Model->IsEventSuppressed(kEventOnDetach));
}

TEST_F(MeltHandlerTest, ADeepFrozenChainMeltsAndThawsWithoutRecursion)
{
    constexpr int kDepth = 100000;
    CAsset* top = Make(kTypeGroup, u"top");
    m_Layer->AddChild(top);
    CAsset* bottom = top;
    for (int i = 0; i < kDepth; ++i) {
        CAsset* next = Own(MakeComponent(m_Host, kTypeGroup));
        bottom->AddChild(next);
        bottom = next;
    }
    top->SetFrozen(true);
    EXPECT_TRUE(bottom->IsFrozen());
    bottom->GetOrCreateMeltHandler().MarkForMelt();
    EXPECT_TRUE(top->NeedsMelt());
    // The second count is the 100000 added groups plus top, layer and scene. m_Group is a frozen
    // sibling of top and stays out of every count.
    EXPECT_EQ(Walks(3), (std::vector<int32_t>{2, kDepth + 3, 2}));
    EXPECT_FALSE(bottom->IsMelting());
    top->SetFrozen(false);
    EXPECT_FALSE(bottom->IsFrozen());
}

}  // namespace

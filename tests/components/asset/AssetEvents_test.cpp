#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "foundation/ThrownCode.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"

namespace {

using Log = std::vector<std::string>;

class AssetEventsTest : public ComponentTest {
protected:
    // layer > group > model, each held by a virtual asset of its own id.
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Layer = Make(kTypeLayer, u"layer");
        m_Group = Make(kTypeGroup, u"group");
        m_Model = Make(kTypeModel, u"model");
        m_Layer->AddChild(m_Group);
        m_Group->AddChild(m_Model);
        for (CAsset* component : {m_Layer, m_Group, m_Model})
            Hold(component);
    }

    // The virtual asset is a stand-in: components never look inside it.
    void Hold(CAsset* component)
    {
        const CGUID id(0xA55E7u, static_cast<uint32_t>(component->GetAssetId()), 0, 0);
        component->SetVirtualAsset(reinterpret_cast<CVAsset*>(component), id);
        component->SetEventTargetId(id);
        component->ResetEventSources();
    }

    // A listener named after the component, on the component's events.
    CNotingListener& Listener(CAsset* component, bool handles = false)
    {
        auto& slot = m_Listeners[component];
        if (!slot)
            slot = std::make_unique<CNotingListener>(component->GetName().ToUtf8(), m_Log, handles);
        return *slot;
    }
    void Listen(CAsset* component, int32_t eventId, bool handles = false)
    {
        m_Host.registry.AddListener(component->GetEventTargetId(), eventId, &Listener(component, handles));
    }

    CAsset* m_Layer = nullptr;
    CAsset* m_Group = nullptr;
    CAsset* m_Model = nullptr;
    Log m_Log;
    std::map<CAsset*, std::unique_ptr<CNotingListener>> m_Listeners;
    const CPointerPosition m_Where{12, 34};
};

TEST_F(AssetEventsTest, MouseFlagsFollowTheListenersOfTheComponentsLists)
{
    EXPECT_FALSE(m_Model->HasMouseListeners());
    for (int32_t id : kMouseFlagEvents)
        EXPECT_FALSE(m_Model->HasMouseListener(id)) << id;

    for (int32_t id : kMouseFlagEvents) {
        CSilentListener listener;
        m_Host.registry.AddListener(m_Model->GetEventTargetId(), id, &listener);
        for (int32_t other : kMouseFlagEvents)
            EXPECT_EQ(m_Model->HasMouseListener(other), other == id) << id << " " << other;
        EXPECT_TRUE(m_Model->HasMouseListeners()) << id;
        m_Host.registry.RemoveListener(m_Model->GetEventTargetId(), id, &listener);
        EXPECT_FALSE(m_Model->HasMouseListener(id)) << id;
        EXPECT_FALSE(m_Model->HasMouseListeners()) << id;
    }
    // The wheel and other events have no flag.
    CSilentListener listener;
    m_Host.registry.AddListener(m_Model->GetEventTargetId(), kEventOnMouseWheel, &listener);
    EXPECT_FALSE(m_Model->HasMouseListeners());
    EXPECT_EQ(m_Model->GetEventSources().GetRegistrationCount(), kMouseFlagCount);
}

// Until a virtual asset gives the component its id there is nothing to
// observe: the lists of the null id would be every such component's.
TEST_F(AssetEventsTest, SourcesRegisteredBeforeTheTargetIdObserveItsListsOnceItComes)
{
    CAsset* model = Make(kTypeModel, u"late");
    model->ResetEventSources();
    EXPECT_EQ(m_Host.registry.FindListenerList(CGUID(), kEventOnMouseDown), nullptr);

    const CGUID id(9, 9, 9, 9);
    CSilentListener listener;
    m_Host.registry.AddListener(id, kEventOnMouseDown, &listener);
    model->SetEventTargetId(id);
    EXPECT_TRUE(model->HasMouseListener(kEventOnMouseDown));
    EXPECT_EQ(m_Host.registry.FindListenerList(id, kEventOnMouseDown)->GetOwner(), &model->GetEventSources());
}

// The sources register against lists that already have listeners: the flags
// are right as soon as the registration returns, and only where they listen.
TEST_F(AssetEventsTest, SourcesRegisteredWhereListenersWaitSetTheirFlagsAtOnce)
{
    CAsset* model = Make(kTypeModel, u"heard");
    const CGUID id(7, 7, 7, 7);
    CSilentListener listener;
    m_Host.registry.AddListener(id, kEventOnMouseUp, &listener);
    model->SetEventTargetId(id);
    EXPECT_FALSE(model->HasMouseListeners());

    model->ResetEventSources();
    EXPECT_TRUE(model->HasMouseListeners());
    for (int32_t other : kMouseFlagEvents)
        EXPECT_EQ(model->HasMouseListener(other), other == kEventOnMouseUp) << other;
}

// The registry erases lists (RemoveTarget) without asking who observes them,
// and a list has one observer although two components may share a target id:
// no component keeps a list that may be gone, an observer hears of the
// erasure, and a reset observes the lists that are made afterwards.
TEST_F(AssetEventsTest, ListsTheRegistryErasesAreNeverUsedAgain)
{
    const CGUID id = m_Model->GetEventTargetId();
    CAsset* twin = Make(kTypeModel, u"twin");
    twin->SetEventTargetId(id);
    twin->ResetEventSources();  // the twin now observes the shared lists
    Listen(m_Model, kEventOnMouseDown);
    EXPECT_TRUE(twin->HasMouseListener(kEventOnMouseDown));
    EXPECT_TRUE(m_Model->GetEventSources().HasListeners(kEventOnMouseDown));

    // The twin's destruction removes the shared target.
    std::erase_if(m_Owned, [twin](const auto& owned) { return owned.get() == twin; });
    EXPECT_FALSE(m_Model->GetEventSources().HasListeners(kEventOnMouseDown));
    EXPECT_FALSE(m_Model->GetEventSources().Dispatch(CEvent(id, kEventOnMouseDown)));
    m_Model->GetEventSources().Release(false);

    m_Model->ResetEventSources();
    Listen(m_Model, kEventOnMouseDown);
    EXPECT_TRUE(m_Model->HasMouseListener(kEventOnMouseDown));
    m_Host.registry.RemoveTarget(id);
    EXPECT_FALSE(m_Model->HasMouseListeners());  // told by the registry

    Listen(m_Model, kEventOnMouseDown);
    EXPECT_FALSE(m_Model->HasMouseListener(kEventOnMouseDown));  // a new list, not yet observed
    m_Model->ResetEventSources();
    EXPECT_TRUE(m_Model->HasMouseListener(kEventOnMouseDown));
    m_Model->BubbleButtonDown(m_Model, kEventOnMouseDown, m_Where);
    EXPECT_EQ(m_Log, (Log{"model 8"}));
}

TEST_F(AssetEventsTest, ADestroyedComponentTakesItsListsAndListenersOutOfTheRegistry)
{
    Listen(m_Model, kEventOnMouseDown);
    Listen(m_Group, kEventOnMouseDown);
    const CGUID id = m_Model->GetEventTargetId();
    std::erase_if(m_Owned, [this](const auto& owned) { return owned.get() == m_Model; });
    EXPECT_EQ(m_Host.registry.FindListenerList(id, kEventOnMouseDown), nullptr);
    EXPECT_FALSE(m_Host.registry.DispatchEvent(CEvent(id, kEventOnMouseDown)));
    EXPECT_TRUE(m_Group->HasMouseListener(kEventOnMouseDown));
}

TEST_F(AssetEventsTest, ButtonEventsClimbToTheFirstListenerWithTheTargetAndPosition)
{
    Listen(m_Group, kEventOnMouseUp);
    Listen(m_Layer, kEventOnMouseUp);
    EXPECT_FALSE(m_Model->BubbleButtonUp(m_Model, kEventOnMouseUp, m_Where));
    EXPECT_EQ(m_Log, (Log{"group 9", "layer 9"}));

    const CEvent& heard = Listener(m_Group).last;
    EXPECT_EQ(heard.GetTarget(), m_Group->GetVirtualAssetId());
    EXPECT_EQ(GetEventObject(heard), m_Model->GetVirtualAssetId());
    EXPECT_EQ(GetEventPositionX(heard), 12);
    EXPECT_EQ(GetEventPositionY(heard), 34);
    // The registry keeps the latest event delivered.
    EXPECT_EQ(m_Host.registry.GetLatestEvent().GetTarget(), m_Layer->GetVirtualAssetId());
}

TEST_F(AssetEventsTest, AHandledEventStopsClimbingAndAFrozenSubtreeKeepsItsEvents)
{
    Listen(m_Group, kEventOnRightMouseDown, true);
    Listen(m_Layer, kEventOnRightMouseDown);
    EXPECT_TRUE(m_Model->BubbleButtonDown(m_Model, kEventOnRightMouseDown, m_Where));
    EXPECT_EQ(m_Log, (Log{"group 16"}));

    // The model is frozen with its parent: its events climb to the group,
    // whose parent is not frozen, and stop there.
    m_Log.clear();
    Listen(m_Model, kEventOnRightMouseUp);
    Listen(m_Layer, kEventOnRightMouseUp);
    m_Group->SetFrozen(true);
    EXPECT_FALSE(m_Model->BubbleButtonUp(m_Model, kEventOnRightMouseUp, m_Where));
    EXPECT_EQ(m_Log, (Log{"model 17"}));
    m_Group->SetFrozen(false);
    EXPECT_FALSE(m_Model->BubbleButtonUp(m_Model, kEventOnRightMouseUp, m_Where));
    EXPECT_EQ(m_Log, (Log{"model 17", "model 17", "layer 17"}));
}

TEST_F(AssetEventsTest, DownAndDoubleClickGoWhereTheirButtonListens)
{
    // Only a double-click listener: a plain down climbs past the model.
    Listen(m_Model, kEventOnMiddleMouseDblClick);
    Listen(m_Layer, kEventOnMiddleMouseDown);
    m_Model->BubbleButtonDown(m_Model, kEventOnMiddleMouseDown, m_Where);
    m_Model->BubbleButtonDown(m_Model, kEventOnMiddleMouseDblClick, m_Where);
    EXPECT_EQ(m_Log, (Log{"layer 12", "model 15"}));
}

TEST_F(AssetEventsTest, AClickGoesOnlyWhereThePointerIs)
{
    Listen(m_Model, kEventOnMouseClick);
    m_Model->BubbleClick(m_Model, kEventOnMouseClick, m_Where);
    EXPECT_TRUE(m_Log.empty());
    m_Model->BubbleMouseOver(m_Model, m_Where, false);
    m_Model->BubbleClick(m_Model, kEventOnMouseClick, m_Where);
    EXPECT_EQ(m_Log, (Log{"model 10"}));
}

TEST_F(AssetEventsTest, AButtonOperationRefusesTheIdsOfOtherEvents)
{
    struct Row {
        bool (CAsset::*operation)(CAsset*, int32_t, const CPointerPosition&);
        int32_t eventId;
    };
    for (const Row& row :
         {Row{&CAsset::BubbleButtonDown, kEventOnMouseUp}, Row{&CAsset::BubbleButtonDown, kEventOnMouseOver},
          Row{&CAsset::BubbleButtonUp, kEventOnMouseDown}, Row{&CAsset::BubbleClick, kEventOnMouseDblClick},
          Row{&CAsset::BubbleClick, 0}}) {
        CAsset* model = m_Model;
        const auto attempt = [model, &row] { (model->*row.operation)(model, row.eventId, CPointerPosition{}); };
        EXPECT_EQ(ThrownCode(attempt), kErrorGeneric) << row.eventId;
    }
}

// Every component up to the freeze boundary learns where the pointer is; once
// one handled the event, none above it is given it.
TEST_F(AssetEventsTest, OverAndOutMarkThePathAndStopDeliveringOnceHandled)
{
    Listen(m_Model, kEventOnMouseOver, true);
    Listen(m_Group, kEventOnMouseOver);
    Listen(m_Layer, kEventOnMouseOver);
    m_Model->BubbleMouseOver(m_Model, m_Where, false);
    EXPECT_EQ(m_Log, (Log{"model 6"}));
    EXPECT_TRUE(m_Model->IsPointerOver() && m_Group->IsPointerOver() && m_Layer->IsPointerOver());

    m_Log.clear();
    Listen(m_Group, kEventOnMouseOut);
    m_Model->BubbleMouseOut(m_Model, m_Where, true);  // handled below the model
    EXPECT_TRUE(m_Log.empty());
    EXPECT_FALSE(m_Model->IsPointerOver() || m_Group->IsPointerOver() || m_Layer->IsPointerOver());

    m_Model->BubbleMouseOut(m_Model, m_Where, false);
    EXPECT_EQ(m_Log, (Log{"group 7"}));
    EXPECT_EQ(GetEventObject(Listener(m_Group).last), m_Model->GetVirtualAssetId());

    m_Model->BubbleMouseOver(m_Model, m_Where, false);
    m_Model->ResetEventSources();
    EXPECT_FALSE(m_Model->IsPointerOver());
}

TEST_F(AssetEventsTest, GroupedEventsGoToTheComponentAlone)
{
    Listen(m_Group, kEventOnGroupedMouseOver);
    Listen(m_Group, kEventOnGroupedMouseOut);
    Listen(m_Layer, kEventOnGroupedMouseOver);
    m_Model->RaiseGroupedMouseOver(m_Model, m_Where);
    m_Group->RaiseGroupedMouseOver(m_Model, m_Where);
    m_Group->RaiseGroupedMouseOut(m_Group, m_Where);
    EXPECT_EQ(m_Log, (Log{"group 4", "group 5"}));
    EXPECT_EQ(GetEventObject(Listener(m_Group).last), m_Group->GetVirtualAssetId());
}

TEST_F(AssetEventsTest, TheMemoryReportCountsTheRegisteredEvents)
{
    ITrackedObject& record = m_Model->GetTrackedObject();
    record.GetOwnSize();
    std::map<std::string, int32_t> members;
    for (auto member = record.MembersBegin(); member != record.MembersEnd(); ++member)
        members[member->name] = member->byteCount;
    EXPECT_EQ(members["m_EventSourceManager"], 8 * kMouseFlagCount);
}

}  // namespace

namespace {

// A component whose sources call two different operations of its own.
class CTwoCallbackAsset : public CAsset {
public:
    CTwoCallbackAsset() : CAsset(CString(u"two"), kTypeGroup) {}
    void First(CAsset*, bool connected) { heard.push_back(connected ? "first on" : "first off"); }
    void Second(CAsset*, bool connected) { heard.push_back(connected ? "second on" : "second off"); }
    std::vector<std::string> heard;
};

}  // namespace

TEST(AssetEventSourceManager, EachSourceCallsItsOwnCallback)
{
    CEventController registry;
    CTwoCallbackAsset asset;
    CAssetEventSourceManager sources(&asset);
    sources.SetRegistry(&registry);
    sources.SetTargetId(CGUID(3, 3, 3, 3));
    sources.RegisterSource(1, static_cast<CAssetEventSourceManager::Callback>(&CTwoCallbackAsset::First));
    sources.RegisterSource(2, static_cast<CAssetEventSourceManager::Callback>(&CTwoCallbackAsset::Second));
    sources.RegisterSource(3, static_cast<CAssetEventSourceManager::Callback>(&CTwoCallbackAsset::First));
    sources.RegisterSource(4, nullptr);
    EXPECT_EQ(asset.heard, (std::vector<std::string>{"first off", "second off", "first off"}));

    asset.heard.clear();
    for (int32_t id : {2, 3, 4, 1})
        sources.OnConnect(id);
    EXPECT_EQ(asset.heard, (std::vector<std::string>{"second on", "first on", "first on"}));
}

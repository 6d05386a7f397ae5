/*
 * Tests how a CEventSourceManager keeps a list of listener registrations and mirrors it into a
 * CEventController. A registration reaches the controller while the manager is both bound to one
 * and connected, so the tests vary the order of binding, connecting, adding, removing and
 * destroying. The manager's side is read through GetRegistrations; the controller's side is read
 * by dispatching a real event and looking for the listener's entry in a shared log. The fixture's
 * controller holds the built-in events from the start, so the first custom name it meets gets id
 * 38 and the next one 39.
 */
#include "properties/events/EventSourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "properties/EventTestSupport.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"

namespace {

using Log = std::vector<std::string>;

const CGUID kAsset(1, 2, 3, 4);
const CGUID kOther(5, 6, 7, 8);

class EventSourceManagerTest : public ::testing::Test {
protected:
    EventSourceManagerTest() { RegisterBuiltInEvents(m_Controller); }

    // Whether the registry delivers to m_Listener at the pair.
    bool Entered(CEventController& controller, const CGUID& target, int32_t id)
    {
        // The log is emptied before the dispatch so an older entry can't count as a hit, and again
        // afterwards so probes leave no trace. A test that compares m_Log itself has to do so
        // before its next probe.
        m_Log.clear();
        controller.DispatchEvent(CEvent(target, id));
        const bool heard = std::find(m_Log.begin(), m_Log.end(), "l:" + std::to_string(id)) != m_Log.end();
        m_Log.clear();
        return heard;
    }
    bool Entered(const CGUID& target, int32_t id) { return Entered(m_Controller, target, id); }

    CEventController m_Controller;
    // Declared before m_Listener because members are built in declaration order and the listener's
    // initializer is handed this log.
    Log m_Log;
    CRecordingListener m_Listener{"l", m_Log, true};
};

TEST_F(EventSourceManagerTest, ByNameRegistrationReachesTheRegistryOnlyWhenBoundAndConnected)
{
    CEventSourceManager manager;
    // With no controller there is nothing to resolve the name against, so the registration is kept
    // by name and its id stays 0 until binding.
    manager.AddListenerByName(CNamedGUID(kAsset, u"onDoorOpened"), &m_Listener);
    ASSERT_EQ(manager.GetRegistrations().size(), 1u);
    EXPECT_EQ(manager.GetRegistrations()[0].eventId, 0);

    manager.SetEventController(&m_Controller);
    EXPECT_EQ(manager.GetRegistrations()[0].eventId, 38);  // resolved ...
    EXPECT_FALSE(Entered(kAsset, 38));                     // ... but not entered

    manager.Connect();
    EXPECT_TRUE(Entered(kAsset, 38));
    manager.Disconnect();
    EXPECT_FALSE(Entered(kAsset, 38));
    manager.Connect();
    EXPECT_TRUE(Entered(kAsset, 38));
}

TEST_F(EventSourceManagerTest, BindingWhileConnectedEntersTheRegistrations)
{
    CEventSourceManager manager;
    manager.AddListenerByName(CNamedGUID(kAsset, u"onDoorOpened"), &m_Listener);
    manager.Connect();
    EXPECT_TRUE(manager.IsConnected());
    // Asking for an unknown name interns it. "other" gets 38, which shows that adding by name and
    // connecting without a controller took no id, and it pushes onDoorOpened to 39 below.
    EXPECT_EQ(m_Controller.GetEventId(u"other"), 38);  // nothing interned yet
    manager.SetEventController(&m_Controller);
    EXPECT_TRUE(Entered(kAsset, 39));
    manager.Disconnect();
    EXPECT_FALSE(Entered(kAsset, 39));
}

// A registry never keeps a listener the manager has moved elsewhere.
TEST_F(EventSourceManagerTest, RebindingWhileConnectedMovesTheRegistrations)
{
    // Declared before the manager, so it is still alive when the manager is destroyed. Both
    // controllers have the built-in events, so kEventOnPlay means the same in each.
    CEventController second;
    RegisterBuiltInEvents(second);
    CEventSourceManager manager(&m_Controller);
    manager.AddListener(kAsset, kEventOnPlay, &m_Listener);
    manager.Connect();
    manager.SetEventController(&second);
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
    EXPECT_TRUE(Entered(second, kAsset, kEventOnPlay));
    // Unbinding takes the registrations out of the old controller but leaves the connected state
    // alone, so a later bind would enter them without another Connect.
    manager.SetEventController(nullptr);
    EXPECT_FALSE(Entered(second, kAsset, kEventOnPlay));
    EXPECT_TRUE(manager.IsConnected());
}

TEST_F(EventSourceManagerTest, AddListenerEntersAtOnceOnlyWhileConnected)
{
    CEventSourceManager manager(&m_Controller);
    manager.AddListener(kAsset, kEventOnPlay, &m_Listener);
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
    manager.Connect();
    EXPECT_TRUE(Entered(kAsset, kEventOnPlay));
    manager.AddListener(kAsset, kEventOnPause, &m_Listener);
    EXPECT_TRUE(Entered(kAsset, kEventOnPause));
    // The by-name path follows the same rule: onLoop resolves to the built-in kEventOnLoop and is
    // entered at once because the manager is connected.
    manager.AddListenerByName(CNamedGUID(kOther, u"onLoop"), &m_Listener);
    EXPECT_TRUE(Entered(kOther, kEventOnLoop));
}

TEST_F(EventSourceManagerTest, DisconnectSendsNothingUnlessConnected)
{
    // Someone else entered the same triple directly.
    m_Controller.AddListener(kAsset, kEventOnPlay, &m_Listener);
    CEventSourceManager manager(&m_Controller);
    manager.AddListener(kAsset, kEventOnPlay, &m_Listener);
    manager.Disconnect();
    EXPECT_TRUE(Entered(kAsset, kEventOnPlay));

    CRecordingOwner owner;
    // The owner's log shows each change between an empty and a filled list. Setting the owner
    // reports "absent" for the still empty list, the first Connect gives "present", the second
    // Connect adds nothing, and Disconnect gives "absent" again.
    m_Controller.GetOrCreateListenerList(kAsset, kEventOnPause).SetOwner(&owner);
    manager.AddListener(kAsset, kEventOnPause, &m_Listener);
    manager.Connect();
    manager.Connect();
    manager.Disconnect();
    EXPECT_EQ(owner.m_Log, (Log{"absent:32", "present:32", "absent:32"}));
    // The controller doesn't count how often a triple was entered, so the manager's Disconnect
    // also removes the entry made directly at the top of the test.
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
}

TEST_F(EventSourceManagerTest, RemovingOneOfTwoEqualRegistrationsTakesTheListenerOut)
{
    CEventSourceManager manager(&m_Controller);
    manager.Connect();
    manager.AddListener(kAsset, kEventOnPlay, &m_Listener);
    manager.AddListener(kAsset, kEventOnPlay, &m_Listener);
    // Two equal registrations share a single entry in the controller. Removing one empties that
    // entry although the manager still lists the other, and the listener stays unheard until a
    // reconnect enters the remaining registration again.
    manager.RemoveListener(kAsset, kEventOnPlay, &m_Listener);
    EXPECT_EQ(manager.GetRegistrations().size(), 1u);
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
    manager.Disconnect();
    manager.Connect();
    EXPECT_TRUE(Entered(kAsset, kEventOnPlay));
    manager.RemoveListenerByName(CNamedGUID(kAsset, u"onPlay"), &m_Listener);
    EXPECT_TRUE(manager.GetRegistrations().empty());
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
}

TEST_F(EventSourceManagerTest, RemoveByNameNeedsARegistry)
{
    CEventSourceManager manager;
    manager.AddListenerByName(CNamedGUID(kAsset, u"onPlay"), &m_Listener);
    // Removal by name has to resolve the name to an id first. Without a controller that can't
    // happen, so the call changes nothing and the registration stays.
    manager.RemoveListenerByName(CNamedGUID(kAsset, u"onPlay"), &m_Listener);
    EXPECT_EQ(manager.GetRegistrations().size(), 1u);
}

TEST_F(EventSourceManagerTest, ReplaceSourceMovesTheRegistrationInTheRegistry)
{
    CEventSourceManager manager(&m_Controller);
    manager.Connect();
    manager.AddListenerByName(CNamedGUID(kAsset, u"onPlay"), &m_Listener);
    manager.ReplaceSource(CNamedGUID(kAsset, u"onPlay"), CNamedGUID(kOther, u"onArrived"), &m_Listener);
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
    EXPECT_TRUE(Entered(kOther, 38));
    ASSERT_EQ(manager.GetRegistrations().size(), 1u);
    EXPECT_EQ(manager.GetRegistrations()[0].source, kOther);
    EXPECT_EQ(manager.GetRegistrations()[0].eventId, 38);

    // No matching registration: nothing moves.
    manager.ReplaceSource(CNamedGUID(kAsset, u"onPlay"), CNamedGUID(kAsset, u"onPause"), &m_Listener);
    EXPECT_TRUE(Entered(kOther, 38));
    EXPECT_FALSE(Entered(kAsset, kEventOnPause));
}

TEST_F(EventSourceManagerTest, ReplaceSourceWithoutRegistryMovesTheRegistrationOfThatName)
{
    CEventSourceManager manager;
    manager.AddListenerByName(CNamedGUID(kAsset, u"first"), &m_Listener);
    manager.AddListenerByName(CNamedGUID(kAsset, u"second"), &m_Listener);
    // Without a controller both registrations have id 0 and the same source and listener, so only
    // the name tells them apart. Matching by id would move "first" instead of "second".
    manager.ReplaceSource(CNamedGUID(kAsset, u"second"), CNamedGUID(kOther, u"third"), &m_Listener);
    const auto& registrations = manager.GetRegistrations();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].source, kAsset);
    EXPECT_EQ(registrations[0].eventName, CString(u"first"));
    EXPECT_EQ(registrations[1].source, kOther);
    EXPECT_EQ(registrations[1].eventName, CString(u"third"));
    EXPECT_EQ(registrations[1].eventId, 0);

    manager.SetEventController(&m_Controller);
    manager.Connect();
    // Binding resolves names in list order: "first" gets 38 and "third" 39.
    EXPECT_TRUE(Entered(kAsset, 38));
    EXPECT_TRUE(Entered(kOther, 39));
}

TEST_F(EventSourceManagerTest, DestroyingAConnectedManagerTakesEverythingOut)
{
    auto manager = std::make_unique<CEventSourceManager>(&m_Controller);
    manager->AddListener(kAsset, kEventOnPlay, &m_Listener);
    manager->AddListener(g_GlobalEventTarget, kEventOnGlobalFreeze, &m_Listener);
    manager->AddListenerByName(CNamedGUID(kOther, u"custom"), &m_Listener);
    EXPECT_EQ(manager->GetMemoryUsage(), 132);
    manager->Connect();
    EXPECT_TRUE(Entered(g_GlobalEventTarget, kEventOnGlobalFreeze));
    manager.reset();
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
    EXPECT_FALSE(Entered(g_GlobalEventTarget, kEventOnGlobalFreeze));
    EXPECT_FALSE(Entered(kOther, 38));
}

// A listener may drop its own registrations while it is being called.
TEST_F(EventSourceManagerTest, AListenerMayDisconnectItsManagerDuringDelivery)
{
    CRecordingListener next("next", m_Log, false);
    auto manager = std::make_unique<CEventSourceManager>(&m_Controller);
    manager->AddListener(kAsset, kEventOnPlay, &m_Listener);
    manager->AddListener(kAsset, kEventOnPlay, &next);
    manager->Connect();
    m_Listener.m_Action = [&](const CEvent&) { manager.reset(); };
    EXPECT_TRUE(m_Controller.DispatchEvent(CEvent(kAsset, kEventOnPlay)));
    // Listener "next" was entered for the same event, but the manager's destruction took it out
    // before its turn, so the running delivery skips it.
    EXPECT_EQ(m_Log, (Log{"l:31"}));
    // The action refers to the local manager, while the listener belongs to the fixture and
    // outlives this test body.
    m_Listener.m_Action = nullptr;
    EXPECT_FALSE(Entered(kAsset, kEventOnPlay));
}

}  // namespace

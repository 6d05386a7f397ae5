/*
 * Exercises the event registry, which turns names into ids, keeps a listener list for a target and
 * id, and delivers events to those lists. A name passes through GetEventId, which hands out a new
 * id for an unknown name; listeners are then stored and found by number. DispatchEvent first
 * records the event as the latest one, then walks the matching list and returns whether a listener
 * handled it. Most tests start from a registry with the built-in names already in place, while the
 * memory and thread tests use a bare one. The recording helpers write to a log, so the order of
 * calls can be compared.
 */
#include "properties/events/EventController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "properties/EventTestSupport.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

using Log = std::vector<std::string>;

const CGUID kAsset(1, 2, 3, 4);
// Nothing tells the registry that this is the parent of kAsset; to it they are two unrelated
// targets.
const CGUID kParent(5, 6, 7, 8);

// A registry as a presentation sets it up.
class EventControllerTest : public ::testing::Test {
protected:
    // Has to come before a test adds names of its own: the built-ins take ids 1 to 37, and the
    // expected ids from 38 on rest on that.
    EventControllerTest() { RegisterBuiltInEvents(m_Controller); }

    CEventController m_Controller;
    Log m_Log;
};

TEST_F(EventControllerTest, BuiltInNamesKeepTheirIdsAndNewNamesFollowFrom38)
{
    for (int32_t id = 1; id <= kBuiltInEventCount; ++id) {
        const CString& name = GetBuiltInEventName(id);
        ASSERT_FALSE(name.IsEmpty()) << id;
        EXPECT_EQ(m_Controller.GetEventId(name), id) << name.ToUtf8();
        EXPECT_EQ(m_Controller.GetEventName(id), name);
        EXPECT_EQ(GetBuiltInEventId(name), id);
    }
    EXPECT_EQ(m_Controller.GetEventId(u"onUpdate"), 1);
    EXPECT_EQ(m_Controller.GetEventId(u"onCommand"), 37);
    EXPECT_EQ(m_Controller.GetEventId(u"onDoorOpened"), 38);
    // Asking again returns the id given the first time and does not use up another one.
    EXPECT_EQ(m_Controller.GetEventId(u"onDoorOpened"), 38);
    EXPECT_EQ(m_Controller.GetEventId(u"OnUpdate"), 39);  // names are case-sensitive
    EXPECT_EQ(GetBuiltInEventId(u"OnUpdate"), 0);
    // The empty string is interned like other names and takes id 40, so an empty result from
    // GetEventName does not by itself mean that the id is unknown.
    EXPECT_EQ(m_Controller.GetEventId(u""), 40);
    EXPECT_EQ(m_Controller.GetEventName(40), CString());
    EXPECT_TRUE(m_Controller.GetEventName(0).IsEmpty());
    EXPECT_TRUE(m_Controller.GetEventName(41).IsEmpty());
    EXPECT_TRUE(GetBuiltInEventName(38).IsEmpty());
}

TEST_F(EventControllerTest, RegistriesInternOtherNamesIndependently)
{
    CEventController other;
    RegisterBuiltInEvents(other);
    // Uses up 38 in this registry alone, so "shared" becomes 39 here and 38 in the other. Ids
    // above the built-in range must not be carried from one registry to another.
    m_Controller.GetEventId(u"first");
    EXPECT_EQ(m_Controller.GetEventId(u"shared"), 39);
    EXPECT_EQ(other.GetEventId(u"shared"), 38);
    EXPECT_EQ(other.GetEventId(u"onKeyDown"), 21);
}

TEST_F(EventControllerTest, RegisterEventNameKeepsExistingPairsAndMovesTheNextId)
{
    // The name keeps id 1, yet id 50 now also reads back as "onUpdate": the two directions are
    // stored separately and need not mirror each other.
    m_Controller.RegisterEventName(u"onUpdate", 50);
    EXPECT_EQ(m_Controller.GetEventId(u"onUpdate"), 1);
    EXPECT_EQ(m_Controller.GetEventName(50), CString(u"onUpdate"));
    m_Controller.RegisterEventName(u"custom", 100);
    EXPECT_EQ(m_Controller.GetEventId(u"next"), 101);
    // An id below the counter does not pull it back. After 100 and "next" at 101, registering 60
    // leaves 102 as the next free id.
    m_Controller.RegisterEventName(u"low", 60);
    EXPECT_EQ(m_Controller.GetEventId(u"after"), 102);
}

TEST_F(EventControllerTest, RemovingByAnUnknownNameInternsItAndRemovesNothing)
{
    CRecordingListener a("a", m_Log, true);
    m_Controller.AddListener(kAsset, kEventOnMouseClick, &a);
    // Even a removal resolves its name through interning, so "neverSeen" takes 38 and "later" gets
    // 39, while the click listener stays registered.
    m_Controller.RemoveListenerByName(kAsset, u"neverSeen", &a);
    EXPECT_EQ(m_Controller.GetEventId(u"neverSeen"), 38);
    EXPECT_EQ(m_Controller.GetEventId(u"later"), 39);
    EXPECT_TRUE(m_Controller.DispatchEvent(CEvent(kAsset, kEventOnMouseClick)));
}

TEST_F(EventControllerTest, DispatchReachesTheListenersOfTargetAndIdOnly)
{
    CRecordingListener first("first", m_Log, true), second("second", m_Log, false), elsewhere("x", m_Log, true);
    m_Controller.AddListenerByName(kAsset, u"onMouseClick", &first);
    m_Controller.AddListener(kAsset, kEventOnMouseClick, &second);
    // A repeated add neither doubles the call nor moves the listener: first is still called once
    // and ahead of second. Adding by name and by id reach the same list, since "onMouseClick" is
    // id 10.
    m_Controller.AddListener(kAsset, kEventOnMouseClick, &first);  // already there
    m_Controller.AddListener(kParent, kEventOnMouseClick, &elsewhere);
    m_Controller.AddListener(kAsset, kEventOnMouseDown, &elsewhere);

    // One true is enough for the result, although second returns false after it.
    EXPECT_TRUE(m_Controller.DispatchEvent(CEvent(kAsset, kEventOnMouseClick)));
    EXPECT_EQ(m_Log, (Log{"first:10", "second:10"}));

    m_Controller.RemoveListener(kAsset, kEventOnMouseClick, &first);
    m_Log.clear();
    EXPECT_FALSE(m_Controller.DispatchEvent(CEvent(kAsset, kEventOnMouseClick)));
    EXPECT_EQ(m_Log, (Log{"second:10"}));
}

// The registry never passes an unhandled event on: the caller decides, by
// the delivery flag, whether the parent hears it.
TEST_F(EventControllerTest, AnUnhandledEventStaysWithTheCaller)
{
    CRecordingListener child("child", m_Log, false), parent("parent", m_Log, true);
    m_Controller.AddListener(kAsset, 38, &child);
    m_Controller.AddListener(kParent, 38, &parent);

    CEvent event(kAsset, 38);
    EXPECT_FALSE(m_Controller.DispatchEvent(event));
    EXPECT_EQ(m_Log, (Log{"child:38"}));
    ASSERT_EQ(event.GetDeliveryFlag(), 0);
    // The copy keeps id 38 and is given the new target, so the event held by the caller still
    // names kAsset.
    CEvent passedOn(event);
    passedOn.SetTarget(kParent);
    EXPECT_TRUE(m_Controller.DispatchEvent(passedOn));
    EXPECT_EQ(m_Log, (Log{"child:38", "parent:38"}));
}

TEST_F(EventControllerTest, EveryDispatchReplacesTheLatestEvent)
{
    CEvent update(g_GlobalEventTarget, kEventOnUpdate);
    SetEventDeltaTime(update, 0.5f);
    m_Controller.SetLatestEvent(update);
    EXPECT_EQ(GetEventDeltaTime(m_Controller.GetLatestEvent()), 0.5f);

    CEvent nobodyListens(kAsset, 77);
    SetEventKeyCode(nobodyListens, 13);
    // No list exists for id 77, so the result is false, but the event has still replaced the
    // update event, parameters included.
    EXPECT_FALSE(m_Controller.DispatchEvent(nobodyListens));
    CEvent latest = m_Controller.GetLatestEvent();
    EXPECT_EQ(latest.GetId(), 77);
    EXPECT_EQ(latest.GetTarget(), kAsset);
    EXPECT_EQ(GetEventKeyCode(latest), 13);
}

TEST_F(EventControllerTest, NestedDispatchLeavesTheNestedEventAsTheLatest)
{
    CRecordingListener outer("outer", m_Log, false), inner("inner", m_Log, true);
    m_Controller.AddListener(kAsset, 40, &outer);
    m_Controller.AddListener(kParent, 41, &inner);
    // The nested event is handled, but its true stays with the nested call: the outer dispatch
    // still returns false.
    outer.m_Action = [&](const CEvent&) { EXPECT_TRUE(m_Controller.DispatchEvent(CEvent(kParent, 41))); };
    EXPECT_FALSE(m_Controller.DispatchEvent(CEvent(kAsset, 40)));
    EXPECT_EQ(m_Log, (Log{"outer:40", "inner:41"}));
    // Nothing puts event 40 back after the nested call returns. A listener that dispatches should
    // go on reading its own argument, not the latest event.
    EXPECT_EQ(m_Controller.GetLatestEvent().GetId(), 41);
}

TEST_F(EventControllerTest, ListenersMayChangeRegistrationsDuringDelivery)
{
    CRecordingListener a("a", m_Log), b("b", m_Log), c("c", m_Log), added("added", m_Log);
    m_Controller.AddListener(kAsset, 38, &a);
    m_Controller.AddListener(kAsset, 38, &b);
    m_Controller.AddListener(kAsset, 38, &c);
    // b leaves, and brings in a newcomer that waits for the next delivery.
    b.m_Action = [&](const CEvent&) {
        m_Controller.RemoveListener(kAsset, 38, &b);
        // The newcomer joins behind c but is not called in this pass, while c still gets its turn
        // although b has left in front of it.
        m_Controller.AddListener(kAsset, 38, &added);
        m_Controller.AddListener(kParent, 39, &b);
    };
    m_Controller.DispatchEvent(CEvent(kAsset, 38));
    EXPECT_EQ(m_Log, (Log{"a:38", "b:38", "c:38"}));
    m_Log.clear();
    m_Controller.DispatchEvent(CEvent(kAsset, 38));
    EXPECT_EQ(m_Log, (Log{"a:38", "c:38", "added:38"}));
}

// Removing the target takes its listeners out: those not yet called in the
// delivery under way are not called (they may be gone with the asset). The
// list's owner hears that its listeners are absent.
TEST_F(EventControllerTest, RemovingTheTargetDuringDeliveryEndsIt)
{
    CRecordingListener a("a", m_Log, true), b("b", m_Log, true);
    CRecordingOwner owner;
    m_Controller.AddListener(kAsset, 38, &a);
    m_Controller.AddListener(kAsset, 38, &b);
    m_Controller.GetOrCreateListenerList(kAsset, 38).SetOwner(&owner);
    a.m_Action = [&](const CEvent&) { m_Controller.RemoveTarget(kAsset); };
    // The result of a is kept although its list is gone by the time the call returns.
    EXPECT_TRUE(m_Controller.DispatchEvent(CEvent(kAsset, 38)));
    EXPECT_EQ(m_Log, (Log{"a:38"}));
    // The target has no lists any more, so neither listener runs and the result is false.
    EXPECT_FALSE(m_Controller.DispatchEvent(CEvent(kAsset, 38)));
    EXPECT_EQ(owner.m_Log, (Log{"present:38", "absent:38"}));
}

// An owner told of the removal finds its lists gone, so it cannot keep using
// them; lists of other targets and ownerless lists are left as they were.
TEST_F(EventControllerTest, RemovingATargetTellsEachListOwnerAfterTheListsAreGone)
{
    CRecordingOwner owner;
    CRecordingListener a("a", m_Log);
    m_Controller.AddListener(kAsset, kEventOnMouseDown, &a);
    m_Controller.GetOrCreateListenerList(kAsset, kEventOnMouseDown).SetOwner(&owner);
    m_Controller.GetOrCreateListenerList(kAsset, kEventOnMouseUp).SetOwner(&owner);
    m_Controller.GetOrCreateListenerList(kAsset, kEventOnMouseOver);
    m_Controller.AddListener(kParent, kEventOnMouseDown, &a);
    // SetOwner has already reported the state of both lists; clearing the log leaves just what
    // RemoveTarget causes.
    owner.m_Log.clear();
    std::vector<bool> foundWhenTold;
    owner.m_OnAbsent = [&](int32_t id) {
        // Looks the list up from inside the callback, which shows whether removal came before the
        // notice.
        foundWhenTold.push_back(m_Controller.FindListenerList(kAsset, id) != nullptr);
    };

    m_Controller.RemoveTarget(kAsset);
    // The mouse-up list never had a listener, and its owner is told of the absence all the same.
    EXPECT_EQ(owner.m_Log, (Log{"absent:8", "absent:9"}));
    EXPECT_EQ(foundWhenTold, (std::vector<bool>{false, false}));
    EXPECT_EQ(m_Controller.FindListenerList(kAsset, kEventOnMouseOver), nullptr);
    ASSERT_NE(m_Controller.FindListenerList(kParent, kEventOnMouseDown), nullptr);
    EXPECT_EQ(m_Controller.FindListenerList(kParent, kEventOnMouseDown)->GetCount(), 1);
    m_Controller.RemoveTarget(kAsset);  // nothing left to remove
    EXPECT_EQ(owner.m_Log.size(), 2u);
}

TEST_F(EventControllerTest, ListsAreMadeOnDemandAndOutliveTheirLastListener)
{
    CRecordingOwner owner;
    CEventListenerList& list = m_Controller.GetOrCreateListenerList(kAsset, kEventOnMouseOver);
    EXPECT_EQ(list.GetEventId(), kEventOnMouseOver);
    list.SetOwner(&owner);
    CRecordingListener a("a", m_Log);
    m_Controller.AddListener(kAsset, kEventOnMouseOver, &a);
    // Twenty more targets make the registry grow, so storage that moved its lists would break the
    // reference taken above.
    for (int i = 0; i < 20; ++i)
        m_Controller.GetOrCreateListenerList(CGUID(static_cast<uint32_t>(i), 0, 0, 0), 1);
    m_Controller.RemoveListener(kAsset, kEventOnMouseOver, &a);
    EXPECT_EQ(&m_Controller.GetOrCreateListenerList(kAsset, kEventOnMouseOver), &list);
    EXPECT_EQ(list.GetOwner(), &owner);
    // The three entries come from SetOwner on the empty list, the first Add and the last Remove.
    // The list itself stays, with its owner, ready for a new listener.
    EXPECT_EQ(owner.m_Log, (Log{"absent:6", "present:6", "absent:6"}));
}

TEST(EventRegistry, MemoryUsageCountsTargetsListsListenersNamesAndTheLatestEvent)
{
    // Made without the built-in names, which would add to the count that has to start at 0.
    CEventController controller;
    EXPECT_EQ(controller.GetMemoryUsage(), 0);
    Log log;
    CRecordingListener a("a", log), b("b", log);
    controller.AddListener(kAsset, 1, &a);
    controller.AddListener(kAsset, 1, &b);
    controller.AddListener(kAsset, 2, &a);
    // The same listener object counts once for each registration: a is in three lists and b in
    // one, which makes four.
    controller.AddListener(kParent, 1, &a);
    controller.GetEventId(u"x");
    CEvent latest;
    SetEventKeyCode(latest, 1);
    SetEventShift(latest, true);
    controller.SetLatestEvent(latest);
    // 2 targets, 3 lists, 4 listeners, 80 for the parameters, one name.
    EXPECT_EQ(controller.GetMemoryUsage(), 2 * 28 + 3 * 32 + 4 * 4 + 80 + 40 + 8);
}

TEST(EventRegistry, ReservedTargetsAndGlobalOnlyEvents)
{
    // The two reserved targets differ in the last word alone, which ends in FC for the global one
    // and FF for the root.
    const uint32_t global[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFCu};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_GlobalEventTarget.GetWord(i), global[i]);
        EXPECT_EQ(g_RootEventTarget.GetWord(i), 0xFFFFFFFFu);
    }
    for (const char16_t* name :
         {u"onKeyDown", u"onKeyUp", u"onChar", u"onMouseWheel", u"onGlobalFreeze", u"onGlobalThaw", u"onUpdate"}) {
        EXPECT_EQ(ResolveEventTarget(kAsset, name), g_GlobalEventTarget) << CString(name).ToUtf8();
    }
    // Names outside the global group leave the asset as the target. "onkeyDown" is among them
    // because the comparison is case-sensitive.
    for (const char16_t* name : {u"onMouseDown", u"onCommand", u"onkeyDown", u"custom", u""})
        EXPECT_EQ(ResolveEventTarget(kAsset, name), kAsset) << CString(name).ToUtf8();
}

// Another thread may read the latest event while the control thread
// delivers: every copy it takes is whole.
TEST(EventRegistry, LatestEventIsReadWholeFromAnotherThread)
{
    CEventController controller;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            CEvent seen = controller.GetLatestEvent();
            // The writer gives each event a key code equal to its id, so a copy in which they
            // differ mixes two events. Id 0 means that nothing has been dispatched yet.
            if (seen.GetId() != 0 && GetEventKeyCode(seen) != seen.GetId())
                ++torn;
        }
    });
    for (int32_t i = 1; i <= 2000; ++i) {
        CEvent event(kAsset, i);
        SetEventKeyCode(event, i);
        // The string makes the copy involve more than plain numbers.
        SetEventKeyChar(event, CString::Formatted(u"%ld", i));
        controller.DispatchEvent(event);
    }
    // Must be set before the join, as the reader loops until it sees it.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace

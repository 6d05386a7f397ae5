/*
 * Exercises the listener list of a single event id, without a registry around it. Dispatch calls
 * the listeners in the order they were added and combines their results, and the list tells its
 * owner when it goes from empty to occupied and back. The larger part concerns listeners that
 * change, re-enter or destroy the list from inside their own call. There the rule is that a
 * removed listener is not called any more, while one added during a pass waits for the next.
 */
#include "properties/events/EventListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "properties/EventTestSupport.h"

namespace {

using Log = std::vector<std::string>;

TEST(EventListenerList, OwnerHearsOfTheFirstListenerAndOfTheLastLeaving)
{
    Log log;
    CRecordingListener a("a", log), b("b", log), stranger("s", log);
    CRecordingOwner owner;
    CEventListenerList list(8);
    list.SetOwner(&owner);
    list.Add(&a);
    list.Add(&a);
    list.Add(&b);
    list.Remove(&stranger);
    list.Remove(&a);
    // The second Add of a was ignored, so one Remove takes it out completely and just b is left.
    EXPECT_EQ(list.GetCount(), 1);
    list.Remove(&b);
    list.Remove(&b);
    // The first entry comes from SetOwner on the empty list. Removing the stranger, or b a second
    // time, changes nothing and is not reported.
    EXPECT_EQ(owner.m_Log, (Log{"absent:8", "present:8", "absent:8"}));
}

TEST(EventListenerList, SettingAnOwnerTellsItTheStateAtOnce)
{
    Log log;
    CRecordingListener a("a", log);
    CRecordingOwner first, second;
    CEventListenerList list(4);
    list.SetOwner(&first);
    list.Add(&a);
    // The new owner is told "present" because a is already in the list; the old one hears nothing
    // of being replaced.
    list.SetOwner(&second);
    EXPECT_EQ(first.m_Log, (Log{"absent:4", "present:4"}));
    EXPECT_EQ(second.m_Log, (Log{"present:4"}));

    list.ClearOwner(&first);  // not the owner: nothing changes
    EXPECT_EQ(list.GetOwner(), &second);
    list.ClearOwner(&second);
    list.Remove(&a);
    EXPECT_EQ(list.GetOwner(), nullptr);
    EXPECT_EQ(second.m_Log, (Log{"present:4"}));
}

TEST(EventListenerList, DispatchCallsEveryListenerInOrderAndOrsTheResults)
{
    Log log;
    CRecordingListener handles("h", log, true), ignores("i", log, false);
    CEventListenerList list(9);
    list.Add(&handles);
    list.Add(&ignores);
    // The handler stands first on purpose: stopping at the first true would lose "i:9", and
    // keeping the last result would give false.
    EXPECT_TRUE(list.Dispatch(CEvent(CGUID(), 9)));
    EXPECT_EQ(log, (Log{"h:9", "i:9"}));

    CEventListenerList quiet(9);
    quiet.Add(&ignores);
    EXPECT_FALSE(quiet.Dispatch(CEvent(CGUID(), 9)));
    CEventListenerList empty(9);
    EXPECT_FALSE(empty.Dispatch(CEvent(CGUID(), 9)));
}

// What a listener does to the list from inside its call, and who hears the
// event in that pass and in the next.
TEST(EventListenerList, ChangesDuringDispatchFollowTheLiveList)
{
    struct Case {
        const char* what;
        // The second argument holds a, b, c and d at indices 0 to 3; d is not in the list at the
        // start.
        std::function<void(CEventListenerList&, std::vector<CRecordingListener*>&)> action;
        Log firstPass;
        Log secondPass;
    };
    const Case cases[] = {
        {"b removes itself",
         [](CEventListenerList& l, auto& ls) { l.Remove(ls[1]); },
         {"a:1", "b:1", "c:1"},
         {"a:1", "c:1"}},
        {"b removes a",
         [](CEventListenerList& l, auto& ls) { l.Remove(ls[0]); },
         {"a:1", "b:1", "c:1"},
         {"b:1", "c:1"}},
        {"b removes c", [](CEventListenerList& l, auto& ls) { l.Remove(ls[2]); }, {"a:1", "b:1"}, {"a:1", "b:1"}},
        {"b adds d",
         [](CEventListenerList& l, auto& ls) { l.Add(ls[3]); },
         {"a:1", "b:1", "c:1"},
         {"a:1", "b:1", "c:1", "d:1"}},
        {"b moves itself to the end",
         [](CEventListenerList& l, auto& ls) {
             l.Remove(ls[1]);
             // Once added again b counts as a newcomer, so it is not called twice in this pass.
             l.Add(ls[1]);
         },
         {"a:1", "b:1", "c:1"},
         {"a:1", "c:1", "b:1"}},
        {"b removes c and adds it again",
         [](CEventListenerList& l, auto& ls) {
             l.Remove(ls[2]);
             // Being back in the list does not restore the turn that c lost; it is called again
             // from the next pass on.
             l.Add(ls[2]);
         },
         {"a:1", "b:1"},
         {"a:1", "b:1", "c:1"}},
        {"b removes everyone",
         [](CEventListenerList& l, auto& ls) {
             for (auto* x : ls)
                 l.Remove(x);
         },
         {"a:1", "b:1"},
         {}},
    };
    for (const Case& c : cases) {
        Log log;
        CRecordingListener a("a", log), b("b", log), cl("c", log), d("d", log);
        std::vector<CRecordingListener*> listeners{&a, &b, &cl, &d};
        CEventListenerList list(1);
        list.Add(&a);
        list.Add(&b);
        list.Add(&cl);
        bool once = true;
        b.m_Action = [&](const CEvent&) {
            // Limits the change to the first pass, so the second one shows the list that the
            // change left behind.
            if (std::exchange(once, false))
                c.action(list, listeners);
        };
        list.Dispatch(CEvent(CGUID(), 1));
        EXPECT_EQ(log, c.firstPass) << c.what;
        log.clear();
        list.Dispatch(CEvent(CGUID(), 1));
        EXPECT_EQ(log, c.secondPass) << c.what;
    }
}

TEST(EventListenerList, AListenerMayDestroyTheListItIsCalledFrom)
{
    Log log;
    CRecordingListener a("a", log, true), b("b", log, true);
    auto list = std::make_unique<CEventListenerList>(2);
    list->Add(&a);
    list->Add(&b);
    // Destroys the list while its Dispatch is still running. The call must then end without
    // touching the list, yet still return the true from a, and b is not called.
    a.m_Action = [&](const CEvent&) { list.reset(); };
    EXPECT_TRUE(list->Dispatch(CEvent(CGUID(), 2)));
    EXPECT_EQ(log, (Log{"a:2"}));
}

TEST(EventListenerList, NestedDispatchRunsToItsEndFirst)
{
    Log log;
    CRecordingListener a("a", log), b("b", log, true);
    CEventListenerList list(3);
    list.Add(&a);
    list.Add(&b);
    int depth = 0;
    a.m_Action = [&](const CEvent&) {
        // Nests on the first call alone, as a is called again by the nested dispatch. The log
        // reads outer a, nested a and b, then outer b.
        if (depth++ == 0) {
            EXPECT_TRUE(list.Dispatch(CEvent(CGUID(), 3)));
        }
    };
    EXPECT_TRUE(list.Dispatch(CEvent(CGUID(), 3)));
    EXPECT_EQ(log, (Log{"a:3", "a:3", "b:3", "b:3"}));
}

}  // namespace

/*
 * Checks that a subject calls its observers in the order they were attached, and that its list may
 * change while it is being walked. Three observers write to one shared log, whose order shows who
 * was called and when. An observer's action changes the list from inside its own notification. The
 * remaining tests cover attaching again, moving to another subject and the destruction of either
 * side.
 */
#include "playback/vasset/PropertyObserver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// Notes "name id" for each notification and then runs its action, if any.
class CNotedObserver : public CPropertyObserver {
public:
    CNotedObserver(std::string name, Log& log) : m_Name(std::move(name)), m_Log(log) {}
    void OnNotify(int32_t propertyId, CMemento*) override
    {
        m_Log.push_back(m_Name + " " + std::to_string(propertyId));
        // The action is taken out of m_Action before it runs, so it runs once even if it sets off
        // another notification.
        if (m_Action)
            std::exchange(m_Action, nullptr)();
    }
    std::function<void()> m_Action;

private:
    std::string m_Name;
    Log& m_Log;
};

// A subject followed by a, b and c, in that order.
struct CObservedSubject {
    CObservedSubject()
    {
        for (CNotedObserver* observer : {&a, &b, &c})
            observer->Attach(&subject);
    }

    // The log stands first because the observers hold a reference to it. Members are destroyed in
    // reverse order, so the observers go before the subject and the log.
    Log log;
    CPropertySubject subject;
    CNotedObserver a{"a", log}, b{"b", log}, c{"c", log}, late{"late", log};
};

class PropertyObserverTest : public ::testing::Test, public CObservedSubject {};

TEST_F(PropertyObserverTest, ObserversRemovedDuringAWalkAreNeitherSkippedPastNorVisitedTwice)
{
    struct Row {
        const char* what;
        std::function<void(CObservedSubject&)> arrange;
        Log expected;
    };
    // Each walk starts with a, b and c. When b takes a out, c moves from third place to second,
    // yet it must still be called once and b not again. An observer added during the walk is
    // reached by that same walk.
    const Row rows[] = {
        {"b leaves while called",
         [](auto& t) { t.b.m_Action = [&t] { t.b.DetachFromSubject(); }; },
         {"a 1", "b 1", "c 1"}},
        {"b takes a out behind it",
         [](auto& t) { t.b.m_Action = [&t] { t.a.DetachFromSubject(); }; },
         {"a 1", "b 1", "c 1"}},
        {"a takes c out ahead of it", [](auto& t) { t.a.m_Action = [&t] { t.subject.Remove(&t.c); }; }, {"a 1", "b 1"}},
        {"a adds one",
         [](auto& t) { t.a.m_Action = [&t] { t.late.Attach(&t.subject); }; },
         {"a 1", "b 1", "c 1", "late 1"}},
    };
    for (const Row& row : rows) {
        // Each row needs its own subject, since the action of the row before has changed that
        // list.
        CObservedSubject fresh;
        row.arrange(fresh);
        fresh.subject.NotifyAll(1, nullptr);
        EXPECT_EQ(fresh.log, row.expected) << row.what;
    }
}

TEST_F(PropertyObserverTest, ForEachSkipsTheObserverNamed)
{
    Log seen;
    // Both b and c would be noted as "other", so the single "other" in the result belongs to c.
    subject.ForEach([&](CPropertyObserver& observer) { seen.push_back(&observer == &a ? "a" : "other"); }, &b);
    EXPECT_EQ(seen, (Log{"a", "other"}));
}

TEST_F(PropertyObserverTest, AnObserverIsListedOnceWithOneSubjectAtATime)
{
    a.Attach(&subject);
    EXPECT_EQ(subject.GetObserverCount(), 3);
    subject.NotifyAll(2, nullptr);
    EXPECT_EQ(log, (Log{"b 2", "c 2", "a 2"}));  // attached again: now last

    CPropertySubject other;
    // Attaching to a second subject also takes the observer off the first one's list.
    a.Attach(&other);
    EXPECT_FALSE(subject.HasObserver(&a));
    EXPECT_TRUE(other.HasObserver(&a));
    EXPECT_EQ(a.GetSubject(), &other);
}

TEST_F(PropertyObserverTest, EitherSideGoingLeavesTheOther)
{
    {
        CNotedObserver shortLived("short", log);
        shortLived.Attach(&subject);
        EXPECT_EQ(subject.GetObserverCount(), 4);
    }
    EXPECT_EQ(subject.GetObserverCount(), 3);

    CNotedObserver watcher("watcher", log);
    {
        CPropertySubject gone;
        watcher.Attach(&gone);
        EXPECT_TRUE(watcher.IsAttached());
    }
    // The subject's destruction clears the link held by the observer, which would otherwise point
    // at a dead object.
    EXPECT_FALSE(watcher.IsAttached());

    subject.DetachAll();
    EXPECT_EQ(subject.GetObserverCount(), 0);
    for (CNotedObserver* observer : {&a, &b, &c})
        EXPECT_FALSE(observer->IsAttached());
}

}  // namespace

/*
 * Drives a CTimeManager with scripted listeners and checks which calls it makes, in what order,
 * and with what time and delta. The listeners write to one journal owned by the fixture, so a
 * single vector comparison covers both the calls and their order. Actions hooked into a listener's
 * update or seek add and remove listeners from inside the manager's own pass, which is where its
 * deferral rules show. Clearing the journal after the set-up leaves only the pass under test in
 * the expected list.
 */
#include "components/animation/TimeManager.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/animation/TimeListener.h"
#include "components/traversal/FrameStatistics.h"
#include "foundation/ThrownCode.h"

namespace {

using Journal = std::vector<std::string>;

// Notes every call in a shared journal and runs the action given for it.
class CScriptedListener : public ITimeListener {
public:
    CScriptedListener(const char* name, Journal& journal) : m_Name(name), m_Journal(journal) {}

    void Update(int32_t time, bool force) override
    {
        m_Journal.push_back(m_Name + " update " + std::to_string(time) + (force ? " force" : ""));
        // The line is written before the action runs, so whatever the action causes is journalled
        // after the call that caused it. Calling an empty std::function would throw, hence the
        // check.
        if (onUpdate)
            onUpdate();
    }
    void Seek(int32_t time, int32_t delta) override
    {
        m_Journal.push_back(m_Name + " seek " + std::to_string(time) + " " + std::to_string(delta));
        if (onSeek)
            onSeek();
    }
    void OnAdded(CFrameStatistics* statistics) override
    {
        m_Journal.push_back(m_Name + " added");
        lastStatistics = statistics;
    }

    std::function<void()> onUpdate, onSeek;
    CFrameStatistics* lastStatistics = nullptr;

private:
    std::string m_Name;
    Journal& m_Journal;
};

class TimeManagerTest : public ::testing::Test {
protected:
    CTimeManager m_Manager;
    Journal m_Journal;
    // Declared after the journal because the listeners bind a reference to it, and members are
    // initialised in declaration order.
    CScriptedListener a{"a", m_Journal}, b{"b", m_Journal}, c{"c", m_Journal}, d{"d", m_Journal};
};

TEST_F(TimeManagerTest, UpdateCallsListenersInOrderAndMeasuresTheDelta)
{
    CFrameStatistics statistics;
    // Starting at 5 makes a reset visible: the update zeroes the two time counters and leaves the
    // component count as it was.
    statistics.TimeChildrenVisited = statistics.TimeSyncChildren = statistics.VisitedComponents = 5;
    m_Manager.AddListener(&a);
    // The statistics reach a listener through OnAdded, so one added before SetStatistics has seen
    // only null.
    EXPECT_EQ(a.lastStatistics, nullptr);
    m_Manager.SetStatistics(&statistics);
    m_Manager.AddListener(&b);
    EXPECT_EQ(b.lastStatistics, &statistics);

    m_Manager.Update(100, false);
    EXPECT_EQ(m_Manager.GetDelta(), 100);  // from the start at 0
    EXPECT_EQ(statistics.TimeChildrenVisited, 0);
    EXPECT_EQ(statistics.TimeSyncChildren, 0);
    EXPECT_EQ(statistics.VisitedComponents, 5);
    m_Manager.Update(130, true);
    EXPECT_EQ(m_Manager.GetDelta(), 30);
    EXPECT_EQ(m_Manager.GetTime(), 130);
    EXPECT_EQ(m_Journal, (Journal{"a added", "b added", "a update 100", "b update 100", "a update 130 force",
                                  "b update 130 force"}));

    // Times wrap instead of overflowing.
    m_Manager.Update(INT32_MIN, false);
    // INT32_MIN - 130 wraps to 2147483518, which is INT32_MAX - 129.
    EXPECT_EQ(m_Manager.GetDelta(), INT32_MAX - 129);
    m_Manager.Reset();
    EXPECT_EQ(m_Manager.GetTime(), 0);
    EXPECT_EQ(m_Manager.GetDelta(), 0);
}

TEST_F(TimeManagerTest, AListenerAddedDuringAPassIsBroughtToTheCurrentTimeBeforeTheUpdateReturns)
{
    m_Manager.AddListener(&a);
    m_Manager.AddListener(&b);
    a.onUpdate = [&] {
        // Clearing the action makes it run once; otherwise the pass at 60 would add c again.
        a.onUpdate = nullptr;
        m_Manager.AddListener(&c);
    };
    // Added while being brought up to time: joins in the next round.
    c.onUpdate = [&] {
        c.onUpdate = nullptr;
        m_Manager.AddListener(&d);
    };
    m_Journal.clear();
    m_Manager.Update(50, false);
    // A listener added during a pass gets OnAdded twice: at the AddListener call and again when it
    // joins the list after the pass. So "c added" stands on both sides of "b update 50", and d
    // goes through the same in the round that c starts.
    EXPECT_EQ(m_Journal, (Journal{"a update 50", "c added", "b update 50", "c added", "c update 50", "d added",
                                  "d added", "d update 50"}));

    m_Journal.clear();
    m_Manager.Update(60, false);
    EXPECT_EQ(m_Journal, (Journal{"a update 60", "b update 60", "c update 60", "d update 60"}));
}

TEST_F(TimeManagerTest, ARemovedListenerIsStillCalledInThatPassButNotTheNext)
{
    for (CScriptedListener* listener : {&a, &b, &c})
        m_Manager.AddListener(listener);
    a.onUpdate = [&] { m_Manager.RemoveListener(&a); };
    // b removes c before c has had its turn, and c is still called. A removed listener therefore
    // has to stay alive until the pass is over.
    b.onUpdate = [&] { m_Manager.RemoveListener(&c); };
    m_Journal.clear();
    m_Manager.Update(10, false);
    EXPECT_EQ(m_Journal, (Journal{"a update 10", "b update 10", "c update 10"}));

    b.onUpdate = nullptr;
    m_Journal.clear();
    m_Manager.Update(20, false);
    EXPECT_EQ(m_Journal, Journal{"b update 20"});
}

TEST_F(TimeManagerTest, AListenerAddedAndRemovedInOnePassIsNeverCalled)
{
    m_Manager.AddListener(&a);
    m_Manager.AddListener(&b);
    a.onUpdate = [&] {
        m_Manager.AddListener(&c);
        m_Manager.RemoveListener(&c);
    };
    m_Journal.clear();
    m_Manager.Update(10, false);
    // The removal cancels the pending addition, so c gets the immediate OnAdded but neither the
    // second one nor an update.
    EXPECT_EQ(m_Journal, (Journal{"a update 10", "c added", "b update 10"}));
    EXPECT_EQ(m_Manager.GetListenerCount(), 2);
}

TEST_F(TimeManagerTest, SeekBringsListenersToTheTimeAndDefersChangesLikeAnUpdate)
{
    m_Manager.AddListener(&a);
    m_Manager.AddListener(&b);
    m_Manager.Update(100, false);
    m_Manager.Update(140, false);
    a.onSeek = [&] {
        m_Manager.RemoveListener(&a);
        m_Manager.AddListener(&c);
    };
    m_Journal.clear();
    m_Manager.Seek(500);
    // The delta passed to Seek is the one left by the last update, 140 - 100 = 40, not the
    // distance to the new time. The listener added meanwhile is brought to 500 by Update, not by
    // Seek.
    EXPECT_EQ(m_Journal, (Journal{"a seek 500 40", "c added", "b seek 500 40", "c added", "c update 500"}));
    EXPECT_EQ(m_Manager.GetTime(), 500);

    m_Journal.clear();
    m_Manager.Update(510, false);
    EXPECT_EQ(m_Journal, (Journal{"b update 510", "c update 510"}));
}

TEST_F(TimeManagerTest, ListenersCountOncePerAddAndUnknownRemovalsChangeNothing)
{
    m_Manager.AddListener(&a);
    m_Manager.AddListener(&a);
    m_Manager.RemoveListener(&b);
    EXPECT_EQ(m_Manager.GetListenerCount(), 2);
    // Two list entries at 4 bytes each.
    EXPECT_EQ(m_Manager.GetMemoryUsage(), 8);
    m_Journal.clear();
    m_Manager.Update(1, false);
    EXPECT_EQ(m_Journal, (Journal{"a update 1", "a update 1"}));

    // Pending changes count while a pass is under way.
    a.onUpdate = [&] {
        a.onUpdate = nullptr;
        m_Manager.AddListener(&b);
        m_Manager.RemoveListener(&a);
        // Two entries of a, one pending addition and one pending removal: 4 * 4 = 16.
        EXPECT_EQ(m_Manager.GetMemoryUsage(), 16);
    };
    m_Manager.Update(2, false);
    // RemoveListener takes out one entry of a, not both, so one a and the new b remain.
    EXPECT_EQ(m_Manager.GetListenerCount(), 2);

    EXPECT_EQ(ThrownCode([&] { m_Manager.AddListener(nullptr); }), kErrorGeneric);
}

}  // namespace

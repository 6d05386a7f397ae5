/*
 * Tests the table that registers listeners for one target's events and takes them out again when
 * it is destroyed. The listeners write to one log held by the fixture, so a single vector shows
 * which events arrived and in what order listeners were deleted. The table lives in an inner
 * scope, so leaving that scope is the step under test.
 */
#include "playback/presentation/ParamHolderRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "playback/presentation/Presentation.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

namespace {

// Notes its own deletion, and each event it receives.
class CNotingListener : public IEventListener {
public:
    CNotingListener(std::string name, std::vector<std::string>& log) : m_Name(std::move(name)), m_Log(log) {}
    ~CNotingListener() override { m_Log.push_back("delete " + m_Name); }
    bool OnEvent(const CEvent&) override
    {
        m_Log.push_back("event " + m_Name);
        return false;
    }

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

struct CRegistryFixture {
    CPresentation presentation;
    CGUID target{0x77, 1, 2, 3};
    std::vector<std::string> log;
};

}  // namespace

TEST(ParamHolderRegistry, RemovesInEventIdOrderAndDeletesOnlyOwnedListeners)
{
    CRegistryFixture f;
    // Declared after the fixture because its destructor still writes to the log, and outside the
    // table's scope because the table must not delete it.
    CNotingListener unowned("unowned", f.log);
    {
        CParamHolderRegistry table(f.presentation.GetActivationHost(), f.target);
        table.Add(36, new CNotingListener("36", f.log), true);
        table.Add(35, new CNotingListener("35", f.log), true);
        table.Add(40, &unowned, false);
        f.presentation.GetEventRegistry()->DispatchEvent(CEvent(f.target, 35));
        f.presentation.GetEventRegistry()->DispatchEvent(CEvent(f.target, 40));
    }
    // 36 was added before 35, yet 35 is deleted first: the order follows the event id, not the
    // order of adding.
    EXPECT_EQ(f.log, (std::vector<std::string>{"event 35", "event unowned", "delete 35", "delete 36"}));
    f.log.clear();
    for (int32_t id : {35, 36, 40})
        f.presentation.GetEventRegistry()->DispatchEvent(CEvent(f.target, id));
    EXPECT_TRUE(f.log.empty());  // nothing stays registered
}

TEST(ParamHolderRegistry, ASecondListenerForOneEventIsNotLeftRegistered)
{
    CRegistryFixture f;
    {
        CParamHolderRegistry table(f.presentation.GetActivationHost(), f.target);
        table.Add(35, new CNotingListener("first", f.log), true);
        table.Add(35, new CNotingListener("second", f.log), true);
        // The table was given ownership of the refused listener too, so it deletes it at once; the
        // first one keeps the event.
        EXPECT_EQ(f.log, std::vector<std::string>{"delete second"});
        f.log.clear();
        f.presentation.GetEventRegistry()->DispatchEvent(CEvent(f.target, 35));
        EXPECT_EQ(f.log, std::vector<std::string>{"event first"});
    }
}

#include "script/asset/EventScriptObjects.h"

#include <gtest/gtest.h>

#include <vector>

#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/IEventListener.h"
#include "script/asset/AssetScriptFixture.h"

namespace {

// Keeps every event it hears.
class CHeardEvents : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        heard.push_back(event);
        return true;
    }
    std::vector<CEvent> heard;
};

class EventScriptObjectsTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
    }
    CEventController& Registry() { return *m_Scene->GetEventRegistry(); }

    CTestVAsset* m_Scene = nullptr;
};

}  // namespace

// The name comes from a plain first argument only; new records bubble up,
// and the two delivery constants are read-only.
TEST_F(EventScriptObjectsTest, ConstructionNamesTheEventFromAPlainFirstArgument)
{
    const std::vector<std::pair<std::u16string, std::u16string>> rows = {
        {u"var e = new ZVEvent('onMouseDown'); [e.name, e.bubble, '[' + e + ']'].join()",
         u"onMouseDown,0,[Scene (onMouseDown) ]"},
        {u"new ZVEvent(42).name", u"42"},
        {u"new ZVEvent(true).name", u"true"},
        {u"'[' + new ZVEvent().name + new ZVEvent({}).name + ']'", u"[]"},
        {u"e.BUBBLE_UP = 5; e.NO_BUBBLE = 7; [e.BUBBLE_UP, e.NO_BUBBLE, ZVEvent.prototype.NO_BUBBLE].join()", u"0,1,1"},
        {u"e.bubble = e.NO_BUBBLE; e.name = 'onOther'; e.bubble + e.name", u"1onOther"},
    };
    for (const auto& [script, expected] : rows) {
        SCOPED_TRACE(CString(script).ToUtf8());
        EXPECT_EQ(Run(script), expected);
    }
    // Only texts, numbers and booleans become parameters; the object is
    // not its target's without an event source.
    EXPECT_TRUE(Fails(u"e.where = {}"));
    EXPECT_TRUE(Fails(u"e.object"));
    EXPECT_TRUE(Fails(u"e.toString(1)"));
}

// A script makes an event, gives it two named parameters and fires it at a
// component: the listener hears both, under the registry's id of the name.
TEST_F(EventScriptObjectsTest, AFiredEventCarriesItsNamedParameters)
{
    CHeardEvents listener;
    const int32_t id = Registry().GetEventId(CString(u"onScore"));
    Registry().AddListener(m_Scene->GetId(), id, &listener);
    EXPECT_EQ(Run(u"var e = new ZVEvent('onScore'); e.points = 12; e.player = 'ann'; e.points + e.player;"
                  u" scene.fireEvent(e); scene.fireEvent(null); 'fired'"),
              u"fired");
    Registry().RemoveListener(m_Scene->GetId(), id, &listener);
    ASSERT_EQ(listener.heard.size(), 1u);
    const CEvent& heard = listener.heard[0];
    EXPECT_EQ(heard.GetTarget(), m_Scene->GetId());
    ASSERT_NE(heard.FindParameter(CString(u"points")), nullptr);
    EXPECT_EQ(heard.FindParameter(CString(u"points"))->GetFloat(), 12.0f);
    ASSERT_NE(heard.FindParameter(CString(u"player")), nullptr);
    EXPECT_EQ(heard.FindParameter(CString(u"player"))->RefString(), CString(u"ann"));
    // A parameter a script added takes later assignments of the same kinds,
    // and refuses others as the first assignment does.
    Registry().AddListener(m_Scene->GetId(), id, &listener);
    EXPECT_EQ(Run(u"e.points = 'many'; try { e.points = {}; } catch (x) { e.refused = x.message; }"
                  u" scene.fireEvent(e); [e.points, e.refused].join()"),
              u"many,General Script Error");
    Registry().RemoveListener(m_Scene->GetId(), id, &listener);
    ASSERT_EQ(listener.heard.size(), 2u);
    ASSERT_NE(listener.heard[1].FindParameter(CString(u"points")), nullptr);
    EXPECT_EQ(listener.heard[1].FindParameter(CString(u"points"))->RefString(), CString(u"many"));
    // Anything but an event object is refused.
    EXPECT_TRUE(Fails(u"scene.fireEvent(1)"));
    EXPECT_TRUE(Fails(u"scene.fireEvent(new Color())"));
    EXPECT_TRUE(Fails(u"scene.fireEvent()"));
}

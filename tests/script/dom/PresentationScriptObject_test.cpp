#include "script/dom/PresentationScriptObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/IEventListener.h"
#include "script/asset/AssetScriptFixture.h"
#include "script/engine/ScriptContext.h"

namespace {

class CHeardEvents : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        heard.push_back(event);
        return true;
    }
    std::vector<CEvent> heard;
};

using PresentationScriptObjectTest = AssetScriptTest;

}  // namespace

// Both global names are the one object; its clock and size are the
// presentation's.
TEST_F(PresentationScriptObjectTest, AnswersThePresentationsClockAndSize)
{
    const std::string size = std::to_string(m_Presentation.GetPresentationWidth()) + "," +
                             std::to_string(m_Presentation.GetPresentationHeight());
    const std::u16string expected = u"true,true," + CString(size.c_str()).ToU16String();
    EXPECT_EQ(Run(u"var p = presentation; [p === Presentation, Math.round(p.realTime * 1000) === p.realTimeMS,"
                  u" p.width, p.height].join()"),
              expected);
    EXPECT_EQ(Run(u"[presentation.isBuffered('nothing'), typeof presentation.getContext()].join()"),
              u"false,undefined");
}

// A script's event goes to the presentation-wide listeners at once, with
// the parameters it was given, and is then the latest event; every read of
// "latestEvent" answers the same object, refilled.
TEST_F(PresentationScriptObjectTest, FiredEventsReachListenersAndBecomeTheLatest)
{
    CEventController& registry = *m_Presentation.GetEventRegistry();
    CHeardEvents listener;
    const int32_t id = registry.GetEventId(CString(u"onGoal"));
    registry.AddListener(CGUID(), id, &listener);
    EXPECT_EQ(Run(u"var e = new ZVEvent('onGoal'); e.team = 'red'; e.minute = 42; presentation.fireEvent(e);"
                  u" presentation.fireEvent(null); var l = presentation.latestEvent;"
                  u" [l === presentation.latestEvent, l.name, l.team, l.minute, String(l)].join()"),
              u"true,onGoal,red,42,Scene (onGoal) minute, team");
    registry.RemoveListener(CGUID(), id, &listener);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].GetId(), id);
    ASSERT_NE(listener.heard[0].FindParameter(CString(u"team")), nullptr);
    ASSERT_NE(listener.heard[0].FindParameter(CString(u"minute")), nullptr);
    // A new name gets a new id, kept for the next firing.
    Run(u"presentation.fireEvent(new ZVEvent('onFresh'))");
    const int32_t fresh = registry.GetEventId(CString(u"onFresh"));
    EXPECT_NE(fresh, id);
    EXPECT_EQ(Run(u"presentation.fireEvent(new ZVEvent('onFresh')); presentation.latestEvent.name"), u"onFresh");
    EXPECT_EQ(registry.GetEventId(CString(u"onFresh")), fresh);
    // The event object lives with the presentation object.
    Run(u"presentation.latestEvent.note = 'kept'; l = null");
    m_Dom.GetEngine()->GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(Run(u"presentation.latestEvent.note"), u"kept");
    for (const char16_t* bad :
         {u"presentation.fireEvent(new Color())", u"presentation.fireEvent(3)", u"presentation.fireEvent()"}) {
        SCOPED_TRACE(CString(bad).ToUtf8());
        EXPECT_TRUE(Fails(bad));
    }
}

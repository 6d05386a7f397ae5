#include "script/dom/BehaviorScript.h"

#include <gtest/gtest.h>

#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "script/ScriptTestSupport.h"
#include "script/asset/EventScriptObjects.h"
#include "script/dom/HandlerEvent.h"
#include "script/engine/ScriptClassTable.h"

namespace {

class BehaviorScriptTest : public ScriptEngineTest {
protected:
    CEventController registry;
    CGUID own{1, 2, 3, 4};
    CGUID parent{5, 6, 7, 8};
};

}  // namespace

// Native callers hand attribute values; the function's false answer asks
// them to stop, undefined leaves them going.
TEST_F(BehaviorScriptTest, HandlersGetAttributeArgumentsAndAnswerWithCancel)
{
    CBehaviorScript script(engine, &registry, 7, own, parent, false);
    ASSERT_TRUE(script.Run(CString(u"B"), CString(u"function add(a, b, c) { report(a + b + c); return false; }"
                                                  u"function quiet() { report('quiet'); }")));
    const CAttribute arguments[] = {CAttribute(int32_t{2}), CAttribute(u"x"), CAttribute(true)};
    bool cancel = false;
    EXPECT_TRUE(script.CallHandler(CString(u"add"), arguments, 3, &cancel));
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(script.CallHandler(CString(u"quiet"), nullptr, 0, &cancel));
    EXPECT_FALSE(cancel);
    // A missing function is the host's script error; the caller goes on.
    EXPECT_TRUE(script.CallHandler(CString(u"absent"), nullptr, 0, &cancel));
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"2xtrue", u"quiet"}));
    EXPECT_EQ(sink.errors.size(), 1u);
}

// Functions named after events are wired to their targets: the frame event
// to the global target, attach to the behaviour itself, other events to its
// parent; other names stay unwired, and clearing unwires everything.
TEST_F(BehaviorScriptTest, EventNamedFunctionsAreWiredToTheirTargets)
{
    CBehaviorScript script(engine, &registry, 8, own, parent, false);
    ASSERT_TRUE(script.Run(CString(u"B"), CString(u"function onUpdate() { report('update'); }"
                                                  u"function onAttach() { report('attach'); }"
                                                  u"function onMouseDown() { report('down'); }"
                                                  u"function onCommand() { report('command'); }"
                                                  u"function helper() { report('helper'); }")));
    registry.DispatchEvent(CEvent(g_GlobalEventTarget, kEventOnUpdate));
    registry.DispatchEvent(CEvent(own, kEventOnAttach));
    registry.DispatchEvent(CEvent(parent, GetBuiltInEventId(CString(u"onMouseDown"))));
    registry.DispatchEvent(CEvent(parent, kEventOnCommand));  // the parent is not the scene
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"update", u"attach", u"down"}));

    script.ClearRegistrations();
    registry.DispatchEvent(CEvent(g_GlobalEventTarget, kEventOnUpdate));
    EXPECT_EQ(ReportedTexts().size(), 3u);
}

// A handler receives the event that arrived: its name, its parameters as
// properties (written in their own kinds) and a text listing them by name.
// Each call gets an object of its own: a kept one keeps its event, and an
// assignment to a name the event lacks adds a text parameter.
TEST_F(BehaviorScriptTest, HandlersReceiveTheEventWithItsParameters)
{
    InstallEventScriptClasses();
    ASSERT_GT(RegisterScriptClasses(engine.GetGlobalContext(), engine.GetGlobalObject()), 0u);
    CBehaviorScript script(engine, &registry, 9, own, parent, false);
    ASSERT_TRUE(script.Run(CString(u"B"), CString(u"var kept; function onMouseDown(e) { if (kept) report(String(kept));"
                                                  u" kept = e; e.keyCode = '7';"
                                                  u" report([e.name, e.keyCode, typeof e.keyCode, e.ctrl, e.keyChar,"
                                                  u" String(e)].join('|')); }")));
    const int32_t id = GetBuiltInEventId(CString(u"onMouseDown"));
    registry.RegisterEventName(CString(u"onMouseDown"), id);
    CEvent first(parent, id);
    first.SetParameter(CString(u"keyCode"), CAttribute(int32_t{65}));
    first.SetParameter(CString(u"ctrl"), CAttribute(true));
    first.SetParameter(CString(u"keyChar"), CAttribute(u"A"));
    first.SetParameter(CString(u"at"), CAttribute(CVector3(1, 2, 3)));  // no script form: not shown
    registry.DispatchEvent(first);
    CEvent second(parent, id);
    second.SetParameter(CString(u"shift"), CAttribute(false));
    registry.DispatchEvent(second);
    EXPECT_EQ(ReportedTexts(),
              (std::vector<std::u16string>{u"onMouseDown|7|number|true|A|Scene (onMouseDown) ctrl, keyChar, keyCode",
                                           u"Scene (onMouseDown) ctrl, keyChar, keyCode",
                                           u"onMouseDown|7|string|||Scene (onMouseDown) shift"}));
    script.ClearRegistrations();
    ReleaseScriptClasses();
}

// A wired handler that answers false handles its event; "onCommand" gets the
// command and its parameter as two texts; the presentation's freeze and thaw
// are never delivered.
TEST_F(BehaviorScriptTest, WiredHandlersAnswerForTheirEvents)
{
    CBehaviorScript script(engine, &registry, 10, own, parent, true);
    ASSERT_TRUE(script.Run(CString(u"B"), CString(u"function onCommand(c, p) { report(c + '|' + p); return false; }"
                                                  u"function onMouseDown() { report('down'); return false; }"
                                                  u"function onMouseUp() { report('up'); }"
                                                  u"function onGlobalFreeze() { report('freeze'); return false; }"
                                                  u"function onGlobalThaw() { report('thaw'); }")));
    CEvent command(parent, kEventOnCommand);
    SetEventInternalCommand(command, CString(u"go"), CString(u"now"));
    EXPECT_TRUE(registry.DispatchEvent(command));
    EXPECT_TRUE(registry.DispatchEvent(CEvent(parent, GetBuiltInEventId(CString(u"onMouseDown")))));
    EXPECT_FALSE(registry.DispatchEvent(CEvent(parent, GetBuiltInEventId(CString(u"onMouseUp")))));
    EXPECT_FALSE(registry.DispatchEvent(CEvent(g_GlobalEventTarget, kEventOnGlobalFreeze)));
    EXPECT_FALSE(registry.DispatchEvent(CEvent(g_GlobalEventTarget, kEventOnGlobalThaw)));
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"go|now", u"down", u"up"}));
    script.ClearRegistrations();
}

// While the behaviour's clock stands still its handlers hear nothing; when it
// runs again they do, except those "mouseEvents" holds back.
TEST_F(BehaviorScriptTest, AStoppedClockHoldsTheHandlersBack)
{
    CBehaviorScript script(engine, &registry, 11, own, parent, false);
    ASSERT_TRUE(script.Run(CString(u"B"), CString(u"function onUpdate() { report('update'); }"
                                                  u"function onMouseDown() { report('down'); }")));
    const CEvent update(g_GlobalEventTarget, kEventOnUpdate);
    const CEvent down(parent, GetBuiltInEventId(CString(u"onMouseDown")));
    script.SetConnected(false);
    registry.DispatchEvent(update);
    registry.DispatchEvent(down);
    EXPECT_TRUE(ReportedTexts().empty());
    script.SetRangeConnected(4, 20, false);
    script.SetConnected(true);
    registry.DispatchEvent(update);
    registry.DispatchEvent(down);
    EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"update"});
    script.SetRangeConnected(4, 20, true);
    registry.DispatchEvent(down);
    EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{u"update", u"down"}));
    script.ClearRegistrations();
}

// A handler sees the event aimed at the asset its "AlternateSource" names.
TEST(RetargetedEvent, AnAlternateSourceBecomesTheTarget)
{
    const CGUID target{1, 1, 1, 1};
    const CGUID made{2, 2, 2, 2};
    CEvent loaded(target, kEventOnLoadComplete);
    loaded.SetParameter(CString(u"AlternateSource"), CAttribute(made));
    EXPECT_EQ(RetargetedEvent(loaded, nullptr).GetTarget(), made);
    CEvent none(target, kEventOnLoadComplete);
    none.SetParameter(CString(u"AlternateSource"), CAttribute(CGUID()));
    EXPECT_EQ(RetargetedEvent(none, nullptr).GetTarget(), target);
    EXPECT_EQ(RetargetedEvent(CEvent(target, kEventOnAttach), nullptr).GetTarget(), target);
}

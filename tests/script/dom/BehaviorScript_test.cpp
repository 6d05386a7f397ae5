#include "script/dom/BehaviorScript.h"

#include <gtest/gtest.h>

#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"
#include "script/ScriptTestSupport.h"
#include "script/asset/EventScriptObjects.h"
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

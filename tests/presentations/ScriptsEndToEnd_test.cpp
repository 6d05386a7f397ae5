#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "presentations/ScriptFixtures.h"
#include "presentations/TraceDriver.h"
#include "script/asset/TestComponentClasses.h"

namespace {

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

tracetest::CTraceResult RunScripts(const std::vector<const char16_t*>& scripts, int32_t frames)
{
    tracetest::CTraceOptions options;
    options.frames = frames;
    return tracetest::RunTrace(tracetest::ScriptedPresentation(scripts), options);
}

}  // namespace

// The first frame shows the presentation and activates its behaviours; each
// of the three frames after it runs the update handler once.
TEST(ScriptsEndToEnd, AnUpdateHandlerRunsOncePerFrame)
{
    const tracetest::CTraceResult result =
        RunScripts({u"var frame = 0; function onUpdate() { output(\"tick \" + frame++); }"}, 4);
    ASSERT_TRUE(result.completed) << result.text;
    const std::vector<std::string> ticks = LinesStartingWith(result.text, "Output(");
    ASSERT_EQ(ticks.size(), 3u) << result.text;
    EXPECT_EQ(ticks[0], "Output(\"tick 0\")");
    EXPECT_EQ(ticks[1], "Output(\"tick 1\")");
    EXPECT_EQ(ticks[2], "Output(\"tick 2\")");
}

TEST(ScriptsEndToEnd, TheSceneAndPresentationNamesAreDefined)
{
    const tracetest::CTraceResult result =
        RunScripts({u"output([typeof scene, typeof Presentation, typeof global, Global === global].join());"}, 2);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              std::vector<std::string>{"Output(\"object,object,object,true\")"});
}

// The failing behaviour's error reaches the host with its line; the other
// behaviour and the frames go on.
TEST(ScriptsEndToEnd, AScriptErrorInOneBehaviourLeavesTheOthersRunning)
{
    const tracetest::CTraceResult result = RunScripts(
        {u"function onUpdate() {\n  undefinedName();\n}", u"var n = 0; function onUpdate() { output(\"ok \" + n++); }"},
        3);
    ASSERT_TRUE(result.completed) << result.text;
    const std::vector<std::string> errors = LinesStartingWith(result.text, "ReportScriptError(");
    ASSERT_EQ(errors.size(), 2u) << result.text;
    EXPECT_EQ(errors[0].rfind("ReportScriptError(\"Behavior1\", 2, ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("undefinedName"), std::string::npos) << errors[0];
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              (std::vector<std::string>{"Output(\"ok 0\")", "Output(\"ok 1\")"}));
}

// A presentation's script memory stops at its cap: the allocation that
// would pass it gets the engine's out-of-memory failure, and the
// presentation plays on.
TEST(ScriptsEndToEnd, AScriptThatAllocatesWithoutEndStopsAtTheCapAndPlaysOn)
{
    const tracetest::CTraceResult result =
        RunScripts({u"var keep = [], made = 0;\n"
                    u"try { for (;;) { keep.push(new Uint8Array(64 << 20)); ++made; } }\n"
                    u"catch (e) { output(String(e) + ' after ' + made * 64 + ' MiB'); }\n"
                    u"keep = null; var n = 0; function onUpdate() { output('tick ' + n++); }"},
                   3);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              (std::vector<std::string>{"Output(\"out of memory after 192 MiB\")", "Output(\"tick 0\")",
                                        "Output(\"tick 1\")"}));
}

// The refusal is the script's exception: caught, the script goes on;
// uncaught, the host hears it once with the behaviour's name and line.
TEST(ScriptsEndToEnd, NavigateRefusesAddressesThatAreNotWebOrMail)
{
    const tracetest::CTraceResult result =
        RunScripts({u"try { navigate(\"file:///etc/passwd\"); } catch (e) { output(e.message); }\n"
                    u"navigate(\"file:///etc/passwd\");\noutput(\"after\");"},
                   2);
    ASSERT_TRUE(result.completed) << result.text;
    const std::vector<std::string> errors = LinesStartingWith(result.text, "ReportScriptError(");
    ASSERT_EQ(errors.size(), 1u) << result.text;
    EXPECT_EQ(errors[0], "ReportScriptError(\"Behavior1\", 2, \"The specified protocol is not supported.\")");
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              std::vector<std::string>{"Output(\"The specified protocol is not supported.\")"});
}

// Host text from the test's thread runs where the engine lives (the control
// thread; the engine refuses any other) and answers with its real result or
// its real error.
TEST(ScriptsEndToEnd, HostTextAnswersWithItsResultOrItsError)
{
    tracetest::CTraceOptions options;
    options.frames = 2;
    options.hostScripts = {u"6 * 7", u"typeof output", u"throw new Error('refused')", u"missingName + 1"};
    const tracetest::CTraceResult result =
        tracetest::RunTrace(tracetest::ScriptedPresentation({u"var seen = 1;"}), options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "EvaluateScript("),
              (std::vector<std::string>{"EvaluateScript(1, \"42\")", "EvaluateScript(1, \"function\")",
                                        "EvaluateScript(0, \"Error: refused\")",
                                        "EvaluateScript(0, \"ReferenceError: missingName is not defined\")"}));
    // Captured errors are the caller's answer, not the host's error report.
    EXPECT_TRUE(LinesStartingWith(result.text, "ReportScriptError(").empty()) << result.text;
}

// Client mode 0x40 switches scripting off: the behaviour does not run, host
// text is answered with success and nothing, and the frames go on.
TEST(ScriptsEndToEnd, WithScriptingOffNoScriptRunsAndNothingFails)
{
    tracetest::CTraceOptions options;
    options.frames = 4;
    options.clientMode = 0x40;
    options.hostScripts = {u"6 * 7"};
    const tracetest::CTraceResult result = tracetest::RunTrace(
        tracetest::ScriptedPresentation({u"output('loaded'); function onUpdate() { output('tick'); }"}), options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_TRUE(LinesStartingWith(result.text, "Output(").empty()) << result.text;
    EXPECT_TRUE(LinesStartingWith(result.text, "ReportScriptError(").empty()) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "EvaluateScript("), std::vector<std::string>{"EvaluateScript(1, \"\")"});
    EXPECT_EQ(result.presentationTime, 120);
}

// A function bound at run time hears its event until it is unbound; binding
// it twice calls it once; wrong arguments are script errors the host hears.
TEST(ScriptsEndToEnd, FunctionsRegisteredForEventsRunUntilUnregistered)
{
    testclasses::CScopedComponentClasses classes;
    const tracetest::CTraceResult result = RunScripts(
        {u"var n = 0;\n"
         u"function tick() {\n"
         u"  output('tick ' + n++);\n"
         u"  if (n == 2) unregisterForEvent(scene, 'onUpdate', tick);\n"
         u"}\n"
         u"registerForEvent(scene, 'onUpdate', tick);\n"
         u"registerForEvent(scene, 'onUpdate', tick);\n"
         u"registerForEvent(scene, 'onUpdate');\n",
         u"registerForEvent(scene, 'onUpdate', 'tick');\n", u"registerForEvent({}, 'onUpdate', function() {});\n"},
        5);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              (std::vector<std::string>{"Output(\"tick 0\")", "Output(\"tick 1\")"}));
    // The behaviours start in no particular order.
    std::vector<std::string> errors = LinesStartingWith(result.text, "ReportScriptError(");
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors,
              (std::vector<std::string>{"ReportScriptError(\"Behavior1\", 8, \"Incorrect Number of Arguments\")",
                                        "ReportScriptError(\"Behavior2\", 1, \"Invalid Argument\")",
                                        "ReportScriptError(\"Behavior3\", 1, \"Invalid Argument\")"}));
}

// The scene's timeline steered by a script over fixed steps of 40 ms, each
// frame reading the time before it acts: paused, the time holds; played
// again, it moves on by the steps; a seek moves it.
TEST(ScriptsEndToEnd, AScriptPausesPlaysAndSeeksTheScenesTimeline)
{
    testclasses::CScopedComponentClasses classes;
    const tracetest::CTraceResult result =
        RunScripts({u"var frame = 0; function onUpdate() { var c = scene.context;"
                    u" var ms = Math.round(c.contextTime * 1000);"
                    u" if (frame == 0) { c.maxTime = 10; } if (frame == 1) { c.pause(); } if (frame == 3) { c.play(); "
                    u"} if (frame == 5) { c.contextTime = 2; }"
                    u" output(frame++ + ':' + c.paused + ':' + ms); }"},
                   8);
    ASSERT_TRUE(result.completed) << result.text;
    const std::vector<std::string> lines = LinesStartingWith(result.text, "Output(");
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Output(\"0:false:0\")", "Output(\"1:true:40\")", "Output(\"2:true:40\")",
                                        "Output(\"3:false:40\")", "Output(\"4:false:80\")", "Output(\"5:false:120\")",
                                        "Output(\"6:false:2040\")"}))
        << result.text;
}

// Turning "mouseEvents" off silences the behaviour's mouse handlers, wired
// by name or bound at run time, while its frame handler goes on; turning it
// on brings them back. Under the scene the property reads the scene's flag.
TEST(ScriptsEndToEnd, MouseEventsSwitchesTheBehavioursMouseHandlers)
{
    testclasses::CScopedComponentClasses classes;
    const tracetest::CTraceResult result = RunScripts({u"var f = 0;\n"
                                                       u"function onMouseDown() { output('down ' + f); }\n"
                                                       u"function up() { output('up ' + f); }\n"
                                                       u"registerForEvent(scene, 'onMouseUp', up);\n"
                                                       u"function onUpdate() {\n"
                                                       u"  if (f == 1) mouseEvents = false;\n"
                                                       u"  if (f == 2) mouseEvents = true;\n"
                                                       u"  output('update ' + f + ' ' + mouseEvents);\n"
                                                       u"  scene.fireEvent(new ZVEvent('onMouseDown'));\n"
                                                       u"  scene.fireEvent(new ZVEvent('onMouseUp'));\n"
                                                       u"  f++;\n"
                                                       u"}\n"},
                                                      4);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              (std::vector<std::string>{"Output(\"update 0 true\")", "Output(\"down 0\")", "Output(\"up 0\")",
                                        "Output(\"update 1 true\")", "Output(\"update 2 true\")", "Output(\"down 2\")",
                                        "Output(\"up 2\")"}))
        << result.text;
}

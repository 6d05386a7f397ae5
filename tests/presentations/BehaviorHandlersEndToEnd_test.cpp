// Behaviour handlers under the player: what a wired function receives, what
// its answer does to the event, and when it is not called at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/components/RealComponentClasses.h"
#include "foundation/ScratchDirectory.h"
#include "playback/presentation/GroupFileFixture.h"
#include "presentations/BoxScriptFixtures.h"
#include "presentations/TraceDriver.h"
#include "script/asset/TestComponentClasses.h"

namespace {

std::vector<std::string> OutputLines(const std::string& text)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.rfind("Output(", 0) == 0 || line.rfind("ReportScriptError(", 0) == 0)
            found.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

tracetest::CTraceResult Play(const std::vector<uint8_t>& file, int32_t frames,
                             tracetest::CTraceOptions options = tracetest::CTraceOptions())
{
    options.frames = frames;
    return tracetest::RunTrace(file, options);
}

}  // namespace

// A command the host sends reaches "onCommand" of the scene's behaviours as
// its two texts.
TEST(BehaviorHandlersEndToEnd, OnCommandReceivesTheCommandAndItsParameter)
{
    tracetest::CTraceOptions options;
    options.hostCommands = {{2, u"go", u"now"}, {3, u"stop", u""}};
    const tracetest::CTraceResult result =
        Play(tracetest::ScriptedPresentation({u"function onCommand(command, parameter) {\n"
                                              u"  output([typeof command, command, parameter].join('|'));\n"
                                              u"}"}),
             5, options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(OutputLines(result.text),
              (std::vector<std::string>{"Output(\"string|go|now\")", "Output(\"string|stop|\")"}))
        << result.text;
}

// The player's information object is "player": its rate, times and frame
// count are the player's own (frames take no time on the trace's clock).
TEST(BehaviorHandlersEndToEnd, PlayerTellsThePlayersFigures)
{
    const tracetest::CTraceResult result =
        Play(tracetest::ScriptedPresentation({u"var f = 0;\n"
                                              u"function onUpdate() {\n"
                                              u"  if (++f != 3) return;\n"
                                              u"  output([player.frameRate, player.frameTime, player.totalFrames,\n"
                                              u"          player.version, player.platform, player.container].join());\n"
                                              u"}"}),
             4);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(OutputLines(result.text), std::vector<std::string>{"Output(\"Infinity,0,3,3.5,Win32,\")"}) << result.text;
}

// new Behavior of a library behaviour makes an instance that runs its own
// script under the given parent; anything but a library behaviour is refused.
TEST(BehaviorHandlersEndToEnd, NewBehaviorRunsTheLibraryBehavioursScript)
{
    testclasses::CScopedComponentClasses classes;
    CCFNode* list = nullptr;
    std::unique_ptr<CCFNode> root = tracetest::ScriptedPresentationTree(&list);
    tracetest::AddScriptedBehavior(*root, *list, 0,
                                   u"var f = 0;\n"
                                   u"function onUpdate() {\n"
                                   u"  if (f++ != 1) return;\n"
                                   u"  try { new Behavior('b', scene); } catch (e) { output(e.message); }\n"
                                   u"  var made = new Behavior('library://Behavior2', scene);\n"
                                   u"  output([made.name, made.parent === scene].join());\n"
                                   u"}");
    tracetest::AddLibraryBehavior(*root, *list, 1, u"output('the library behaviour runs');");
    const tracetest::CTraceResult result = Play(loadtest::WriteFile(*root), 6);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(OutputLines(result.text),
              (std::vector<std::string>{
                  "Output(\"An empty Behavior Asset is not valid. Please create an Behavior from a base library "
                  "Asset.\")",
                  "Output(\"the library behaviour runs\")", "Output(\"Behavior2,true\")"}))
        << result.text;
}

// A behaviour made while the presentation starts runs from the first frames
// of play, as one made later does.
TEST(BehaviorHandlersEndToEnd, ABehaviourMadeInTheFirstFrameRunsAtOnce)
{
    testclasses::CScopedComponentClasses classes;
    CCFNode* list = nullptr;
    std::unique_ptr<CCFNode> root = tracetest::ScriptedPresentationTree(&list);
    tracetest::AddScriptedBehavior(*root, *list, 0, u"new Behavior('library://Behavior2', scene);");
    tracetest::AddLibraryBehavior(*root, *list, 1,
                                  u"output('made');\n"
                                  u"var n = 0;\n"
                                  u"function onUpdate() { if (n < 2) output('tick ' + n++); }");
    const tracetest::CTraceResult result = Play(loadtest::WriteFile(*root), 4);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(OutputLines(result.text),
              (std::vector<std::string>{"Output(\"made\")", "Output(\"tick 0\")", "Output(\"tick 1\")"}))
        << result.text;
}

// A behaviour under a group with a clock of its own stops with that clock:
// once the group is detached its handlers hear nothing more.
TEST(BehaviorHandlersEndToEnd, ABehaviourOfAStoppedClockDoesNotRun)
{
    testclasses::CScopedComponentClasses classes;
    CCFNode* list = nullptr;
    std::unique_ptr<CCFNode> root = tracetest::ScriptedPresentationTree(&list);
    const CGUID group = tracetest::AddClockedGroup(*list, 0, u"Arm");
    tracetest::AddScriptedBehavior(*root, *list, 0,
                                   u"var f = 0;\n"
                                   u"function onUpdate() { if (++f == 3) scene.detach(Global.arm); }");
    tracetest::AddScriptedBehavior(*root, *list, 1,
                                   u"var n = 0;\n"
                                   u"Global.arm = parent;\n"
                                   u"function onUpdate() { output('tick ' + n++); }\n"
                                   u"function onDetach() { output('detached'); }",
                                   group, group);
    const tracetest::CTraceResult result = Play(loadtest::WriteFile(*root), 5);
    ASSERT_TRUE(result.completed) << result.text;
    const std::vector<std::string> lines = OutputLines(result.text);
    ASSERT_FALSE(lines.empty()) << result.text;
    EXPECT_EQ(lines.back(), "Output(\"detached\")") << result.text;
    EXPECT_LE(lines.size(), 3u) << result.text;
}

// A click on the box goes to the box's behaviour first; a handler that
// answers false handles it, so the layer's behaviour does not hear it.
TEST(BehaviorHandlersEndToEnd, AHandlerAnsweringFalseStopsTheClickGoingUp)
{
    testclasses::CScopedComponentClasses classes;
    tracetest::CTraceOptions options;
    options.clicks = {{2, 160, 120}, {3, 160, 120}};
    options.mouseX = 160;
    options.mouseY = 120;
    const tracetest::CTraceResult result = Play(
        boxscripts::ScriptedBoxPresentation({{u"var n = 0;\n"
                                              u"function onMouseDown() { output('box ' + n); return n++ > 0; }",
                                              boxscripts::Box()},
                                             {u"function onMouseDown() { output('layer'); }", boxscripts::Layer()}}),
        5, options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(OutputLines(result.text),
              (std::vector<std::string>{"Output(\"box 0\")", "Output(\"box 1\")", "Output(\"layer\")"}))
        << result.text;
}

// A load into an asset completes at the asset with the new instance as its
// alternate source: the handler's event object is that instance.
TEST(BehaviorHandlersEndToEnd, ALoadCompleteEventsObjectIsTheLoadedInstance)
{
    testclasses::CScopedComponentClasses classes;
    CScratchDirectory files;
    files.Write("piece.zm", groupfile::GroupFile(kTypeGroup));
    tracetest::CTraceOptions options;
    options.address = CString::FromAnsi(("file://" + files.Path().string() + "/trace.zm").c_str()).ToU16String();
    options.waitAfterFrameMs = 50;
    options.untilTraced = "onLoadComplete";
    const tracetest::CTraceResult result =
        Play(boxscripts::ScriptedBoxPresentation(
                 {{u"var f = 0;\n"
                   u"function onUpdate() { if (++f == 1) scene.layers[0].load('piece.zm'); }\n"
                   u"function onLoadComplete(e) {\n"
                   u"  output([e.name, e.object.name, e.object.parent === scene.layers[0]].join());\n"
                   u"}",
                   boxscripts::Layer()}}),
             8, options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(OutputLines(result.text), std::vector<std::string>{"Output(\"onLoadComplete,Piece,true\")"})
        << result.text;
}

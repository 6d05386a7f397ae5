// Scripts reach the presentation's components through their script objects:
// a behaviour finds a model through the scene's layers and moves it, and
// the frames draw it where the script put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/node/Group.h"
#include "dom/components/RealComponentClasses.h"
#include "playback/vasset/VAsset.h"
#include "presentations/BoxScriptFixtures.h"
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

}  // namespace

// Frame by frame: the behaviour finds the box by position and by name,
// moves it, and reads the new position back in the next frame; the drawn
// items follow.
TEST(AssetScriptsEndToEnd, AScriptMovesANodeAndTheFramesDrawItThere)
{
    testclasses::CScopedComponentClasses classes;
    tracetest::CTraceOptions options;
    options.frames = 4;
    options.traceDrawnItems = true;
    const tracetest::CTraceResult result =
        tracetest::RunTrace(boxscripts::ScriptedBoxPresentation(
                                u"var frame = 0;\n"
                                u"function onUpdate() {\n"
                                u"  var layer = scene.layers[0];\n"
                                u"  var box = layer.models[0];\n"
                                u"  if (frame == 0) {\n"
                                u"    output([layer.name, layer.models.length, box.name, layer.Box === box,\n"
                                u"            layer.models.Box === box, box.parent === layer].join());\n"
                                u"  } else if (frame == 1) {\n"
                                u"    box.position.x = 25;\n"
                                u"    box.position = new Vector(25, -10, 5);\n"
                                u"  } else {\n"
                                u"    output('at ' + [box.position.x, box.position.y, box.position.z].join());\n"
                                u"  }\n"
                                u"  ++frame;\n"
                                u"}\n"),
                            options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_TRUE(LinesStartingWith(result.text, "ReportScriptError(").empty()) << result.text;
    const std::vector<std::string> output = LinesStartingWith(result.text, "Output(");
    ASSERT_GE(output.size(), 2u) << result.text;
    EXPECT_EQ(output[0], "Output(\"Front,1,Box,true,true,true\")");
    EXPECT_EQ(output[1], "Output(\"at 25,-10,5\")");
    // Drawn at the origin until the script moves it; from the frame of the
    // move on (updates run before the drawing), where the script put it.
    EXPECT_EQ(LinesStartingWith(result.text, "Drawn("),
              (std::vector<std::string>{"Drawn(1, \"model\", 0, 0, 0)", "Drawn(2, \"model\", 25, -10, 5)",
                                        "Drawn(3, \"model\", 25, -10, 5)"}))
        << result.text;
}

// Positions past the end of a collection hold nothing: using one is a script
// error the host hears, and the presentation goes on.
TEST(AssetScriptsEndToEnd, APositionPastTheEndIsAScriptError)
{
    testclasses::CScopedComponentClasses classes;
    tracetest::CTraceOptions options;
    options.frames = 3;
    const tracetest::CTraceResult result = tracetest::RunTrace(
        boxscripts::ScriptedBoxPresentation(u"var n = 0;\n"
                                            u"function onUpdate() {\n"
                                            u"  output('models ' + scene.layers[0].models.length + ' ' + n++);\n"
                                            u"  scene.layers[0].models[1].name;\n"
                                            u"}\n"),
        options);
    ASSERT_TRUE(result.completed) << result.text;
    const std::vector<std::string> errors = LinesStartingWith(result.text, "ReportScriptError(\"Behavior1\", 4, ");
    ASSERT_FALSE(errors.empty()) << result.text;
    EXPECT_NE(errors[0].find("TypeError"), std::string::npos) << errors[0];
    const std::vector<std::string> output = LinesStartingWith(result.text, "Output(");
    ASSERT_GE(output.size(), 2u) << result.text;
    EXPECT_EQ(output[1], "Output(\"models 1 1\")");
}

// Under the player: components made by a script with new join the tree of the
// layer given as their parent, the scene's colour is shared, and the
// presentation stops cleanly with script-made assets attached and dropped.
TEST(AssetScriptsEndToEnd, ScriptsMakeComponentsWithNew)
{
    testclasses::CScopedComponentClasses classes;
    CScopedRealComponentClasses realClasses;
    tracetest::CTraceOptions options;
    options.frames = 3;
    const tracetest::CTraceResult result =
        tracetest::RunTrace(boxscripts::ScriptedBoxPresentation(
                                u"var frame = 0;\n"
                                u"function onUpdate() {\n"
                                u"  var layer = scene.layers[0];\n"
                                u"  if (frame == 0) {\n"
                                u"    var g = new Group('Crowd', layer);\n"
                                u"    var c = new Camera(5);\n"
                                u"    new Group('Dropped');\n"
                                u"    output([g.parent === layer, layer.Crowd === g, layer.groups.length, c.name,\n"
                                u"            c.parent === null, typeof scene.presentation].join());\n"
                                u"    scene.backgroundColor.r = 200;\n"
                                u"  } else {\n"
                                u"    output([layer.Crowd.name, scene.backgroundColor.r].join());\n"
                                u"  }\n"
                                u"  ++frame;\n"
                                u"}\n"),
                            options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_TRUE(LinesStartingWith(result.text, "ReportScriptError(").empty()) << result.text;
    const std::vector<std::string> output = LinesStartingWith(result.text, "Output(");
    ASSERT_GE(output.size(), 2u) << result.text;
    EXPECT_EQ(output[0], "Output(\"true,true,1,5,true,object\")");
    EXPECT_EQ(output[1], "Output(\"Crowd,200\")");
}

// Components made without end count against the presentation's script
// memory: at the cap the script gets its out-of-memory failure and nothing
// more is made, while those made stay in the tree and the frames go on.
// Ballast fills the memory to within a few MiB of the cap first, so that a
// sanitizer build reaches it in a few frames.
TEST(AssetScriptsEndToEnd, ComponentsMadeWithoutEndStopAtTheScriptMemoryCapAndTheFramesGoOn)
{
    testclasses::CScopedComponentClasses classes;
    CScopedRealComponentClasses realClasses;
    tracetest::CTraceOptions options;
    options.frames = 12;
    const tracetest::CTraceResult result =
        tracetest::RunTrace(boxscripts::ScriptedBoxPresentation(
                                u"var ballast = [], made = 0, failed = false, after = 0;\n"
                                u"try { for (;;) ballast.push(new Uint8Array(4 << 20)); } catch (e) {}\n"
                                u"function onUpdate() {\n"
                                u"  var layer = scene.layers[0];\n"
                                u"  if (failed) {\n"
                                u"    if (after++ < 2) output('after: ' + (layer.groups.length == made));\n"
                                u"    return;\n"
                                u"  }\n"
                                u"  try { for (var i = 0; i < 1000; ++i) { new Group('g', layer); ++made; } }\n"
                                u"  catch (e) {\n"
                                u"    failed = true;\n"
                                u"    output(String(e) + ': ' + (made > 0) + ',' + (made < 2048));\n"
                                u"  }\n"
                                u"}\n"),
                            options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "Output("),
              (std::vector<std::string>{"Output(\"out of memory: true,true\")", "Output(\"after: true\")",
                                        "Output(\"after: true\")"}))
        << result.text;
}

// A script's chain of groups, each under the one before, and a crowd of
// groups under one parent, made 500 a frame (well within a script's time
// limit under a sanitizer): the presentation's end takes every group and
// every asset it made, the chain without a walk as deep as itself (a
// recursive one overflows the stack long before).
TEST(AssetScriptsEndToEnd, ADeepChainAndAWideCrowdOfMadeGroupsAreTornDownWhole)
{
    testclasses::CScopedComponentClasses classes;
    CScopedRealComponentClasses realClasses;
    struct CCase {
        const char* name;
        int32_t count;
        const char16_t* chained;  // true: each group goes under the one before
    };
    // The crowd is smaller: adding to a collection still walks it, so making
    // one takes the square of its size; the benchmark times both ends.
    const CCase cases[] = {{"chain", 50000, u"true"}, {"crowd", 20000, u"false"}};
    constexpr int32_t kPerFrame = 500;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::u16string count = CString::FromAnsi(std::to_string(test.count).c_str()).GetText();
        const std::u16string perFrame = CString::FromAnsi(std::to_string(kPerFrame).c_str()).GetText();
        const std::u16string script =
            u"var made = 0, told = false, under = null;\n"
            u"function onUpdate() {\n"
            u"  if (!under) under = scene.layers[0];\n"
            u"  for (var i = 0; i < " +
            perFrame + u" && made < " + count +
            u"; ++i, ++made) {\n"
            u"    var g = new Group('g', under);\n"
            u"    if (" +
            test.chained +
            u") under = g;\n"
            u"  }\n"
            u"  if (made == " +
            count +
            u" && !told) { output('made ' + made); told = true; }\n"
            u"}\n";
        const uint32_t groupsBefore = g_ClassInfo_CGroup.GetLiveCount();
        const uint32_t assetsBefore = g_ClassInfo_CVAsset.GetLiveCount();
        tracetest::CTraceOptions options;
        options.frames = test.count / kPerFrame + 2;
        const tracetest::CTraceResult result =
            tracetest::RunTrace(boxscripts::ScriptedBoxPresentation(script.c_str()), options);
        ASSERT_TRUE(result.completed) << result.text;
        EXPECT_EQ(LinesStartingWith(result.text, "Output("),
                  std::vector<std::string>{"Output(\"made " + std::to_string(test.count) + "\")"})
            << result.text;
        EXPECT_EQ(g_ClassInfo_CGroup.GetLiveCount(), groupsBefore);
        EXPECT_EQ(g_ClassInfo_CVAsset.GetLiveCount(), assetsBefore);
    }
}

// A restart ends the run as the presentation's end does: what its scripts
// hung on the file's own components (groups with children under its layer,
// videos on its box's material, a layer of its own under the file's) goes
// while those components are whole, and
// the presentation plays again from its file with fresh scripts, finding
// none of the old run's groups. Restarted twice, the second on the frame
// after the first.
TEST(AssetScriptsEndToEnd, ARestartTakesWhatScriptsHungOnTheFilesComponentsBeforeThemAndPlaysAfresh)
{
    testclasses::CScopedComponentClasses classes;
    CScopedRealComponentClasses realClasses;
    const uint32_t groupsBefore = g_ClassInfo_CGroup.GetLiveCount();
    const uint32_t assetsBefore = g_ClassInfo_CVAsset.GetLiveCount();
    tracetest::CTraceOptions options;
    options.frames = 7;
    options.afterFrame = [](int32_t frame, CPlayer& player) {
        if (frame == 2 || frame == 3)
            player.RestartPresentation();
    };
    const tracetest::CTraceResult result =
        tracetest::RunTrace(boxscripts::ScriptedBoxPresentation(
                                u"var frame = 0;\n"
                                u"function onUpdate() {\n"
                                u"  var layer = scene.layers[0];\n"
                                u"  if (frame++ != 0) return;\n"
                                u"  var material = layer.models[0].materials[0];\n"
                                u"  for (var i = 0; i < 50; ++i) new Group('child', new Group('g' + i, layer));\n"
                                u"  for (var i = 0; i < 5; ++i) new Video('v' + i, material);\n"
                                u"  var own = new Layer('own', layer);\n"
                                u"  for (var i = 0; i < 10; ++i) new Group('o' + i, own);\n"
                                u"  output('groups ' + layer.groups.length + ', maps ' + material.maps.length);\n"
                                u"}\n"),
                            options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_TRUE(LinesStartingWith(result.text, "ReportScriptError(").empty()) << result.text;
    EXPECT_EQ(LinesStartingWith(result.text, "Output("), std::vector<std::string>(3, "Output(\"groups 50, maps 5\")"))
        << result.text;
    EXPECT_EQ(g_ClassInfo_CGroup.GetLiveCount(), groupsBefore);
    EXPECT_EQ(g_ClassInfo_CVAsset.GetLiveCount(), assetsBefore);
}

// A presentation left playing holds its memory: the light script of a kiosk
// show, whose handler gets a new event object every frame, played for many
// frames with no collection forced. Counted in script objects and in the
// engine's heap, not in time or resident memory, so the verdict is the same on
// any machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dom/components/RealComponentClasses.h"
#include "playback/player/Player.h"
#include "presentations/BoxScriptFixtures.h"
#include "presentations/ScriptFixtures.h"
#include "presentations/TraceDriver.h"
#include "script/asset/TestComponentClasses.h"
#include "script/engine/ScriptObjectCount.h"

namespace {

constexpr int32_t kSettleFrames = 500;
constexpr int32_t kPlayedFrames = 20000;

struct CHeld {
    // Script objects alive as the frame ends, before anything is forced.
    int64_t liveObjects = -1;
    // After a forced collection: what stays.
    int64_t keptObjects = -1;
    int64_t keptHeapBytes = -1;
};

CHeld Measure(CPlayer& player)
{
    CHeld held;
    held.liveObjects = ScriptObjectClassRecord().GetLiveCount();
    int32_t length = 0;
    if (player.EvaluateScript(CString(u"Memory.collectGarbage(); Memory.usage"), &length))
        held.keptHeapBytes = std::stoll(player.GetScriptResult().ToUtf8());
    held.keptObjects = ScriptObjectClassRecord().GetLiveCount();
    return held;
}

}  // namespace

// Each frame's event object is garbage once its handler returns; the engine
// collects such objects by itself as they add up, so over 20,000 frames far
// fewer stay alive than there were frames (before, every one did: the first
// collection came after some 100,000 frames). A forced collection then finds
// the presentation holding what it held after its first frames.
TEST(ScriptMemoryEndToEnd, ALightScriptLeftPlayingHoldsItsMemoryWithoutAForcedCollection)
{
    CHeld settled, played;
    tracetest::CTraceOptions options;
    options.frames = kSettleFrames + kPlayedFrames;
    options.fixedTimeStep = 33;
    options.afterFrame = [&](int32_t frame, CPlayer& player) {
        if (frame + 1 == kSettleFrames)
            settled = Measure(player);
        else if (frame + 1 == options.frames)
            played = Measure(player);
    };
    const tracetest::CTraceResult result =
        tracetest::RunTrace(tracetest::ScriptedPresentation(
                                {u"var n = 0; function onUpdate() { n++; if (n % 30 == 0) output(\"tick \" + n); }"}),
                            options);
    ASSERT_TRUE(result.completed) << result.text;
    ASSERT_NE(result.text.find("Output(\"tick 20490\")"), std::string::npos) << "the script did not run every frame";
    ASSERT_GE(settled.keptHeapBytes, 0);
    ASSERT_GE(played.keptHeapBytes, 0);

    EXPECT_LT(played.liveObjects - settled.keptObjects, kPlayedFrames / 2)
        << "the frames' event objects were not collected as they added up";
    EXPECT_LE(played.keptObjects, settled.keptObjects + 10) << "script objects stay after a forced collection";
    EXPECT_LT(played.keptHeapBytes, settled.keptHeapBytes + (1 << 20)) << "the heap grew with the frames";
}

namespace {

// A second behaviour beside the one under test: one line per update.
constexpr const char16_t* kTicker = u"var ticks = 0; function onUpdate() { output('tick ' + ++ticks); }";

std::vector<std::string> OutputLines(const std::string& trace)
{
    std::vector<std::string> lines;
    for (size_t at = trace.find("Output(\""); at != std::string::npos; at = trace.find("Output(\"", at + 1))
        lines.push_back(trace.substr(at + 8, trace.find("\")", at) - at - 8));
    return lines;
}

}  // namespace

// A script that makes components without end, 50,000 an update, meets the
// cap: it gets its out-of-memory failure within the update (before, each
// component past the cap cost a collection of the whole zone, and the
// update ran on until its time limit), and the other behaviour ticks on
// every frame, before and after. Ballast of 15/16 of the cap first, so that
// a sanitizer build meets it within the script's time limit.
TEST(ScriptMemoryEndToEnd, AScriptPressingOnAtTheCapIsRefusedAndTheOtherBehaviourTicksOn)
{
    testclasses::CScopedComponentClasses classes;
    CScopedRealComponentClasses realClasses;
    tracetest::CTraceOptions options;
    options.frames = 8;
    const tracetest::CTraceResult result =
        tracetest::RunTrace(boxscripts::ScriptedBoxPresentation(
                                {{u"var ballast = [], made = 0, updates = 0, refused = false;\n"
                                  u"for (var i = 0; i < 60; ++i) ballast.push(new Uint8Array(4 << 20));\n"
                                  u"function onUpdate() {\n"
                                  u"  ++updates;\n"
                                  u"  if (refused) return;\n"
                                  u"  var layer = scene.layers[0];\n"
                                  u"  try { for (var i = 0; i < 50000; ++i) { new Group('g', layer); ++made; } }\n"
                                  u"  catch (e) { refused = true; output(String(e) + ' in update ' + updates); }\n"
                                  u"}\n",
                                  CPresentation::GetRootAssetId()},
                                 {kTicker, CPresentation::GetRootAssetId()}}),
                            options);
    ASSERT_TRUE(result.completed) << "a frame did not end";
    const std::vector<std::string> lines = OutputLines(result.text);
    std::vector<std::string> ticks;
    size_t refusedAt = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("tick ", 0) == 0)
            ticks.push_back(lines[i]);
        else if (lines[i].rfind("out of memory in update ", 0) == 0 && refusedAt == lines.size())
            refusedAt = ticks.size();
    }
    // A busy machine may stop an update at its time limit first; stalled at
    // the cap, every update ended so and none was refused.
    ASSERT_LT(refusedAt, lines.size()) << result.text;
    // Ticks on each frame from the first, the refusal's included.
    ASSERT_GE(ticks.size(), refusedAt + 3) << result.text;
    EXPECT_EQ(ticks.back(), "tick " + std::to_string(ticks.size()));
}

// The legitimate use: a script that holds 100 MB, well under the cap, and
// makes garbage each update, runs every update to its end unrefused.
TEST(ScriptMemoryEndToEnd, AScriptHoldingAHundredMegabytesUnderTheCapKeepsWorking)
{
    tracetest::CTraceOptions options;
    options.frames = 22;
    const tracetest::CTraceResult result = tracetest::RunTrace(
        tracetest::ScriptedPresentation({u"var held = [], done = 0;\n"
                                         u"for (var i = 0; i < 25; ++i) held.push(new Uint8Array(4 << 20).fill(i));\n"
                                         u"function onUpdate() {\n"
                                         u"  var junk = [];\n"
                                         u"  for (var i = 0; i < 20000; ++i) junk.push({i: i, s: 'x' + i});\n"
                                         u"  held.push(new Uint8Array(4 << 20)); held.shift();\n"
                                         u"  if (++done % 5 == 0) output('done ' + done + ' ' + held.length);\n"
                                         u"}\n",
                                         kTicker}),
        options);
    ASSERT_TRUE(result.completed) << "a frame did not end";
    EXPECT_EQ(result.text.find("ReportScriptError("), std::string::npos) << result.text;
    const std::vector<std::string> lines = OutputLines(result.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "done 20 25"), lines.end()) << result.text;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tick 20"), lines.end()) << result.text;
}

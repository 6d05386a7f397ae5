// A presentation left playing holds its memory: the light script of a kiosk
// show, whose handler gets a new event object every frame, played for many
// frames with no collection forced. Counted in script objects and in the
// engine's heap, not in time or resident memory, so the verdict is the same on
// any machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "playback/player/Player.h"
#include "presentations/ScriptFixtures.h"
#include "presentations/TraceDriver.h"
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

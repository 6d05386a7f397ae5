// A behaviour's script drives a sound of the presentation: "play" starts it
// through the player's sound system, the SDL disk device writes what it
// plays, and the sound's end reaches the script as "onMediaComplete".
#include <gtest/gtest.h>

#include <string>

#include "media/sound/SoundTestSupport.h"
#include "presentations/SoundPresentation.h"
#include "presentations/TraceDriver.h"
#include "script/asset/TestComponentClasses.h"

TEST(MediaScriptsEndToEnd, AScriptPlaysASoundThroughTheDeviceAndHearsItsEnd)
{
    testclasses::CScopedComponentClasses classes;
    std::string trace;
    size_t loud = 0;
    {
        soundtest::CScopedSoundScriptClass sound;
        soundtest::CDiskSoundOutput output;
        tracetest::CTraceOptions options;
        options.frames = 60;
        options.waitAfterFrameMs = 20;
        options.untilTraced = "complete Bell";
        const tracetest::CTraceResult result = tracetest::RunTrace(
            soundtest::SoundPresentation(MakeWav(SineFrames(4410, 440.0)), soundtest::kPlayTheBellOnce), options);
        EXPECT_TRUE(result.completed);
        trace = result.text;
        loud = output.LoudFrames();
    }
    EXPECT_NE(trace.find("Output(\"playing Bell false\")"), std::string::npos) << trace;
    const size_t complete = trace.find("Output(\"complete Bell\")");
    EXPECT_NE(complete, std::string::npos) << trace;
    EXPECT_EQ(trace.find("Output(\"complete Bell\")", complete + 1), std::string::npos) << "heard once";
    // 0.1 s of a sine at full scale, most of whose samples are not 0.
    EXPECT_GT(loud, 3000u);
}

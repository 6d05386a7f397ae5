// A behaviour's script drives a sound of the presentation: "play" starts it
// through the player's sound system, the SDL disk device writes what it
// plays, and the sound's end reaches the script as "onMediaComplete".
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>

#include "dom/components/SoundScriptObject.h"
#include "foundation/ScratchDirectory.h"
#include "media/sound/SoundOutput.h"
#include "media/sound/SoundTestSupport.h"
#include "platform/SdlSoundOutput.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/ScriptFixtures.h"
#include "presentations/TraceDriver.h"
#include "script/asset/TestComponentClasses.h"
#include "script/engine/ScriptClassTable.h"
#include "zmfile/payloads/CFSoundBufferNode.h"

namespace {

constexpr int32_t kLoopProperty = 141;
constexpr int32_t kRunProperty = 142;

// The layer scene with a sound (source 60 holding the WAV in buffer 61,
// instance 62 under the layer, named "Bell", neither running nor looping)
// and a behaviour with the script.
std::vector<uint8_t> SoundPresentation(const CSoundBytes& wav, const char16_t* script)
{
    auto root = primitivetest::LayerTree(64, 64);
    CCFNode& list = primitivetest::ComponentList(*root);
    CCFNode& sound = loadtest::AddComponent(list, kTypeSound, primitivetest::Id(60));
    sound.SetProperty(kCFPropBufferId, CCFValueHolder(primitivetest::Id(61)));
    sound.SetProperty(tracetest::kFixtureNameProperty, CCFValueHolder(CCFWideString(u"Bell")));
    // Silent until the script plays it, once.
    primitivetest::Set(sound, kRunProperty, CCFValueHolder(CCFValue::NewBool(0)));
    primitivetest::Set(sound, kLoopProperty, CCFValueHolder(CCFValue::NewBool(0)));
    CCFNode& instance = loadtest::AddComponent(list, kTypeSound, primitivetest::Id(62));
    instance.SetProperty(kCFPropSourceId, CCFValueHolder(primitivetest::Id(60)));
    primitivetest::Place(instance, primitivetest::Id(30));

    auto bytes = std::make_unique<CCFSoundBufferNode>();
    bytes->SetProperty(kCFPropId, CCFValueHolder(primitivetest::Id(61)));
    bytes->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeSound));
    bytes->Allocate(static_cast<int32_t>(wav.size()));
    std::memcpy(bytes->GetData(), wav.data(), wav.size());
    root->AddChild(std::move(bytes));
    tracetest::AddScriptedBehavior(*root, list, 0, script);
    return loadtest::WriteFile(*root);
}

// The process's sound output through SDL's disk driver into a file, for the
// test's length.
class CDiskSoundOutput {
public:
    CDiskSoundOutput()
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_Folder.Of("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        SetSoundOutput(CreateSdlSoundOutput());
    }
    ~CDiskSoundOutput()
    {
        SetSoundOutput(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Stereo 16-bit frames whose left or right sample is not 0.
    size_t LoudFrames() const
    {
        const std::string bytes = m_Folder.Read("out.raw");
        size_t loud = 0;
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            int16_t left = 0;
            int16_t right = 0;
            std::memcpy(&left, bytes.data() + at, 2);
            std::memcpy(&right, bytes.data() + at + 2, 2);
            loud += (left != 0 || right != 0) ? 1 : 0;
        }
        return loud;
    }

private:
    CScratchDirectory m_Folder;
};

}  // namespace

TEST(MediaScriptsEndToEnd, AScriptPlaysASoundThroughTheDeviceAndHearsItsEnd)
{
    testclasses::CScopedComponentClasses classes;
    const CScriptClassRegistration saved = GetScriptClassRegistration(kTypeSound);
    InstallScriptClassRegistration(kTypeSound, ScriptClassRegistrationOf<CSoundScriptObject>());
    std::string trace;
    size_t loud = 0;
    {
        CDiskSoundOutput output;
        tracetest::CTraceOptions options;
        options.frames = 60;
        options.waitAfterFrameMs = 20;
        const tracetest::CTraceResult result =
            tracetest::RunTrace(SoundPresentation(MakeWav(SineFrames(4410, 440.0)),
                                                  u"var frame = 0;\n"
                                                  u"var bell = null;\n"
                                                  u"function onUpdate() {\n"
                                                  u"  if (frame == 0) {\n"
                                                  u"    bell = scene.layers[0].sounds[0];\n"
                                                  u"    registerForEvent(bell, 'onMediaComplete', function() {\n"
                                                  u"      output('complete ' + bell.name);\n"
                                                  u"    });\n"
                                                  u"  } else if (frame == 1) {\n"
                                                  u"    bell.play();\n"
                                                  u"    output('playing ' + bell.name + ' ' + bell.loop);\n"
                                                  u"  }\n"
                                                  u"  ++frame;\n"
                                                  u"}\n"),
                                options);
        EXPECT_TRUE(result.completed);
        trace = result.text;
        loud = output.LoudFrames();
    }
    InstallScriptClassRegistration(kTypeSound, saved);
    EXPECT_NE(trace.find("Output(\"playing Bell false\")"), std::string::npos) << trace;
    const size_t complete = trace.find("Output(\"complete Bell\")");
    EXPECT_NE(complete, std::string::npos) << trace;
    EXPECT_EQ(trace.find("Output(\"complete Bell\")", complete + 1), std::string::npos) << "heard once";
    // 0.1 s of a sine at full scale, most of whose samples are not 0.
    EXPECT_GT(loud, 3000u);
}

// A presentation with one sound, "Bell", silent until a script plays it,
// the script that plays it once and tells its end, and the process's sound
// output written by SDL's disk driver into a file, so tests can hear what the
// player played.
#pragma once

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dom/components/SoundScriptObject.h"
#include "foundation/ScratchDirectory.h"
#include "media/sound/SoundOutput.h"
#include "media/sound/SoundTestSupport.h"
#include "platform/SdlSoundOutput.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/ScriptFixtures.h"
#include "script/engine/ScriptClassTable.h"
#include "zmfile/payloads/CFSoundBufferNode.h"

namespace soundtest {

constexpr int32_t kLoopProperty = 141;
constexpr int32_t kRunProperty = 142;

// The layer scene with a sound (source 60 holding the WAV in buffer 61,
// instance 62 under the layer, named "Bell", neither running nor looping)
// and a behaviour with the script.
inline std::vector<uint8_t> SoundPresentation(const CSoundBytes& wav, const char16_t* script)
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

// Plays the bell at the second frame: "playing Bell false" then, at its
// end, "complete Bell" go to the host's output.
constexpr const char16_t* kPlayTheBellOnce =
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
    u"}\n";

// The script class "Sound" in place of the stand-in, while it lives.
class CScopedSoundScriptClass {
public:
    CScopedSoundScriptClass()
    {
        InstallScriptClassRegistration(kTypeSound, ScriptClassRegistrationOf<CSoundScriptObject>());
    }
    ~CScopedSoundScriptClass() { InstallScriptClassRegistration(kTypeSound, m_Saved); }
    CScopedSoundScriptClass(const CScopedSoundScriptClass&) = delete;
    CScopedSoundScriptClass& operator=(const CScopedSoundScriptClass&) = delete;

private:
    CScriptClassRegistration m_Saved = GetScriptClassRegistration(kTypeSound);
};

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

}  // namespace soundtest

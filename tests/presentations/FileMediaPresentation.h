// Presentations whose file holds media components of its own, as an author's
// tool saves them: videos on the box's material, music and sounds under the
// layer and images on the material, each a library source with an instance
// placed for the whole presentation, and a behaviour under the root scene.
// Videos, music and images name their media by RemoteSource, as written
// (relative or whole); a sound holds its bytes in the file.
//
// The script MediaEventsReport tells the first frame ("first frame") and
// every media event the root hears ("onBuffered Clip", "onMediaError Tune",
// ...), so that a test reads what each medium did from the output. Videos
// load when the presentation starts, music when the script says.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/sound/SoundTestSupport.h"
#include "presentations/BoxScriptFixtures.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFSoundBufferNode.h"

namespace filemedia {

constexpr int32_t kVolumeProperty = 140;
constexpr int32_t kLoopProperty = 141;
constexpr int32_t kRunProperty = 142;
constexpr int32_t kCueProperty = 143;
constexpr int32_t kConnectProperty = 146;
constexpr int32_t kRemoteSourceProperty = 200;

// A video, a music or an image that names its medium.
struct CFileMedium {
    std::u16string name;
    std::u16string source;  // RemoteSource as the file holds it
    bool run = true;
    bool loop = false;
    float cue = 0.0f;
};

// A sound with its bytes (a WAV unless a test wants other bytes).
struct CFileSound {
    std::u16string name;
    CSoundBytes bytes;
    bool run = true;
    bool loop = false;
};

struct CFileMedia {
    std::vector<CFileMedium> videos = {};
    std::vector<CFileMedium> music = {};
    std::vector<CFileMedium> images = {};
    std::vector<CFileSound> sounds = {};
    // The behaviour's script; none when empty.
    std::u16string script = {};
};

// Output ("first frame") on the first frame, where it starts the music's
// downloads (a music fetches its source only when told), and every media
// event the root hears: its name and the component's.
inline const char16_t* MediaEventsReport()
{
    return u"var frame = 0;\n"
           u"function onUpdate() {\n"
           u"  if (frame++ != 0) return;\n"
           u"  output('first frame');\n"
           u"  var music = scene.layers[0].music;\n"
           u"  for (var i = 0; i < music.length; ++i) music[i].startBuffering();\n"
           u"}\n"
           u"function tell(e) { output(e.name + ' ' + (e.object ? e.object.name : '')); }\n"
           u"function onBuffered(e) { tell(e); }\n"
           u"function onMediaError(e) { tell(e); }\n"
           u"function onMediaComplete(e) { tell(e); }\n";
}

namespace detail {

inline CCFNode& AddSource(CCFNode& list, int32_t type, uint32_t id, const std::u16string& name)
{
    CCFNode& source = loadtest::AddComponent(list, type, primitivetest::Id(id));
    source.SetProperty(tracetest::kFixtureNameProperty, CCFValueHolder(CCFWideString(name.c_str())));
    return source;
}

inline void AddInstance(CCFNode& list, int32_t type, uint32_t id, uint32_t source, const CGUID& parent)
{
    CCFNode& instance = loadtest::AddComponent(list, type, primitivetest::Id(id));
    instance.SetProperty(kCFPropSourceId, CCFValueHolder(primitivetest::Id(source)));
    primitivetest::Place(instance, parent);
}

inline void SetPlaying(CCFNode& source, bool run, bool loop)
{
    primitivetest::Set(source, kRunProperty, CCFValueHolder(CCFValue::NewBool(run ? 1 : 0)));
    primitivetest::Set(source, kLoopProperty, CCFValueHolder(CCFValue::NewBool(loop ? 1 : 0)));
}

inline void SetSource(CCFNode& source, const std::u16string& address)
{
    primitivetest::Set(source, kRemoteSourceProperty, slidesfixture::Text(address.c_str()));
}

}  // namespace detail

// The box presentation (layer "Front", box "Box", its material the videos'
// and images' parent) with the media and the script. Ids from 100 up, four
// for each medium.
inline std::vector<uint8_t> FileMediaPresentation(const CFileMedia& media)
{
    using namespace detail;
    auto root = primitivetest::PrimitiveTree(64, kPrimitiveBox, CRotation(), {255, 0, 0, 255});
    CCFNode& list = primitivetest::ComponentList(*root);
    const CGUID material = primitivetest::Id(33);
    const CGUID layer = boxscripts::Layer();
    uint32_t next = 100;
    for (const CFileMedium& video : media.videos) {
        CCFNode& source = AddSource(list, kTypeVideo, next, video.name);
        source.SetProperty(kCFPropParentId, CCFValueHolder(primitivetest::Id(11)));
        SetSource(source, video.source);
        SetPlaying(source, video.run, video.loop);
        primitivetest::Set(source, kCueProperty, primitivetest::Of<CCFFloatValue>(video.cue));
        AddInstance(list, kTypeVideo, next + 1, next, material);
        next += 4;
    }
    for (const CFileMedium& music : media.music) {
        CCFNode& source = AddSource(list, kTypeMusic, next, music.name);
        SetSource(source, music.source);
        SetPlaying(source, music.run, music.loop);
        primitivetest::Set(source, kCueProperty, primitivetest::Of<CCFFloatValue>(music.cue));
        AddInstance(list, kTypeMusic, next + 1, next, layer);
        next += 4;
    }
    for (const CFileMedium& image : media.images) {
        // The picture the image shows until its source is read: one grey pixel.
        CCFNode& source = AddSource(list, kTypeImage, next, image.name);
        source.SetProperty(kCFPropParentId, CCFValueHolder(primitivetest::Id(11)));
        source.SetProperty(kCFPropBufferId, CCFValueHolder(primitivetest::Id(next + 2)));
        SetSource(source, image.source);
        primitivetest::Set(source, kConnectProperty, CCFValueHolder(CCFValue::NewBool(1)));
        AddInstance(list, kTypeImage, next + 1, next, material);
        auto pixels = std::make_unique<CCFImageBufferNode>();
        pixels->SetProperty(kCFPropId, CCFValueHolder(primitivetest::Id(next + 2)));
        pixels->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeImage));
        pixels->SetDimensions(1, 1);
        pixels->AdoptPixels({128, 128, 128, 255}, 4);
        root->AddChild(std::move(pixels));
        next += 4;
    }
    for (const CFileSound& sound : media.sounds) {
        CCFNode& source = AddSource(list, kTypeSound, next, sound.name);
        source.SetProperty(kCFPropBufferId, CCFValueHolder(primitivetest::Id(next + 2)));
        SetPlaying(source, sound.run, sound.loop);
        AddInstance(list, kTypeSound, next + 1, next, layer);
        auto bytes = std::make_unique<CCFSoundBufferNode>();
        bytes->SetProperty(kCFPropId, CCFValueHolder(primitivetest::Id(next + 2)));
        bytes->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeSound));
        bytes->Allocate(static_cast<int32_t>(sound.bytes.size()));
        if (!sound.bytes.empty())
            std::memcpy(bytes->GetData(), sound.bytes.data(), sound.bytes.size());
        root->AddChild(std::move(bytes));
        next += 4;
    }
    if (!media.script.empty())
        tracetest::AddScriptedBehavior(*root, list, 0, media.script.c_str());
    return loadtest::WriteFile(*root);
}

}  // namespace filemedia

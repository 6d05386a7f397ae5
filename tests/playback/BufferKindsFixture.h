// A presentation holding one library source of each buffer kind (a box
// model, a translucent image, an animation track, a behaviour, a sound and
// two texts) with its buffer node, and an embedded font face ("Embedded Serif",
// DejaVu Serif) in its font list. On both slides of the root's clock a layer holds two
// texts of the same string and size: one set in the embedded face, one in
// the default face. Loading it needs a sound system for the presentation's
// player (CPlayerSoundSystem) to measure the sound.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistryStore.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/LoadFixtures.h"
#include "media/sound/ManualSoundOutput.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/sound/SoundOutput.h"
#include "media/sound/SoundSystem.h"
#include "media/sound/SoundTestSupport.h"
#include "playback/aspects/SlidesFixture.h"
#include "playback/presentation/Presentation.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/Memento.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/image/ImagePixelFormat.h"
#include "zmfile/payloads/CFAnimBufferNode.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"
#include "zmfile/payloads/FontFileData.h"
#include "zmfile/reader/CF223Converter.h"

namespace bufferkinds {

inline constexpr const char16_t* kEmbeddedFace = u"Embedded Serif";
inline const std::string kEmbeddedFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline constexpr const char16_t* kShownText = u"Whirlwind 42";

// The library sources in order: one of each kind, and a second text, as each
// text has a source and image of its own.
inline const int32_t kKinds[] = {kTypeModel, kTypeImage, kTypeAnimationTrack, kTypeBehavior, kTypeSound,
                                 kTypeText,  kTypeText};
inline constexpr int32_t kEmbeddedTextSource = 5;
inline constexpr int32_t kDefaultTextSource = 6;

inline CGUID SourceId(int32_t index)
{
    return CGUID(0x7100 + static_cast<uint32_t>(index), 1, 2, 3);
}
inline CGUID BufferId(int32_t index)
{
    return CGUID(0x7200 + static_cast<uint32_t>(index), 1, 2, 3);
}
inline const CGUID& LayerId()
{
    static const CGUID id(0x7300, 1, 2, 3);
    return id;
}
inline const CGUID& LayerSourceId()
{
    static const CGUID id(0x7303, 1, 2, 3);
    return id;
}
// The text set in the embedded face, and the one in the default face.
inline const CGUID& EmbeddedTextId()
{
    static const CGUID id(0x7301, 1, 2, 3);
    return id;
}
inline const CGUID& DefaultTextId()
{
    static const CGUID id(0x7302, 1, 2, 3);
    return id;
}

// While it lives, the fonts folder holds DejaVu Sans as "Arial.ttf", so
// presentations made meanwhile have a default face whatever the machine has
// installed; settings go to a store in memory.
class CDefaultFaceFolder {
public:
    CDefaultFaceFolder()
    {
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_Folder.Of("Arial.ttf"));
        ::setenv("ZM_FONTS_DIR", m_Folder.Path().c_str(), 1);
        SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
    }
    ~CDefaultFaceFolder()
    {
        SetRegistryStore(nullptr);
        ::unsetenv("ZM_FONTS_DIR");
    }
    CDefaultFaceFolder(const CDefaultFaceFolder&) = delete;
    CDefaultFaceFolder& operator=(const CDefaultFaceFolder&) = delete;

private:
    CScratchDirectory m_Folder;
};

// While it lives, the player numbered as given has a sound system over a
// manual output, as sounds measure their length when they are made.
class CPlayerSoundSystem {
public:
    explicit CPlayerSoundSystem(int32_t playerNumber) : m_PlayerNumber(playerNumber)
    {
        SetSoundOutput(std::make_shared<CManualSoundOutput>());
        m_System = std::make_unique<CSoundSystem>();
        CreatePlayerInstanceRecord(playerNumber)->soundSystem.store(m_System.get());
    }
    ~CPlayerSoundSystem()
    {
        DestroyPlayerInstanceRecord(m_PlayerNumber);
        m_System.reset();
        SetSoundOutput(nullptr);
    }
    CPlayerSoundSystem(const CPlayerSoundSystem&) = delete;
    CPlayerSoundSystem& operator=(const CPlayerSoundSystem&) = delete;

private:
    int32_t m_PlayerNumber;
    std::unique_ptr<CSoundSystem> m_System;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::unique_ptr<CCFNode> BufferNode(int32_t typeCode)
{
    switch (typeCode) {
        case kTypeModel: {
            auto node = std::make_unique<CCFModelBufferNode>();
            node->SetPrimitive(kPrimitiveBox, 3, 7);
            return node;
        }
        case kTypeImage: {
            // 4 x 2, RGBA, one half translucent.
            auto node = std::make_unique<CCFImageBufferNode>();
            node->SetDimensions(4, 2);
            std::vector<uint8_t> pixels;
            for (int32_t i = 0; i < 8; ++i)
                pixels.insert(pixels.end(),
                              {static_cast<uint8_t>(30 * i), 90, 200, static_cast<uint8_t>(i < 4 ? 255 : 96)});
            node->AdoptPixels(std::move(pixels), 4);
            node->SetLossless(1);
            node->SetCompressionType(kImageCompressionLossless);
            node->SetCompressionA(75.0f);
            node->SetCompressionB(100.0f);
            return node;
        }
        case kTypeAnimationTrack: {
            auto node = std::make_unique<CCFAnimBufferNode>();
            node->AllocKeys(2);
            node->GetKey(0)->value = 1.0f;
            node->GetKey(1)->time = 400;
            node->GetKey(1)->value = 3.0f;
            node->SortKeys();  // a file holds the control values the eases give
            return node;
        }
        case kTypeBehavior: {
            auto node = std::make_unique<CCFScriptBufferNode>();
            node->m_ScriptText = CCFWideString(u"function spin(rate) {}");
            node->m_BehaviorName = CCFWideString(u"Spinner");
            node->m_ScriptType = CCFWideString(u"JavaScript");
            node->SetVersion(3);
            node->AllocActions(1);
            node->GetAction(0)->m_FormalName = CCFWideString(u"Spin");
            node->GetAction(0)->m_Function = CCFWideString(u"spin");
            return node;
        }
        case kTypeSound: {
            const CSoundBytes wav = MakeWav(CountingFrames(441));
            auto node = std::make_unique<CCFSoundBufferNode>();
            node->Allocate(static_cast<int32_t>(wav.size()));
            std::copy(wav.begin(), wav.end(), node->GetData());
            return node;
        }
        default:
            return std::make_unique<CCFTextBufferNode>();  // a text's pixels are made when it is drawn
    }
}

// A source node with the memento's values (as a save writes them).
inline CCFNode& SourceNode(CCFNode& list, int32_t typeCode, const CGUID& id, const CMemento& values)
{
    CCFNode& node = loadtest::AddComponent(list, typeCode, id);
    PropertyContainerToCFNode(values, node, nullptr, true);
    return node;
}

// Present on both slides of the root's clock from its start.
inline void OnBothSlides(CCFNode& placement)
{
    slidesfixture::SlideState(placement, 0, 0x7FFFFFFE);
    slidesfixture::SlideState(placement, 0, 0x7FFFFFFE);
}

inline void TextInstance(CCFNode& list, const CGUID& id, const CGUID& source, const char16_t* face)
{
    CMementoPtr values = CMemento::Create(kTypeText);
    values->SetString(kPropertyFont, CString(face));
    values->SetString(kPropertyTextString, CString(kShownText));
    values->SetFloat(kPropertySize, 30.0f);
    CCFNode& text = loadtest::AddComponent(list, kTypeText, id);
    PropertyContainerToCFNode(*values, text, nullptr, true);
    text.SetProperty(kCFPropSourceId, CCFValueHolder(source));
    CCFNode& place = slidesfixture::Child(text, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(LayerId()));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    OnBothSlides(place);
}

inline std::unique_ptr<CCFNode> BufferKindsTree()
{
    auto root = loadtest::PresentationTree(0);
    CCFNode& list = *root->GetChild(1);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKinds)); ++i) {
        const int32_t kind = kKinds[i];
        CMementoPtr values = CMemento::Create(kind);
        values->SetString(kPropertyAssetName, CString::Formatted(u"Source%ld", i));
        SourceNode(list, kind, SourceId(i), *values).SetProperty(kCFPropBufferId, CCFValueHolder(BufferId(i)));
    }

    CCFNode& scene = loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    CCFNode& clocks = slidesfixture::Child(scene, kCFNodeTimeContexts);
    slidesfixture::SlideClock(clocks, u"First");
    slidesfixture::SlideClock(clocks, u"Second");
    slidesfixture::SlideState(slidesfixture::Child(scene, kCFNodePlacement), 0, 0x7FFFFFFE);
    SourceNode(list, kTypeLayer, LayerSourceId(), *CMemento::Create(kTypeLayer));
    CCFNode& layer = loadtest::AddComponent(list, kTypeLayer, LayerId());
    layer.SetProperty(kCFPropSourceId, CCFValueHolder(LayerSourceId()));
    CCFNode& layerPlace = slidesfixture::Child(layer, kCFNodePlacement);
    layerPlace.SetProperty(kAspectParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    layerPlace.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    OnBothSlides(layerPlace);
    TextInstance(list, EmbeddedTextId(), SourceId(kEmbeddedTextSource), kEmbeddedFace);
    TextInstance(list, DefaultTextId(), SourceId(kDefaultTextSource), u"Arial");

    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKinds)); ++i) {
        std::unique_ptr<CCFNode> buffer = BufferNode(kKinds[i]);
        buffer->SetProperty(kCFPropClassCode, CCFValueHolder(kKinds[i]));
        buffer->SetProperty(kCFPropId, CCFValueHolder(BufferId(i)));
        root->AddChild(std::move(buffer));
    }

    const std::vector<uint8_t> face = ReadBytes(kEmbeddedFile);
    CCFNode& fonts = loadtest::AddNode(*root, kCFNodeList);
    fonts.AddChild(CF223Converter::ObjectToNode(
        CFontFileData(CString(kEmbeddedFace), face.data(), static_cast<int32_t>(face.size()), 0)));
    return root;
}

inline std::vector<uint8_t> BufferKindsBytes()
{
    return loadtest::WriteFile(*BufferKindsTree());
}

}  // namespace bufferkinds

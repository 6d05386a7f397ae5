// Presentations built in code as canonical trees, written by the system's
// writer, for the headless player checks of each render context: a blue root
// scene, and a layer with a camera and an emissive primitive model or a text.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "media/fonts/FontTestSupport.h"
#include "playback/LoadDoubles.h"
#include "playback/aspects/SlidesFixture.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/TraceFixtures.h"
#include "render/ImageCheck.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/PropertyIdMap.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"

namespace primitivetest {

constexpr int32_t kBackgroundColorProperty = 44;  // the scene's BackgroundColor

// The root scene alone, its background blue, as the writer stores it.
inline std::vector<uint8_t> BlueScenePresentation(int32_t width, int32_t height)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    root->AddChild(PresentationSettingsToCF(tracetest::CFixtureSettings(width, height)));
    CCFNode& list = loadtest::AddNode(*root, kCFNodeComponentList);
    CCFNode& scene = loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    int32_t backgroundColor = 0;
    EXPECT_TRUE(RuntimeToCFPropertyId(kBackgroundColorProperty, backgroundColor));
    scene.SetProperty(backgroundColor, CCFValueHolder(std::make_unique<CCFColorValue>(CCFColor{0, 0, 255, 255})));
    return loadtest::WriteFile(*root);
}

// Run-time ids of the properties the scenes below set.
constexpr int32_t kPositionProperty = 50;
constexpr int32_t kRotationProperty = 51;
constexpr int32_t kDiffuseProperty = 104;
constexpr int32_t kEmissivePowerProperty = 106;
constexpr int32_t kCullingProperty = 111;
constexpr int32_t kSubsetIndexProperty = 112;

inline CGUID Id(uint32_t n)
{
    return CGUID(n, 0x50, 0x46, 0x54);
}

inline void Set(CCFNode& node, int32_t runtimeId, CCFValueHolder value)
{
    int32_t cfId = 0;
    ASSERT_TRUE(RuntimeToCFPropertyId(runtimeId, cfId)) << runtimeId;
    node.SetProperty(cfId, value);
}

template <class Value, class... Args>
CCFValueHolder Of(Args&&... args)
{
    return CCFValueHolder(std::make_unique<Value>(std::forward<Args>(args)...));
}

// Present from the start for good.
inline void AddLastingState(CCFNode& place)
{
    CCFNode& state = loadtest::AddNode(place, kCFNodeSlideEntry);
    state.SetProperty(kAspectStart, CCFValueHolder(int32_t{0}));
    state.SetProperty(kAspectDuration, CCFValueHolder(int32_t{0x7FFFFFFE}));
    state.SetProperty(kAspectPresent, CCFValueHolder(CCFValue::NewBool(1)));
    state.SetProperty(kAspectKeepWhenAbsent, CCFValueHolder(CCFValue::NewBool(1)));
}

// Below parent, on the root's timeline from the start.
inline void Place(CCFNode& component, const CGUID& parent)
{
    CCFNode& place = loadtest::AddNode(component, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(parent));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    AddLastingState(place);
}

// A blue root scene on its clock with a layer (source 40, instance 30) and
// the layer's camera 300 units back (source 20, instance 31); the trees below
// add to its component list, the root's second child. Instances need sources
// (a layer too) and name their parents in their placements.
inline std::unique_ptr<CCFNode> LayerTree(int32_t width, int32_t height,
                                          const IPresentationSettingsTarget* settings = nullptr)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    const tracetest::CFixtureSettings plain(width, height);
    root->AddChild(PresentationSettingsToCF(settings != nullptr ? *settings : plain));
    CCFNode& list = loadtest::AddNode(*root, kCFNodeComponentList);
    CCFNode& scene = loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    Set(scene, kBackgroundColorProperty, Of<CCFColorValue>(CCFColor{0, 0, 255, 255}));
    // The root's clock, which the instances below follow.
    slidesfixture::SlideClock(loadtest::AddNode(scene, kCFNodeTimeContexts), u"First");
    AddLastingState(loadtest::AddNode(scene, kCFNodePlacement));

    CCFNode& camera = loadtest::AddComponent(list, kTypeCamera, Id(20));
    Set(camera, kPositionProperty, Of<CCFVector3Value>(CVector3(0.0f, 0.0f, -300.0f)));
    loadtest::AddComponent(list, kTypeLayer, Id(40));
    CCFNode& layer = loadtest::AddComponent(list, kTypeLayer, Id(30));
    layer.SetProperty(kCFPropSourceId, CCFValueHolder(Id(40)));
    Place(layer, CPresentation::GetRootAssetId());
    CCFNode& cameraInstance = loadtest::AddComponent(list, kTypeCamera, Id(31));
    cameraInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(20)));
    Place(cameraInstance, Id(30));
    return root;
}

inline CCFNode& ComponentList(CCFNode& root)
{
    return *root.GetChild(1);
}

constexpr int32_t kMappingTypeProperty = 118;  // an image's MappingType

// A texture layer of a material: image-buffer pixels (4 bytes, blue, green,
// red, alpha, bottom row first), kept losslessly, and the layer's mapping type.
struct CTextureLayer {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    int32_t mappingType = 0;
};

inline CTextureLayer TextureOf(const imagecheck::CRgbImage& png)
{
    return {png.width, png.height, imagecheck::ToImagePixels(png), 0};
}

// The layer scene with a model made by a primitive word with one emissive
// material of the colour and its texture layers in order, under the
// presentation settings given (else a square of size).
inline std::unique_ptr<CCFNode> PrimitiveTree(int32_t size, int32_t primitive, const CRotation& rotation,
                                              const CCFColor& color, const std::vector<CTextureLayer>& layers,
                                              const IPresentationSettingsTarget* settings = nullptr)
{
    auto root = LayerTree(size, size, settings);
    CCFNode& list = ComponentList(*root);

    // Sources.
    CCFNode& model = loadtest::AddComponent(list, kTypeModel, Id(10));
    model.SetProperty(kCFPropBufferId, CCFValueHolder(Id(50)));
    Set(model, kRotationProperty, Of<CCFRotationValue>(rotation));
    CCFNode& material = loadtest::AddComponent(list, kTypeMaterial, Id(11));
    material.SetProperty(kCFPropParentId, CCFValueHolder(Id(10)));
    Set(material, kDiffuseProperty, Of<CCFColorValue>(color));
    Set(material, kEmissivePowerProperty, Of<CCFFloatValue>(100.0f));
    Set(material, kSubsetIndexProperty, CCFValueHolder(int32_t{0}));
    Set(material, kCullingProperty, CCFValueHolder(int32_t{0}));

    // Instances.
    CCFNode& modelInstance = loadtest::AddComponent(list, kTypeModel, Id(32));
    modelInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(10)));
    Place(modelInstance, Id(30));
    CCFNode& materialInstance = loadtest::AddComponent(list, kTypeMaterial, Id(33));
    materialInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(11)));
    Place(materialInstance, Id(32));

    // The loader gives a material its images in the reverse of their order
    // in the list: the last layer goes in first. The pixels are kept as an
    // image buffer keeps them; the first layer's ids are those of the
    // single-texture scenes.
    for (size_t i = layers.size(); i-- > 0;) {
        const CTextureLayer& layer = layers[i];
        const auto n = static_cast<uint32_t>(i);
        const CGUID source = i == 0 ? Id(12) : Id(60 + n), instance = i == 0 ? Id(34) : Id(70 + n),
                    buffer = i == 0 ? Id(51) : Id(80 + n);
        CCFNode& image = loadtest::AddComponent(list, kTypeImage, source);
        image.SetProperty(kCFPropParentId, CCFValueHolder(Id(11)));
        image.SetProperty(kCFPropBufferId, CCFValueHolder(buffer));
        if (layer.mappingType != 0)
            Set(image, kMappingTypeProperty, CCFValueHolder(layer.mappingType));
        CCFNode& imageInstance = loadtest::AddComponent(list, kTypeImage, instance);
        imageInstance.SetProperty(kCFPropSourceId, CCFValueHolder(source));
        Place(imageInstance, Id(33));
        EXPECT_GT(layer.width, 0);
        auto pixels = std::make_unique<CCFImageBufferNode>();
        pixels->SetProperty(kCFPropId, CCFValueHolder(buffer));
        pixels->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeImage));
        pixels->SetDimensions(layer.width, layer.height);
        pixels->AdoptPixels(layer.pixels, 4);
        root->AddChild(std::move(pixels));
    }
    auto buffer = std::make_unique<CCFModelBufferNode>();
    buffer->SetProperty(kCFPropId, CCFValueHolder(Id(50)));
    buffer->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeModel));
    buffer->ResetToPrimitive(primitive, 1, 0);
    root->AddChild(std::move(buffer));
    return root;
}

// The same with at most one texture, read from a PNG.
inline std::unique_ptr<CCFNode> PrimitiveTree(int32_t size, int32_t primitive, const CRotation& rotation,
                                              const CCFColor& color, const imagecheck::CRgbImage* texture = nullptr,
                                              const IPresentationSettingsTarget* settings = nullptr)
{
    std::vector<CTextureLayer> layers;
    if (texture != nullptr)
        layers.push_back(TextureOf(*texture));
    return PrimitiveTree(size, primitive, rotation, color, layers, settings);
}

// Scales the tree's model (its source, from which the instance takes its values).
inline void ScaleModel(CCFNode& root, const CVector3& scale)
{
    constexpr int32_t kScaleProperty = 52;  // a node's Scale
    CCFNode& list = ComponentList(root);
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        CCFNode& component = *list.GetChild(i);
        CCFValueHolder code;
        if (component.GetProperty(kCFPropClassCode, code) && code.GetLong() == kTypeModel) {
            Set(component, kScaleProperty, Of<CCFVector3Value>(scale));
            return;
        }
    }
}

// Run-time ids of a text's properties.
constexpr int32_t kTextStringProperty = 173;
constexpr int32_t kTextColorProperty = 177;
constexpr int32_t kFontProperty = 178;
constexpr int32_t kSizeProperty = 179;
constexpr int32_t kHorzAlignProperty = 180;

// A line of text as a text component shows it.
struct CTextLine {
    const char16_t* text = u"";
    CCFColor color{255, 255, 255, 255};
    const char16_t* font = u"Arial";
    float points = 24.0f;
    CVector3 position;
};

// The layer scene with a centred text line. The text's source keeps its image
// in a text buffer of its own, as the writer stores a text.
inline std::unique_ptr<CCFNode> TextTree(int32_t width, int32_t height, const CTextLine& line)
{
    auto root = LayerTree(width, height);
    CCFNode& list = ComponentList(*root);
    CCFNode& text = loadtest::AddComponent(list, kTypeText, Id(13));
    text.SetProperty(kCFPropBufferId, CCFValueHolder(Id(52)));
    Set(text, kTextStringProperty, slidesfixture::Text(line.text));
    Set(text, kFontProperty, slidesfixture::Text(line.font));
    Set(text, kSizeProperty, Of<CCFFloatValue>(line.points));
    Set(text, kTextColorProperty, Of<CCFColorValue>(line.color));
    Set(text, kHorzAlignProperty, CCFValueHolder(int32_t{1}));
    Set(text, kPositionProperty, Of<CCFVector3Value>(line.position));
    CCFNode& textInstance = loadtest::AddComponent(list, kTypeText, Id(35));
    textInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(13)));
    Place(textInstance, Id(30));

    auto image = std::make_unique<CCFTextBufferNode>();
    image->SetProperty(kCFPropId, CCFValueHolder(Id(52)));
    image->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeText));
    root->AddChild(std::move(image));
    return root;
}

// "Arial" for the texts of a test suite: DejaVu Sans under that name in a
// fonts folder of its own, with an empty settings store for the catalogue.
class CArialFontsFolder {
public:
    CArialFontsFolder()
    {
        std::filesystem::copy_file(fonttest::kDejaVuFolder + "DejaVuSans.ttf", m_Folder.Of("Arial.ttf"));
        ::setenv("ZM_FONTS_DIR", m_Folder.Path().c_str(), 1);
        SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
    }
    ~CArialFontsFolder()
    {
        SetRegistryStore(nullptr);
        ::unsetenv("ZM_FONTS_DIR");
    }
    CArialFontsFolder(const CArialFontsFolder&) = delete;
    CArialFontsFolder& operator=(const CArialFontsFolder&) = delete;

private:
    CScratchDirectory m_Folder;
};

// "HELLO" in yellow, 24 points, at the origin of a 128 x 64 layer scene.
inline std::unique_ptr<CCFNode> HelloTextTree()
{
    CTextLine line;
    line.text = u"HELLO";
    line.color = {255, 255, 0, 255};
    return TextTree(128, 64, line);
}

// The frame of HelloTextTree: its letters in yellow across the middle rows,
// centred, and the blue background above, below and at the sides.
inline void ExpectHelloText(const imagecheck::CRgbImage& frame)
{
    ASSERT_EQ(frame.width, 128);
    ASSERT_EQ(frame.height, 64);
    int32_t inside = 0;
    int32_t outside = 0;
    int32_t left = frame.width;
    int32_t right = -1;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            if (!imagecheck::Near(frame.At(x, y), {255, 255, 0}, 40))
                continue;
            // Vertically centred on the origin: 24 points are 32 pixels at most.
            (y >= 16 && y < 48 ? inside : outside) += 1;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(right - left, 40);
    EXPECT_LT(std::abs((left + right) / 2 - 64), 6) << left << ".." << right;
    for (const auto& [x, y] : {std::pair{0, 0}, {127, 0}, {0, 63}, {127, 63}, {64, 4}, {64, 60}})
        EXPECT_TRUE(imagecheck::Near(frame.At(x, y), {0, 0, 255}))
            << x << "," << y << " " << imagecheck::Show(frame.At(x, y));
}

inline bool Loaded(const CCallLog& log)
{
    for (const CCall& call : log.Named("OnLoadStatus"))
        if (!call.values.empty() && (call.values[0] == 3 || call.values[0] == 4))
            return true;
    return false;
}

// The player with its control-thread runner open to the test.
class CInspectablePlayer : public CPlayer {
public:
    using CPlayer::CPlayer;
    using CPlayer::RunOnControlThread;
};

}  // namespace primitivetest

// Presentations built in code as canonical trees, written by the system's
// writer, for the headless player checks of each render context: a blue root
// scene, and a layer with a camera and an emissive primitive model.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// A blue scene with a layer, its camera 300 units back, and a model made by
// a primitive word with one emissive material of the colour, optionally with
// an image (read from a PNG) as its texture. Instances need sources (a layer
// too) and name their parents in their placements.
inline std::unique_ptr<CCFNode> PrimitiveTree(int32_t size, int32_t primitive, const CRotation& rotation,
                                              const CCFColor& color, const imagecheck::CRgbImage* texture = nullptr)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    root->AddChild(PresentationSettingsToCF(tracetest::CFixtureSettings(size, size)));
    CCFNode& list = loadtest::AddNode(*root, kCFNodeComponentList);
    CCFNode& scene = loadtest::AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    Set(scene, kBackgroundColorProperty, Of<CCFColorValue>(CCFColor{0, 0, 255, 255}));
    // The root's clock, which the instances below follow.
    slidesfixture::SlideClock(loadtest::AddNode(scene, kCFNodeTimeContexts), u"First");
    AddLastingState(loadtest::AddNode(scene, kCFNodePlacement));

    // Sources.
    CCFNode& camera = loadtest::AddComponent(list, kTypeCamera, Id(20));
    Set(camera, kPositionProperty, Of<CCFVector3Value>(CVector3(0.0f, 0.0f, -300.0f)));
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
    loadtest::AddComponent(list, kTypeLayer, Id(40));
    CCFNode& layer = loadtest::AddComponent(list, kTypeLayer, Id(30));
    layer.SetProperty(kCFPropSourceId, CCFValueHolder(Id(40)));
    Place(layer, CPresentation::GetRootAssetId());
    CCFNode& cameraInstance = loadtest::AddComponent(list, kTypeCamera, Id(31));
    cameraInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(20)));
    Place(cameraInstance, Id(30));
    CCFNode& modelInstance = loadtest::AddComponent(list, kTypeModel, Id(32));
    modelInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(10)));
    Place(modelInstance, Id(30));
    CCFNode& materialInstance = loadtest::AddComponent(list, kTypeMaterial, Id(33));
    materialInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(11)));
    Place(materialInstance, Id(32));

    if (texture != nullptr) {
        // The PNG's pixels as an image buffer keeps them, under the material.
        CCFNode& image = loadtest::AddComponent(list, kTypeImage, Id(12));
        image.SetProperty(kCFPropParentId, CCFValueHolder(Id(11)));
        image.SetProperty(kCFPropBufferId, CCFValueHolder(Id(51)));
        CCFNode& imageInstance = loadtest::AddComponent(list, kTypeImage, Id(34));
        imageInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(12)));
        Place(imageInstance, Id(33));
        EXPECT_GT(texture->width, 0);
        auto pixels = std::make_unique<CCFImageBufferNode>();
        pixels->SetProperty(kCFPropId, CCFValueHolder(Id(51)));
        pixels->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeImage));
        pixels->SetDimensions(texture->width, texture->height);
        pixels->AdoptPixels(imagecheck::ToImagePixels(*texture), 4);
        root->AddChild(std::move(pixels));
    }
    auto buffer = std::make_unique<CCFModelBufferNode>();
    buffer->SetProperty(kCFPropId, CCFValueHolder(Id(50)));
    buffer->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeModel));
    buffer->ResetToPrimitive(primitive, 1, 0);
    root->AddChild(std::move(buffer));
    return root;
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

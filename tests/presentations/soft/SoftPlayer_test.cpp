// A headless player drawing through the software render context: each
// presentation is built as a canonical tree, written by the system's writer,
// loaded, stepped, and its frame read back through the player and compared
// with the expected images of tests/render/soft.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/threads/TimeSource.h"
#include "platform/raster/RasterCore.h"
#include "playback/LoadDoubles.h"
#include "playback/aspects/CacheAspect.h"
#include "playback/aspects/SlidesFixture.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/TraceFixtures.h"
#include "render/soft/SWRenderContext.h"
#include "render/soft/SoftImage.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/PropertyIdMap.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"

namespace {

constexpr WindowHandle kWindow = 1;
constexpr int32_t kBackgroundColorProperty = 44;  // the scene's BackgroundColor

// The root scene alone, its background blue, as the writer stores it.
std::vector<uint8_t> BlueScenePresentation(int32_t width, int32_t height)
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

CGUID Id(uint32_t n)
{
    return CGUID(n, 0x50, 0x46, 0x54);
}

void Set(CCFNode& node, int32_t runtimeId, CCFValueHolder value)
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
void AddLastingState(CCFNode& place)
{
    CCFNode& state = loadtest::AddNode(place, kCFNodeSlideEntry);
    state.SetProperty(kAspectStart, CCFValueHolder(int32_t{0}));
    state.SetProperty(kAspectDuration, CCFValueHolder(int32_t{0x7FFFFFFE}));
    state.SetProperty(kAspectPresent, CCFValueHolder(CCFValue::NewBool(1)));
    state.SetProperty(kAspectKeepWhenAbsent, CCFValueHolder(CCFValue::NewBool(1)));
}

// Below parent, on the root's timeline from the start.
void Place(CCFNode& component, const CGUID& parent)
{
    CCFNode& place = loadtest::AddNode(component, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(parent));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    AddLastingState(place);
}

// A blue scene with a layer, its camera 300 units back, and a model made by
// a primitive word with one emissive material of the colour, optionally with
// a PNG of tests/render/soft as its texture. Instances need sources (a layer
// too) and name their parents in their placements.
std::unique_ptr<CCFNode> PrimitiveTree(int32_t size, int32_t primitive, const CRotation& rotation,
                                       const CCFColor& color, const char* texturePng = nullptr)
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

    if (texturePng != nullptr) {
        // The PNG's pixels as an image buffer keeps them, under the material.
        CCFNode& image = loadtest::AddComponent(list, kTypeImage, Id(12));
        image.SetProperty(kCFPropParentId, CCFValueHolder(Id(11)));
        image.SetProperty(kCFPropBufferId, CCFValueHolder(Id(51)));
        CCFNode& imageInstance = loadtest::AddComponent(list, kTypeImage, Id(34));
        imageInstance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(12)));
        Place(imageInstance, Id(33));
        const softtest::CRgbImage png = softtest::ReadPng(texturePng);
        EXPECT_GT(png.width, 0) << texturePng;
        auto pixels = std::make_unique<CCFImageBufferNode>();
        pixels->SetProperty(kCFPropId, CCFValueHolder(Id(51)));
        pixels->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeImage));
        pixels->SetDimensions(png.width, png.height);
        pixels->AdoptPixels(softtest::ToImagePixels(png), 4);
        root->AddChild(std::move(pixels));
    }
    auto buffer = std::make_unique<CCFModelBufferNode>();
    buffer->SetProperty(kCFPropId, CCFValueHolder(Id(50)));
    buffer->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeModel));
    buffer->ResetToPrimitive(primitive, 1, 0);
    root->AddChild(std::move(buffer));
    return root;
}

bool Loaded(const CCallLog& log)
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

// What a headless run showed: the frame read back through the player, the
// presentation's place in the window and what reached the window.
struct CSoftRun {
    bool loaded = false;
    softtest::CRgbImage frame;
    CPixelRect clip;
    int32_t presents = 0;
    uint32_t windowCentre = 0;
};

CSoftRun RunSoftPlayer(const std::vector<uint8_t>& file, int32_t width, int32_t height, int32_t frames = 3)
{
    CSoftRun run;
    CManualTimeSource time;
    CCallLog log;
    CRecordingHost host(log);
    CSWRenderContext* context = nullptr;
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.renderContextFactory = [&context](CRendererInfo& info, const CString&) {
        info.kind = CRendererInfo::kSoftware;
        auto made = std::make_unique<CSWRenderContext>(&CreateRasterCore);
        context = made.get();
        return std::unique_ptr<CRenderContext>(std::move(made));
    };
    CInspectablePlayer player(services);
    if (!player.OnCreate(0, nullptr, nullptr) || player.GetController() == nullptr)
        return run;
    player.GetController()->SetFrameRate(0);
    CPixelRect view{0, 0, width, height};
    player.AttachWindow(kWindow, &view);
    auto stream = std::make_unique<playtest::COwnedInput>(file);
    const int32_t id = player.OpenStream(stream.get(), CString(u"file:///soft.zm"), 0);
    if (id != 0)
        static_cast<void>(stream.release());  // the load owns it now
    for (int i = 0; id != 0 && i < 500 && !Loaded(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    run.loaded = Loaded(log);
    // The context lives on the control thread: it is only looked at there.
    const auto clip = [&] {
        CPixelRect rect;
        player.RunOnControlThread([&] {
            if (context != nullptr)
                rect = context->GetClipRect();
        });
        return rect;
    };
    // The presentation is laid out once it is shown, a frame or more after the load.
    for (int frame = 0; run.loaded && frame < 100 && clip().right - clip().left <= 2; ++frame)
        player.Step();
    for (int frame = 0; run.loaded && frame < frames; ++frame)
        player.Step();
    run.clip = clip();
    const int32_t w = run.clip.right - run.clip.left;
    const int32_t h = run.clip.bottom - run.clip.top;
    if (w > 0 && h > 0) {
        std::vector<uint32_t> argb(static_cast<size_t>(w) * h, 0);
        player.ReadPixels(argb.data(), 0, 0, w, h);
        run.frame = softtest::ArgbToRgb(argb, w, h);
    }
    player.RunOnControlThread([&] {
        if (context == nullptr)
            return;
        run.presents = context->GetPresentCount();
        const CMemoryPresentTarget& window = context->GetMemoryTarget();
        const int32_t cx = (run.clip.left + run.clip.right) / 2;
        const int32_t cy = (run.clip.top + run.clip.bottom) / 2;
        if (cx < window.GetWidth() && cy < window.GetHeight())
            run.windowCentre = window.GetPixels()[static_cast<size_t>(cy) * window.GetWidth() + cx] & 0xFFFFFFu;
    });
    player.Destroy();
    return run;
}

using softtest::Near;
using softtest::Show;

TEST(SoftPlayer, TheRootSceneIsDrawnAndPresentedBySoftwareInAHeadlessPlayer)
{
    const CSoftRun run = RunSoftPlayer(BlueScenePresentation(80, 60), 80, 60);
    ASSERT_TRUE(run.loaded);
    ASSERT_GT(run.frame.width, 0);
    const int32_t w = run.frame.width, h = run.frame.height;
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}})
        EXPECT_TRUE(Near(run.frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(run.frame.At(x, y));
    EXPECT_GT(run.presents, 0);
    EXPECT_EQ(run.windowCentre, 0x0000FFu);
}

TEST(SoftPlayer, ARedEmissiveCubeOnABlueBackground)
{
    const CSoftRun run = RunSoftPlayer(
        loadtest::WriteFile(*PrimitiveTree(64, kPrimitiveBox, CRotation(30.0f, 40.0f, 0.0f), {255, 0, 0, 255})), 64,
        64);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.frame.width, 64);
    ASSERT_EQ(run.frame.height, 64);
    EXPECT_TRUE(Near(run.frame.At(32, 32), {255, 0, 0})) << Show(run.frame.At(32, 32));
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_TRUE(Near(run.frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(run.frame.At(x, y));
    EXPECT_TRUE(softtest::MatchesExpected(run.frame, "SoftRedCube.png"));
}

// A plane facing the camera with a four-colour PNG as its one texture layer.
TEST(SoftPlayer, ATexturedQuadFromAPng)
{
    const CSoftRun run = RunSoftPlayer(loadtest::WriteFile(*PrimitiveTree(64, kPrimitivePlane, CRotation(),
                                                                          {255, 255, 255, 255}, "SoftQuadrants.png")),
                                       64, 64);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.frame.width, 64);
    EXPECT_TRUE(Near(run.frame.At(0, 0), {0, 0, 255})) << Show(run.frame.At(0, 0));
    const int32_t lo = 24;
    const int32_t hi = 39;
    EXPECT_TRUE(Near(run.frame.At(lo, lo), {255, 0, 0})) << Show(run.frame.At(lo, lo));
    EXPECT_TRUE(Near(run.frame.At(hi, lo), {0, 255, 0})) << Show(run.frame.At(hi, lo));
    EXPECT_TRUE(Near(run.frame.At(lo, hi), {255, 255, 0})) << Show(run.frame.At(lo, hi));
    EXPECT_TRUE(Near(run.frame.At(hi, hi), {255, 255, 255})) << Show(run.frame.At(hi, hi));
    // The loaded image's texture is not the 16 x 16 block the component
    // check sets directly, so its quadrant borders blend differently: an
    // expected image of its own.
    EXPECT_TRUE(softtest::MatchesExpected(run.frame, "SoftTexturedQuadLoaded.png"));
}

}  // namespace

// A headless player drawing through the OpenGL render context on the headless
// EGL binding (Mesa's software rasteriser): each presentation is built as a
// canonical tree, written by the system's writer, loaded, stepped, and its
// frame read back through the player and compared with the expected images of
// tests/render/gl (the cube with the component check's own image).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dom/components/SceneSideScriptClasses.h"
#include "foundation/threads/TimeSource.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/presentation/ScriptManager.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/ScriptFixtures.h"
#include "render/ImageCheck.h"
#include "render/RenderContextFactory.h"
#include "render/gl/WGLRenderContext.h"
#include "script/asset/TestComponentClasses.h"
#include "script/dom/DOMManager.h"

namespace {

using imagecheck::CRgbImage;
using imagecheck::Near;
using imagecheck::Show;
using primitivetest::BlueScenePresentation;
using primitivetest::CInspectablePlayer;
using primitivetest::Loaded;
using primitivetest::PrimitiveTree;

constexpr WindowHandle kWindow = 1;
constexpr const char* kPngFolder = "tests/render/gl";

// OpenGL reads back B, G, R, A bytes with the bottom row first.
CRgbImage BottomUpBgraToRgb(const std::vector<uint8_t>& bgra, int32_t width, int32_t height)
{
    CRgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = &bgra[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
    return image;
}

// What a headless run showed: the frame read back through the player and the
// presentation's place in the window.
struct CGLRun {
    bool loaded = false;
    CRgbImage frame;
    CPixelRect clip;
};

CGLRun RunGLPlayer(const std::vector<uint8_t>& file, int32_t width, int32_t height, int32_t frames = 3)
{
    // llvmpipe's worker threads outlive the test and LeakSanitizer's
    // exit-time thread stop crashes on them now and then; rasterising on the
    // drawing thread leaves none.
    ::setenv("LP_NUM_THREADS", "0", 0);
    RegisterOpenGLRenderContext(CreateEglHeadlessGLBinding);
    CGLRun run;
    CManualTimeSource time;
    CCallLog log;
    CRecordingHost host(log);
    CWGLRenderContext* context = nullptr;
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.renderContextFactory = [&context](CRendererInfo& info, const CString&) {
        info.kind = CRendererInfo::kOpenGL;
        std::unique_ptr<CRenderContext> made = GetRenderContextFactory().CreateOfKind(CRendererInfo::kOpenGL, u"");
        context = dynamic_cast<CWGLRenderContext*>(made.get());
        return made;
    };
    CInspectablePlayer player(services);
    if (!player.OnCreate(0, nullptr, nullptr) || player.GetController() == nullptr)
        return run;
    player.GetController()->SetFrameRate(0);
    CPixelRect view{0, 0, width, height};
    player.AttachWindow(kWindow, &view);
    auto stream = std::make_unique<playtest::COwnedInput>(file);
    const int32_t id = player.OpenStream(stream.get(), CString(u"file:///gl.zm"), 0);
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
        std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4, 0);
        player.ReadPixels(bgra.data(), 0, 0, w, h);
        run.frame = BottomUpBgraToRgb(bgra, w, h);
    }
    player.Destroy();
    return run;
}

::testing::AssertionResult MatchesExpected(const CRgbImage& actual, const std::string& name)
{
    return imagecheck::MatchesExpected(actual, kPngFolder, name, 8, 0.01);
}

TEST(GLPlayer, TheRootSceneIsDrawnByOpenGLInAHeadlessPlayer)
{
    const CGLRun run = RunGLPlayer(BlueScenePresentation(80, 60), 80, 60);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.frame.width, 80);
    ASSERT_EQ(run.frame.height, 60);
    const int32_t w = run.frame.width, h = run.frame.height;
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}})
        EXPECT_TRUE(Near(run.frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(run.frame.At(x, y));
}

TEST(GLPlayer, ARedEmissiveCubeOnABlueBackground)
{
    const CGLRun run = RunGLPlayer(
        loadtest::WriteFile(*PrimitiveTree(64, kPrimitiveBox, CRotation(30.0f, 40.0f, 0.0f), {255, 0, 0, 255})), 64,
        64);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.frame.width, 64);
    ASSERT_EQ(run.frame.height, 64);
    EXPECT_TRUE(Near(run.frame.At(32, 32), {255, 0, 0})) << Show(run.frame.At(32, 32));
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_TRUE(Near(run.frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(run.frame.At(x, y));
    EXPECT_TRUE(MatchesExpected(run.frame, "RedCube.png"));
}

// A plane facing the camera with a four-colour PNG as its one texture layer.
TEST(GLPlayer, ATexturedQuadFromAPng)
{
    const CRgbImage png = imagecheck::ReadPng(kPngFolder, "Quadrants.png");
    const CGLRun run = RunGLPlayer(
        loadtest::WriteFile(*PrimitiveTree(64, kPrimitivePlane, CRotation(), {255, 255, 255, 255}, &png)), 64, 64);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.frame.width, 64);
    ASSERT_EQ(run.frame.height, 64);
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_TRUE(Near(run.frame.At(x, y), {0, 0, 255})) << x << "," << y << " " << Show(run.frame.At(x, y));
    const int32_t lo = 24;
    const int32_t hi = 39;
    EXPECT_TRUE(Near(run.frame.At(lo, lo), {255, 0, 0})) << Show(run.frame.At(lo, lo));
    EXPECT_TRUE(Near(run.frame.At(hi, lo), {0, 255, 0})) << Show(run.frame.At(hi, lo));
    EXPECT_TRUE(Near(run.frame.At(lo, hi), {255, 255, 0})) << Show(run.frame.At(lo, hi));
    EXPECT_TRUE(Near(run.frame.At(hi, hi), {255, 255, 255})) << Show(run.frame.At(hi, hi));
    // The loaded image's texture is not the 16 x 16 block the component
    // check sets directly, so its quadrant borders blend differently: an
    // expected image of its own.
    EXPECT_TRUE(MatchesExpected(run.frame, "TexturedQuadLoaded.png"));
}

// A behaviour reaches the cube's material through the scene's layers and
// turns its diffuse colour (the emissive colour too) from red to green; the
// frame drawn after the script shows a green cube.
TEST(GLPlayer, AScriptRecoloursAMaterialInTheNextFrame)
{
    testclasses::CScopedComponentClasses standIns;  // "scene", "Model"
    InstallSceneSideScriptClasses();
    CScopedScriptManagerFactory scripts(
        []() -> std::unique_ptr<IScriptManager> { return std::make_unique<CDOMManager>(); });
    auto root = PrimitiveTree(64, kPrimitiveBox, CRotation(30.0f, 40.0f, 0.0f), {255, 0, 0, 255});
    CCFNode& list = primitivetest::ComponentList(*root);
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        CCFNode& component = *list.GetChild(i);
        CCFValueHolder id;
        CGUID guid;
        if (component.GetProperty(kCFPropId, id) && id.Get().GetGuid(guid) && guid == primitivetest::Id(33))
            component.SetProperty(tracetest::kFixtureNameProperty, CCFValueHolder(CCFWideString(u"Paint")));
    }
    tracetest::AddScriptedBehavior(*root, list, 0,
                                   u"function onUpdate() {\n"
                                   u"  var paint = scene.layers[0].models[0].Paint;\n"
                                   u"  paint.diffuse.r = 0;\n"
                                   u"  paint.diffuse.g = 255;\n"
                                   u"}\n");
    const CGLRun run = RunGLPlayer(loadtest::WriteFile(*root), 64, 64);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.frame.width, 64);
    EXPECT_TRUE(Near(run.frame.At(32, 32), {0, 255, 0})) << Show(run.frame.At(32, 32));
    EXPECT_TRUE(Near(run.frame.At(0, 0), {0, 0, 255})) << Show(run.frame.At(0, 0));
}

// Texts find "Arial" in a fonts folder of the suite's own.
class GLPlayerText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Fonts = new primitivetest::CArialFontsFolder; }
    static void TearDownTestSuite() { delete s_Fonts; }
    static inline primitivetest::CArialFontsFolder* s_Fonts = nullptr;
};

// A loaded text instance in a layer, its source's image in a text buffer.
TEST_F(GLPlayerText, ALoadedTextLineIsDrawnInItsColourAtItsPlace)
{
    const CGLRun run = RunGLPlayer(loadtest::WriteFile(*primitivetest::HelloTextTree()), 128, 64);
    ASSERT_TRUE(run.loaded);
    primitivetest::ExpectHelloText(run.frame);
}

}  // namespace

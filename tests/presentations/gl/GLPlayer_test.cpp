// A headless player drawing through the OpenGL render context on the headless
// EGL binding (Mesa's software rasteriser): each presentation is built as a
// canonical tree, written by the system's writer, loaded, stepped, and its
// frame read back through the player and compared with the expected images of
// tests/render/gl (the cube with the component check's own image).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/components/SceneSideScriptClasses.h"
#include "playback/presentation/ScriptManager.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/ScriptFixtures.h"
#include "presentations/SmallerThanView.h"
#include "presentations/gl/GLPlayerRun.h"
#include "render/ImageCheck.h"
#include "script/asset/TestComponentClasses.h"
#include "script/dom/DOMManager.h"

namespace {

using gltest::CGLRun;
using gltest::RunGLPlayer;
using imagecheck::CRgbImage;
using imagecheck::Near;
using imagecheck::Show;
using primitivetest::BlueScenePresentation;
using primitivetest::PrimitiveTree;

constexpr const char* kPngFolder = "tests/render/gl";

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

// A presentation smaller than its view: OpenGL draws it inside its own
// rectangle and leaves the border to the border colour.
class GLPlayerSmallerView : public ::testing::TestWithParam<smallertest::CViewCase> {};

TEST_P(GLPlayerSmallerView, TheQuadStaysInsideThePresentation)
{
    const smallertest::CViewCase& c = GetParam();
    const CGLRun run =
        RunGLPlayer(smallertest::WideQuadPresentation(c.scaleMode), smallertest::kViewWidth, smallertest::kViewHeight);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.clip, c.presentation);
    smallertest::CheckSmallerThanView(run.view, c);
}

INSTANTIATE_TEST_SUITE_P(Scales, GLPlayerSmallerView, ::testing::ValuesIn(smallertest::kViewCases),
                         smallertest::CaseName);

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

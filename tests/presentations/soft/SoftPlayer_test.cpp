// A headless player drawing through the software render context: each
// presentation is built as a canonical tree, written by the system's writer,
// loaded, stepped, and its frame read back through the player and compared
// with the expected images of tests/render/soft.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "foundation/threads/TimeSource.h"
#include "platform/raster/RasterCore.h"
#include "playback/LoadDoubles.h"
#include "playback/aspects/CacheAspect.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/SmallerThanView.h"
#include "render/soft/SWRenderContext.h"
#include "render/soft/SoftImage.h"

namespace {

using primitivetest::BlueScenePresentation;
using primitivetest::CInspectablePlayer;
using primitivetest::Loaded;
using primitivetest::PrimitiveTree;

constexpr WindowHandle kWindow = 1;

// What a headless run showed: the frame read back through the player, the
// presentation's place in the window and what reached the window.
struct CSoftRun {
    bool loaded = false;
    softtest::CRgbImage frame;
    // The whole window the frames were presented into.
    softtest::CRgbImage view;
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
    run.loaded = id != 0 && WaitUntil([&] { return Loaded(log); });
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
        run.view = softtest::ArgbToRgb(window.GetPixels(), window.GetWidth(), window.GetHeight());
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

// A presentation smaller than its view: the software context draws it inside
// its own rectangle and paints the border in the border colour.
class SoftPlayerSmallerView : public ::testing::TestWithParam<smallertest::CViewCase> {};

TEST_P(SoftPlayerSmallerView, TheQuadStaysInsideThePresentation)
{
    const smallertest::CViewCase& c = GetParam();
    const CSoftRun run = RunSoftPlayer(smallertest::WideQuadPresentation(c.scaleMode), smallertest::kViewWidth,
                                       smallertest::kViewHeight);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.clip, c.presentation);
    smallertest::CheckSmallerThanView(run.view, c);
}

INSTANTIATE_TEST_SUITE_P(Scales, SoftPlayerSmallerView, ::testing::ValuesIn(smallertest::kViewCases),
                         smallertest::CaseName);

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
    const softtest::CRgbImage png = softtest::ReadPng("SoftQuadrants.png");
    const CSoftRun run = RunSoftPlayer(
        loadtest::WriteFile(*PrimitiveTree(64, kPrimitivePlane, CRotation(), {255, 255, 255, 255}, &png)), 64, 64);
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

// Texts find "Arial" in a fonts folder of the suite's own.
class SoftPlayerText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Fonts = new primitivetest::CArialFontsFolder; }
    static void TearDownTestSuite() { delete s_Fonts; }
    static inline primitivetest::CArialFontsFolder* s_Fonts = nullptr;
};

// A loaded text instance in a layer, its source's image in a text buffer.
TEST_F(SoftPlayerText, ALoadedTextLineIsDrawnInItsColourAtItsPlace)
{
    const CSoftRun run = RunSoftPlayer(loadtest::WriteFile(*primitivetest::HelloTextTree()), 128, 64);
    ASSERT_TRUE(run.loaded);
    primitivetest::ExpectHelloText(run.frame);
}

}  // namespace

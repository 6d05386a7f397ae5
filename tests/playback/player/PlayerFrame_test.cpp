#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/threads/Cancellation.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/player/StandInControlThread.h"

namespace {

using Values = std::vector<int64_t>;

// As the cases below expect, free fills the view, exact keeps the authored size and centres it,
// and aspect takes the largest centred size that keeps the authored proportions.
constexpr int32_t kFree = 0;
constexpr int32_t kExact = 16;
constexpr int32_t kAspect = 32;

// Counts only notifications with the frame code and a value of 0; any other pair is passed over,
// so unrelated notifications do not disturb the count.
size_t FrameNotifications(const CCallLog& log)
{
    size_t frames = 0;
    for (const CCall& call : log.Named("Notify"))
        frames += call.values == Values({IPlayerHost::kNotifyFrame, 0}) ? 1 : 0;
    return frames;
}

// The authored rectangle gives the presentation its size; the expected one is in coordinates of an
// 800 by 600 view.
struct LayoutCase {
    const char* name;
    int32_t mode;
    CPixelRect authored;
    CPixelRect expected;
};

class PlayerLayout : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(PlayerLayout, CentresThePresentationInTheViewByScaleMode)
{
    const LayoutCase& c = GetParam();
    CStandInControlThread f({0, 0, 800, 600});
    CPresentation* presentation = f.Add();
    presentation->SetFrameRect(c.authored);
    presentation->SetScaleMode(c.mode);
    // Set on the presentation and not on the player, so the background below must take it from
    // there.
    presentation->SetBorderColor(0x00332211u);
    f.Activate(presentation);
    f.player.OnControllerFrame();

    // The result must agree in three places: the player, the presentation and the background item.
    EXPECT_EQ(f.player.GetPresentationRect(), c.expected);
    EXPECT_EQ(presentation->GetPresentationRect(), c.expected);
    const CWindowBackgroundItem& background = f.player.GetWindowBackground();
    EXPECT_EQ(background.GetRenderTag(), static_cast<int32_t>(0x5A565242));  // 'ZVRB'
    EXPECT_EQ(background.viewRect, (CPixelRect{0, 0, 800, 600}));
    EXPECT_EQ(background.presentationRect, c.expected);
    EXPECT_EQ(background.color, 0x00332211u);
    // Not ready: no update, no render, but the host hears of the frame.
    EXPECT_TRUE(f.log.Named("context 2 Render").empty());
    EXPECT_EQ(FrameNotifications(f.log), 1u);
}

// Aspect scales by the smaller ratio: 400x400 gets min(800/400, 600/400) = 1.5, so 600x600 with a
// left edge of (800-600)/2 = 100, while 1600x400 gets 0.5, so 800x200 with a top edge of 200.
// Exact only centres, so a larger presentation starts at negative edges: (800-1000)/2 = -100 and
// (600-1000)/2 = -200. An unsized one has no proportions to keep and takes the whole view.
INSTANTIATE_TEST_SUITE_P(Modes, PlayerLayout,
                         ::testing::Values(LayoutCase{"aspect", kAspect, {0, 0, 400, 400}, {100, 0, 700, 600}},
                                           LayoutCase{"aspectWide", kAspect, {0, 0, 1600, 400}, {0, 200, 800, 400}},
                                           LayoutCase{"free", kFree, {0, 0, 400, 400}, {0, 0, 800, 600}},
                                           LayoutCase{"exact", kExact, {0, 0, 400, 400}, {200, 100, 600, 500}},
                                           LayoutCase{
                                               "exactLarger", kExact, {0, 0, 1000, 1000}, {-100, -200, 900, 800}},
                                           LayoutCase{"aspectUnsized", kAspect, {0, 0, 0, 0}, {0, 0, 800, 600}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The player's settings are made before the presentation is activated and must win over its own.
// An exact 200x100 in 800x600 lands at (800-200)/2 = 300 and (600-100)/2 = 250; the presentation's
// own aspect mode and 400x400 size would have given (100, 0, 700, 600).
TEST(PlayerFrame, OverridesOfSizeScaleAndBorderApplyToAnOpenedPresentation)
{
    CStandInControlThread f({0, 0, 800, 600});
    CPresentation* presentation = f.Add();
    presentation->SetFrameRect({0, 0, 400, 400});
    presentation->SetScaleMode(kAspect);
    f.player.SetScaleMode(kExact);
    f.player.SetBorderColor(0x0000ff);
    const CPixelRect size{0, 0, 200, 100};
    f.player.SetPresentationSize(&size);
    f.Activate(presentation);
    f.player.OnControllerFrame();
    EXPECT_EQ(f.player.GetPresentationRect(), (CPixelRect{300, 250, 500, 350}));
    EXPECT_EQ(f.player.GetWindowBackground().color, 0x0000ffu);
}

// A context made for another renderer (the menu's choice, a fall-back) is laid
// out before it draws, as the one it replaced was.
TEST(PlayerFrame, ANewRendererIsLaidOutBeforeItsFirstFrame)
{
    CStandInControlThread f({0, 0, 800, 600});
    CPresentation* presentation = f.Add();
    presentation->SetFrameRect({0, 0, 400, 400});
    presentation->SetScaleMode(kExact);
    f.Activate(presentation);
    f.player.OnControllerFrame();
    const Values presentationRect{200, 100, 600, 500};
    EXPECT_EQ(f.log.Named("context 2 SetClipRect").back().values, presentationRect);

    f.player.SetRendererInfo({CRendererInfo::kSoftware, 0, 0, 0, {}});
    f.Message(kCommandSetRendererInfo);
    ASSERT_EQ(f.log.Named("context 4 made").size(), 1u);
    // The new context has no clip rectangle yet; it gets one from the next frame, although neither
    // the view nor the presentation has changed since the last layout.
    EXPECT_TRUE(f.log.Named("context 4 SetClipRect").empty());
    f.player.OnControllerFrame();
    ASSERT_EQ(f.log.Named("context 4 SetClipRect").size(), 1u);
    EXPECT_EQ(f.log.Named("context 4 SetClipRect").back().values, presentationRect);
}

// A renderer switch still waiting when the frame closes (the control thread
// was held by a script's box) makes no context: the player only goes from
// there, and a driver loaded now would only delay the close.
TEST(PlayerFrame, NoContextIsMadeOnceTheFrameCloses)
{
    // The player belongs to the frame that made it.
    const auto closing = std::make_shared<CCancellation>();
    const CCancellationScope frame(closing);
    CStandInControlThread f({0, 0, 800, 600});
    closing->Cancel();
    f.player.SetRendererInfo({CRendererInfo::kSoftware, 0, 0, 0, {}});
    // Each of these commands could replace the context, so each has to respect the cancellation.
    for (const int32_t command : {kCommandSetRendererInfo, kCommandRecreateRenderContext, kCommandRecreateAndLayout})
        f.Message(command);
    EXPECT_EQ(f.log.Named("factory").size(), 1u);
    // The old context must survive as well: the commands neither make a new one nor drop the one
    // in use.
    EXPECT_TRUE(f.log.Named("context 2 destroyed").empty());
}

// A request sent while a context is open, whether that context should stay, and the kind the host
// and the player should report afterwards.
struct RendererCase {
    const char* name;
    CRendererInfo request;
    bool kept;
    int32_t reportedKind;
};

class PlayerRendererSetting : public ::testing::TestWithParam<RendererCase> {};

// The open context was asked for the automatic kind and made as OpenGL (2).
TEST_P(PlayerRendererSetting, KeepsTheOpenContextOnlyWhenItServesTheSetting)
{
    const RendererCase& c = GetParam();
    CStandInControlThread f({0, 0, 800, 600});
    ASSERT_EQ(f.log.Named("factory").size(), 1u);
    f.player.SetRendererInfo(c.request);
    f.Message(kCommandSetRendererInfo);

    // A kept context means no second factory call and no destruction; a replaced one means exactly
    // one more call and the end of the old context.
    EXPECT_EQ(f.log.Named("factory").size(), c.kept ? 1u : 2u);
    EXPECT_EQ(f.log.Named("context 2 destroyed").empty(), c.kept);
    // The host is told once in either case, even when nothing was replaced.
    ASSERT_EQ(f.log.Named("SetRenderer").size(), 1u);
    EXPECT_EQ(f.log.Named("SetRenderer")[0].values.at(0), c.reportedKind);
    EXPECT_EQ(f.player.GetRendererInfo().kind, c.reportedKind);
}

// A match with either the kind asked for or the kind it became keeps the context, so both
// automatic and OpenGL do. A difference in any of the other settings tried here replaces it, even
// when the kind stays 2. An automatic request is reported as 2, the kind in use.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerRendererSetting,
    ::testing::Values(RendererCase{"AsAskedBefore", {CRendererInfo::kAutomatic, 0, 0, 0, {}}, true, 2},
                      RendererCase{"TheKindItWasMadeAs", {CRendererInfo::kOpenGL, 0, 0, 0, {}}, true, 2},
                      RendererCase{"AnotherKind", {CRendererInfo::kSoftware, 0, 0, 0, {}}, false, 4},
                      RendererCase{"OtherSamples", {CRendererInfo::kOpenGL, 4, 0, 0, {}}, false, 2},
                      RendererCase{"FitToWindow", {CRendererInfo::kOpenGL, 0, 1, 0, {}}, false, 2},
                      RendererCase{"AFallBack", {CRendererInfo::kOpenGL, 0, 0, 1, {}}, false, 2}),
    [](const auto& info) { return info.param.name; });

// Before the window is attached the context is not open: a setting makes it
// again (and opens it) as before.
TEST(PlayerFrame, AContextNotYetOpenIsMadeAgainForTheSameRenderer)
{
    // The log and the host come first, so they are destroyed last and can still take the records
    // of the player's teardown.
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host));
    player.CreateController();
    player.GetPresentationManager().Initialize(1, &player);
    CCommandWait made;
    // The address of a local goes in as the parameter, so the wait object must live until the
    // command has been handled.
    player.OnControllerMessage(kCommandCreateRenderContext, reinterpret_cast<intptr_t>(&made));
    player.SetRendererInfo({CRendererInfo::kOpenGL, 0, 0, 0, {}});
    player.OnControllerMessage(kCommandSetRendererInfo, 0);
    // The same request keeps a context that is already open; here it leads to a second factory
    // call, because this one was never opened.
    EXPECT_EQ(log.Named("factory").size(), 2u);
    player.ClearDeferredMessages();
    player.GetPresentationManager().Shutdown();
    player.DestroyController();
}

// The context kept for another presentation holds nothing made for the last:
// both may have been loaded from the same source, with the same buffer ids.
TEST(PlayerFrame, AnotherPresentationMadeCurrentDropsTheContextsResources)
{
    CStandInControlThread f({0, 0, 800, 600});
    CPresentation* first = f.Add();
    CPresentation* second = f.Add();
    // The first activation has no predecessor whose resources could remain, and activating the
    // same presentation again must not throw away what is still in use.
    f.Activate(first);
    EXPECT_TRUE(f.log.Named("context 2 DropPresentationResources").empty());
    f.Activate(first);
    EXPECT_TRUE(f.log.Named("context 2 DropPresentationResources").empty());
    f.Activate(second);
    EXPECT_EQ(f.log.Named("context 2 DropPresentationResources").size(), 1u);
    // Only the resources go: the context itself is the one made at the start.
    EXPECT_EQ(f.log.Named("factory").size(), 1u);
}

// An empty view leaves no area to place anything in, so the presentation keeps its default
// rectangle, but the host must still be notified of both frames.
TEST(PlayerFrame, AnEmptyViewIsNotLaidOutButTheFrameStillRuns)
{
    CStandInControlThread f({0, 0, 0, 0});
    CPresentation* presentation = f.Add();
    presentation->SetFrameRect({0, 0, 400, 400});
    f.Activate(presentation);
    f.player.OnControllerFrame();
    f.player.OnControllerFrame();
    EXPECT_EQ(presentation->GetPresentationRect(), CPixelRect());
    EXPECT_EQ(FrameNotifications(f.log), 2u);
}

TEST(PlayerFrame, TheMouseCountsInsideOnEveryEdgeAndAMirroredViewMeasuresFromTheFarEdges)
{
    CStandInControlThread f({0, 0, 800, 600});
    CPresentation* presentation = f.Add();
    presentation->SetFrameRect({0, 0, 400, 400});
    presentation->SetScaleMode(kAspect);
    f.Activate(presentation);
    f.player.OnControllerFrame();  // presentation at (100, 0, 700, 600)

    struct Case {
        CPointerPosition mouse;
        bool inView;
        bool inPresentation;
    };
    // The far edges count as inside: x = 700 and y = 600 still hit the presentation and x = 800
    // the view, while 701 and 801 are one past. On the near side 100 is in and 99 is out.
    const Case cases[] = {{{700, 300}, true, true}, {{701, 300}, true, false}, {{100, 600}, true, true},
                          {{99, 0}, true, false},   {{800, 600}, true, false}, {{801, 0}, false, false}};
    for (const Case& c : cases) {
        f.host.mouse = c.mouse;
        CPointerPosition point;
        EXPECT_EQ(f.player.GetMousePosition(point), c.inView) << c.mouse.x << "," << c.mouse.y;
        // The position is filled in even when the answer is false, as for (801, 0).
        EXPECT_EQ(point.x, c.mouse.x);
        EXPECT_EQ(f.player.IsPointInPresentation(point, false), c.inPresentation) << c.mouse.x;
    }
    // With true the point is measured from the presentation's own corner, so its 600x600 area
    // reaches to 600 inclusive.
    EXPECT_TRUE(f.player.IsPointInPresentation({600, 600}, true));
    EXPECT_FALSE(f.player.IsPointInPresentation({601, 0}, true));

    // The 1 mirrors the view horizontally, so x is measured as 800 - x: -1 becomes 801, just
    // outside, and 0 becomes 800, on the edge and inside.
    f.Message(kCommandSetViewOffset, new CViewOffset{1, 0});
    f.host.mouse = {-1, 0};  // 801 from the right edge
    CPointerPosition point;
    EXPECT_FALSE(f.player.GetMousePosition(point));
    f.host.mouse = {0, 0};
    EXPECT_TRUE(f.player.GetMousePosition(point));
}

// Both streams are written from the same kind of presentation, so what changes the colour is which
// one is current, not what they contain. The override is set while the built-in one is current and
// must be remembered until another is opened.
TEST(PlayerFrame, TheBorderOverrideIsIgnoredWhileTheBuiltInPresentationIsCurrent)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host));
    loadtest::CMemoryInput builtIn(loadtest::WriteFile(*playtest::SizedPresentation()));
    ASSERT_TRUE(player.OnCreate(0, nullptr, builtIn.Get()));
    const CPixelRect view{0, 0, 320, 200};
    ASSERT_TRUE(player.AttachWindow(7, &view));
    player.SetBorderColor(0x0000ff);

    ASSERT_TRUE(player.Paint(true));
    EXPECT_EQ(player.GetWindowBackground().color, 0u);  // the built-in presentation's own

    loadtest::CMemoryInput opened(loadtest::WriteFile(*playtest::SizedPresentation()));
    ASSERT_NE(player.OpenStream(opened.Get(), CString(u"file:///opened.zm"), 1), 0);
    ASSERT_TRUE(player.Paint(true));
    EXPECT_EQ(player.GetWindowBackground().color, 0x0000ffu);
    // Ends the player while the two inputs, which are declared after it and so destroyed before
    // it, still exist.
    player.Destroy();
}

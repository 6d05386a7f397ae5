/*
 * Drives the software render context through its life: Create joins the shared rasteriser,
 * SetClipRect announces the frame's size, and Render opens the buffers, draws and presents to the
 * window. Counters for presents and skipped frames, together with pixels read from an in-memory
 * window, show what each frame did. The tests also cover buffers that cannot be opened, windows
 * that vanish, and release notices arriving from other threads. The fixture checks that the
 * process-wide rasteriser is unused before and after each test.
 */
#include "render/soft/SWRenderContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/RecordingLog.h"
#include "media/buffers/SharedBuffer.h"
#include "platform/raster/RasterCore.h"
#include "playback/player/WindowBackground.h"
#include "render/RenderContextFactory.h"
#include "render/TextureManager.h"

namespace {

constexpr WindowHandle kWindow = 7;

uint32_t PixelAt(const CMemoryPresentTarget& target, int32_t x, int32_t y)
{
    // Pixels are stored row by row. The top byte is masked off so that comparisons look at the
    // colour alone.
    return target.GetPixels()[static_cast<size_t>(y) * target.GetWidth() + x] & 0xFFFFFFu;
}

// The window side: one window whose pixels can go away.
class CSwitchableTargets : public ISoftPresentTargets {
public:
    IRasterWindow* FindPresentTarget(WindowHandle window) override
    {
        // A null answer stands for a window that is gone, while the memory behind it stays and can
        // be shown again.
        return window == kWindow && present ? &memory : nullptr;
    }
    bool present = true;
    CMemoryPresentTarget memory;
};

class SWRenderContextTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CRasterizerBinding::GetUseCount(), 0); }
    void TearDown() override
    {
        // TearDown runs after the test's local contexts are destroyed, so a use still counted here
        // is a leak.
        EXPECT_EQ(CRasterizerBinding::GetUseCount(), 0);
        EXPECT_FALSE(CRasterizerBinding::IsLoaded());
    }
};

TEST_F(SWRenderContextTest, TwoContextsShareTheRasteriserAndTheLastOneFreesIt)
{
    auto first = std::make_unique<CSWRenderContext>(&CreateRasterCore);
    auto second = std::make_unique<CSWRenderContext>(&CreateRasterCore);
    // Constructing a context takes no use of the rasteriser; Create does.
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 0);
    first->Create(kWindow, {0, 0, 32, 32});
    second->Create(kWindow, {0, 0, 32, 32});
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 2);
    first.reset();
    EXPECT_TRUE(CRasterizerBinding::IsLoaded());
    // The survivor must still draw and present after the context that started the rasteriser is
    // gone.
    second->Render();
    EXPECT_EQ(second->GetPresentCount(), 1);
    second.reset();
}

// The player's layout after Create sets the real rectangle: the next frame
// opens buffers of its size, and the border around it takes the clear colour.
TEST_F(SWRenderContextTest, AChangedClipRectangleReopensTheBuffersAndTheBorderIsPainted)
{
    CSWRenderContext context(&CreateRasterCore);
    context.Create(kWindow, {0, 0, 80, 64});
    // Create does not open buffers of the window's size: the width is 1 until a frame is rendered
    // with the real rectangle.
    EXPECT_EQ(context.GetBufferWidth(), 1);
    context.SetClearColor(0.0f, 1.0f, 0.0f);
    context.SetClipRect({8, 4, 72, 60});
    context.Render();
    // The buffer takes the rectangle's size, 72 - 8 = 64 by 60 - 4 = 56, not the window's 80 by
    // 64.
    EXPECT_EQ(context.GetBufferWidth(), 64);
    EXPECT_EQ(context.GetBufferHeight(), 56);
    const CMemoryPresentTarget& window = context.GetMemoryTarget();
    ASSERT_EQ(window.GetWidth(), 80);
    EXPECT_EQ(PixelAt(window, 0, 0), 0x00FF00u);
    EXPECT_EQ(PixelAt(window, 79, 63), 0x00FF00u);
    // Columns 7 and 72 are the border's nearest on each side: the rectangle starts at 8 and its
    // right edge is exclusive, so 71 is the last column inside.
    EXPECT_EQ(PixelAt(window, 7, 30), 0x00FF00u);
    EXPECT_EQ(PixelAt(window, 72, 30), 0x00FF00u);
    // Inside: the frame, black without a scene.
    EXPECT_EQ(PixelAt(window, 8, 4), 0x000000u);
    EXPECT_EQ(PixelAt(window, 71, 59), 0x000000u);

    // The player's background item wins over the clear colour.
    CWindowBackgroundItem background;
    background.viewRect = {0, 0, 80, 64};
    background.presentationRect = {8, 4, 72, 60};
    // The item keeps red in its lowest byte while the window keeps it in the third, so 0x0000FF
    // here appears as 0xFF0000 below.
    background.color = 0x0000FF;  // red
    // The item is handed over by pointer and before Render, which paints the border from it.
    context.Submit({&background});
    context.Render();
    EXPECT_EQ(PixelAt(window, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 40, 30), 0x000000u);
}

// A buffer that cannot be opened skips the frames, says so once, and the
// next good rectangle draws again.
TEST_F(SWRenderContextTest, AFailedBufferOpenSkipsFramesAndIsReportedOnce)
{
    CScopedRecordingLog log;
    CSWRenderContext context(&CreateRasterCore);
    context.Create(kWindow, {0, 0, 32, 32});
    // The width is far too large to open, but the failure appears in Render, not in this call.
    context.SetClipRect({0, 0, 100000, 32});
    for (int i = 0; i < 3; ++i)
        context.Render();
    EXPECT_FALSE(context.HasBuffer());
    EXPECT_EQ(context.GetSkippedFrameCount(), 3);
    EXPECT_EQ(context.GetPresentCount(), 0);
    // With no buffer to read from, ReadPixels must leave the destination as it was.
    std::vector<uint32_t> pixels(4, 0xABCDEFu);
    context.ReadPixels(pixels.data(), 0, 0, 2, 2);
    EXPECT_EQ(pixels[0], 0xABCDEFu);
    int reports = 0;
    // Counts matching entries instead of looking for one, because a message on each of the three
    // skipped frames would flood the log.
    for (const CLoggedEntry& entry : log.GetEntries())
        reports += entry.text.find(u"could not be opened") != std::u16string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);

    context.SetClipRect({0, 0, 32, 32});
    context.Render();
    EXPECT_TRUE(context.HasBuffer());
    EXPECT_EQ(context.GetPresentCount(), 1);
}

TEST_F(SWRenderContextTest, AWindowThatWentAwayGetsNoPresent)
{
    CSwitchableTargets targets;
    // The window's memory belongs to the test here, so the test gives it its size.
    targets.memory.Resize(32, 32);
    CSWRenderContext context(&CreateRasterCore, &targets);
    context.Create(kWindow, {0, 0, 32, 32});
    context.SetClipRect({0, 0, 32, 32});
    context.Render();
    EXPECT_EQ(context.GetPresentCount(), 1);
    targets.present = false;
    // The window is looked up again for each frame: this one is not counted as presented, and the
    // next is once the window is back.
    context.Render();
    EXPECT_EQ(context.GetPresentCount(), 1);
    targets.present = true;
    context.Render();
    EXPECT_EQ(context.GetPresentCount(), 2);

    // Without a window nothing is shown either.
    CSWRenderContext headless(&CreateRasterCore);
    // Window handle 0 means there is no window, so the frame has nowhere to go.
    headless.Create(0, {0, 0, 16, 16});
    headless.SetClipRect({0, 0, 16, 16});
    headless.Render();
    EXPECT_EQ(headless.GetPresentCount(), 0);
}

TEST_F(SWRenderContextTest, TheFactoryMakesItForTheSoftwareKind)
{
    RegisterSoftwareRenderContext(&CreateRasterCore);
    CRendererInfo info;
    info.kind = CRendererInfo::kSoftware;
    std::unique_ptr<CRenderContext> context = ChooseAndCreateRenderContext(info, CString(u""));
    EXPECT_NE(dynamic_cast<CSWRenderContext*>(context.get()), nullptr);
    context.reset();
    // The factory outlives this test, so the maker registered above is replaced with an empty one.
    GetRenderContextFactory().SetMaker(CRendererInfo::kSoftware, {});
}

// Image buffers die on load threads while the control thread draws: their
// releases queue and are acted on at the next frame.
TEST_F(SWRenderContextTest, ReleasesFromOtherThreadsWhileTheControlThreadRenders)
{
    CSWRenderContext context(&CreateRasterCore);
    context.Create(kWindow, {0, 0, 16, 16});
    context.SetClipRect({0, 0, 16, 16});
    // Read by three threads while this one writes it, hence atomic.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                context.OnBufferReleased(kBufferKindImage, CGUID());
                context.OnBufferReleased(kBufferKindModel, CGUID());
                std::this_thread::yield();
            }
        });
    for (int frame = 0; frame < 50; ++frame)
        context.Render();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    // Releases may have been queued after the 50th frame took its share. With the threads joined
    // no more can arrive, so this frame empties the queue and brings the presents to 51.
    context.Render();
    EXPECT_EQ(context.GetPendingReleaseCount(), 0);
    EXPECT_EQ(context.GetPresentCount(), 51);
}

}  // namespace

// A headless player drawing through the software render context: the
// presentation is written by the system's writer, loaded, stepped, and the
// frame read back through the player.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "components/node/Scene.h"
#include "foundation/threads/TimeSource.h"
#include "platform/raster/RasterCore.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/TraceFixtures.h"
#include "render/soft/SWRenderContext.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/PropertyIdMap.h"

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

bool Loaded(const CCallLog& log)
{
    for (const CCall& call : log.Named("OnLoadStatus"))
        if (!call.values.empty() && (call.values[0] == 3 || call.values[0] == 4))
            return true;
    return false;
}

TEST(SoftPlayer, TheRootSceneIsDrawnAndPresentedBySoftwareInAHeadlessPlayer)
{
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

    CPlayer player(services);
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    ASSERT_NE(player.GetController(), nullptr);
    player.GetController()->SetFrameRate(0);
    CPixelRect view{0, 0, 80, 60};
    player.AttachWindow(kWindow, &view);
    auto stream = std::make_unique<playtest::COwnedInput>(BlueScenePresentation(80, 60));
    const int32_t id = player.OpenStream(stream.get(), CString(u"file:///soft.zm"), 0);
    ASSERT_NE(id, 0);
    static_cast<void>(stream.release());  // the load owns it now
    for (int i = 0; i < 500 && !Loaded(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Loaded(log));
    for (int frame = 0; frame < 3; ++frame)
        player.Step();

    ASSERT_NE(context, nullptr);
    const CPixelRect clip = context->GetClipRect();
    const int32_t width = clip.right - clip.left;
    const int32_t height = clip.bottom - clip.top;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
    player.ReadPixels(frame.data(), 0, 0, width, height);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}})
        EXPECT_EQ(frame[static_cast<size_t>(y) * width + x] & 0xFFFFFFu, 0x0000FFu) << x << "," << y;
    EXPECT_GT(context->GetPresentCount(), 0);
    // The window shows the frame where the presentation lies.
    const CMemoryPresentTarget& window = context->GetMemoryTarget();
    ASSERT_GE(window.GetWidth(), clip.right);
    EXPECT_EQ(
        window.GetPixels()[static_cast<size_t>(clip.top + height / 2) * window.GetWidth() + clip.left + width / 2] &
            0xFFFFFFu,
        0x0000FFu);
    player.Destroy();
}

}  // namespace

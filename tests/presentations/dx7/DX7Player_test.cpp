// A headless player drawing through the Direct3D 7 context over our
// DirectDraw layer: the root scene is loaded and shown, then the display is
// lost for good, and the player answers the context's device failure by
// switching to the software rasteriser.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "foundation/threads/TimeSource.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/PrimitivePresentations.h"
#include "render/dx7/DX7Fixture.h"

namespace {

using primitivetest::BlueScenePresentation;
using primitivetest::CInspectablePlayer;
using primitivetest::Loaded;

TEST(DX7Player, ADisplayLostForGoodSwitchesThePlayerToTheSoftwareRasteriser)
{
    std::shared_ptr<CGLDX7System> system = dx7test::InstallHeadlessLayer();
    CManualTimeSource time;
    CCallLog log;
    CRecordingHost host(log);
    CDX7RenderContext* dx7 = nullptr;
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.renderContextFactory = [&](CRendererInfo& info, const CString&) -> std::unique_ptr<CRenderContext> {
        log.Add("factory", {info.kind});
        if (info.kind == CRendererInfo::kSoftware)
            return std::make_unique<CRecordingRenderContext>(log, info.kind, false);
        info.kind = CRendererInfo::kDirect3D7;
        auto made = std::make_unique<CDX7RenderContext>(0);
        dx7 = made.get();
        return made;
    };
    CInspectablePlayer player(services);
    player.SetRendererInfo({CRendererInfo::kDirect3D7, 0, 0, 0, {}});
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    ASSERT_NE(player.GetController(), nullptr);
    player.GetController()->SetFrameRate(0);
    CPixelRect view{0, 0, dx7test::kSize, dx7test::kSize};
    player.AttachWindow(dx7test::kWindow, &view);
    auto stream = std::make_unique<playtest::COwnedInput>(BlueScenePresentation(dx7test::kSize, dx7test::kSize));
    const int32_t id = player.OpenStream(stream.get(), CString(u"file:///dx7.zm"), 0);
    if (id != 0)
        static_cast<void>(stream.release());
    for (int i = 0; id != 0 && i < 500 && !Loaded(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Loaded(log));
    // A step is handed to the control thread: each is waited for.
    const auto step = [&player] {
        player.Step();
        player.RunOnControlThread([] {});
    };
    for (int frame = 0; frame < 5; ++frame)
        step();
    bool ready = false;
    player.RunOnControlThread([&] { ready = dx7 != nullptr && dx7->IsReady(); });
    ASSERT_TRUE(ready);
    EXPECT_EQ(player.GetRendererInfo().kind, CRendererInfo::kDirect3D7);

    system->SimulateLoss(-1);
    // Lost frames are skipped quietly until the limit.
    for (int frame = 1; frame < CDX7RenderContext::kLostFrameLimit; ++frame)
        step();
    EXPECT_EQ(player.GetRendererInfo().kind, CRendererInfo::kDirect3D7);
    for (int frame = 0; frame < 3; ++frame)
        step();
    EXPECT_EQ(player.GetRendererInfo().kind, CRendererInfo::kSoftware);
    EXPECT_EQ(log.Named("factory").back().values, std::vector<int64_t>({CRendererInfo::kSoftware}));
    EXPECT_FALSE(log.Named("context 4 Create").empty());
    player.Destroy();
    SetDX7System(nullptr);
}

}  // namespace

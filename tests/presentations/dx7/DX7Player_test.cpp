// A headless player drawing through the Direct3D 7 context over our
// DirectDraw layer: a written presentation is loaded and shown, its screen
// compared with the OpenGL checks' image; and a display lost for good, which
// the player answers by switching to the software rasteriser.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "WaitUntil.h"
#include "foundation/threads/TimeSource.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/BumpPresentation.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/SmallerThanView.h"
#include "render/dx7/DX7Fixture.h"
#include "render/dx7/DX7TextureType.h"

namespace {

using primitivetest::BlueScenePresentation;
using primitivetest::CInspectablePlayer;
using primitivetest::PrimitiveTree;

// A headless player whose factory makes the Direct3D 7 context (and a
// recording context for the software kind), with a presentation loaded and
// shown.
class DX7PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { m_System = dx7test::InstallHeadlessLayer(); }
    void TearDown() override
    {
        if (m_Player)
            m_Player->Destroy();
        m_Player.reset();
        SetDX7System(nullptr);
        DX7TextureType::ResetForTest();
    }

    void Open(const std::vector<uint8_t>& file, int32_t width = dx7test::kSize, int32_t height = dx7test::kSize)
    {
        m_Width = width;
        m_Height = height;
        m_System->SetScreenSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        CPlayerServiceBundle services;
        services.timeSource = &m_Time;
        services.host = &m_Host;
        services.renderContextFactory = [this](CRendererInfo& info, const CString&) -> std::unique_ptr<CRenderContext> {
            m_Log.Add("factory", {info.kind});
            if (info.kind == CRendererInfo::kSoftware)
                return std::make_unique<CRecordingRenderContext>(m_Log, info.kind, false);
            info.kind = CRendererInfo::kDirect3D7;
            auto made = std::make_unique<CDX7RenderContext>(0);
            m_Context = made.get();
            return made;
        };
        m_Player = std::make_unique<CInspectablePlayer>(services);
        m_Player->SetRendererInfo({CRendererInfo::kDirect3D7, 0, 0, 0, {}});
        ASSERT_TRUE(m_Player->OnCreate(0, nullptr, nullptr));
        ASSERT_NE(m_Player->GetController(), nullptr);
        m_Player->GetController()->SetFrameRate(0);
        CPixelRect view{0, 0, width, height};
        m_Player->AttachWindow(dx7test::kWindow, &view);
        // The log may hold an earlier player's statuses: only later ones count.
        const size_t earlier = m_Log.Named("OnLoadStatus").size();
        const auto loaded = [&] {
            const std::vector<CCall> statuses = m_Log.Named("OnLoadStatus");
            for (size_t i = earlier; i < statuses.size(); ++i)
                if (!statuses[i].values.empty() && (statuses[i].values[0] == 3 || statuses[i].values[0] == 4))
                    return true;
            return false;
        };
        auto stream = std::make_unique<playtest::COwnedInput>(file);
        const int32_t id = m_Player->OpenStream(stream.get(), CString(u"file:///dx7.zm"), 0);
        if (id != 0)
            static_cast<void>(stream.release());
        ASSERT_TRUE(id != 0 && WaitUntil(loaded));
        for (int frame = 0; frame < 5; ++frame)
            Step();
    }
    // A step is handed to the control thread: each is waited for.
    void Step()
    {
        m_Player->Step();
        m_Player->RunOnControlThread([] {});
    }
    // The screen (the window, at its origin), read on the control thread
    // where the context lives.
    imagecheck::CRgbImage Screen()
    {
        imagecheck::CRgbImage image;
        m_Player->RunOnControlThread([&] {
            if (m_Context != nullptr && m_Context->GetPrimary() != nullptr)
                image = dx7test::ReadPrimary(*m_Context->GetPrimary(), m_Width, m_Height);
        });
        return image;
    }
    // The layout the context was given.
    CPixelRect Clip()
    {
        CPixelRect clip;
        m_Player->RunOnControlThread([&] {
            if (m_Context != nullptr)
                clip = m_Context->GetClipRect();
        });
        return clip;
    }

    std::shared_ptr<CGLDX7System> m_System;
    CManualTimeSource m_Time;
    CCallLog m_Log;
    CRecordingHost m_Host{m_Log};
    std::unique_ptr<CInspectablePlayer> m_Player;
    // Made and used on the control thread; gone once the player switched.
    CDX7RenderContext* m_Context = nullptr;
    int32_t m_Width = dx7test::kSize;
    int32_t m_Height = dx7test::kSize;
};

TEST_F(DX7PlayerTest, ARedEmissiveCubeOnABlueBackground)
{
    Open(loadtest::WriteFile(*PrimitiveTree(64, kPrimitiveBox, CRotation(30.0f, 40.0f, 0.0f), {255, 0, 0, 255})));
    const imagecheck::CRgbImage frame = Screen();
    ASSERT_EQ(frame.width, dx7test::kSize);
    EXPECT_TRUE(imagecheck::Near(frame.At(32, 32), {255, 0, 0})) << imagecheck::Show(frame.At(32, 32));
    EXPECT_TRUE(imagecheck::MatchesExpected(frame, "tests/render/gl", "RedCube.png", 8, 0.01));
}

// A presentation smaller than its view: the Direct3D 7 context draws it
// inside its own rectangle and fills the border in the border colour.
class DX7PlayerSmallerView : public DX7PlayerTest, public ::testing::WithParamInterface<smallertest::CViewCase> {};

TEST_P(DX7PlayerSmallerView, TheQuadStaysInsideThePresentation)
{
    const smallertest::CViewCase& c = GetParam();
    Open(smallertest::WideQuadPresentation(c.scaleMode), smallertest::kViewWidth, smallertest::kViewHeight);
    EXPECT_EQ(Clip(), c.presentation);
    smallertest::CheckSmallerThanView(Screen(), c);
}

INSTANTIATE_TEST_SUITE_P(Scales, DX7PlayerSmallerView, ::testing::ValuesIn(smallertest::kViewCases),
                         smallertest::CaseName);

TEST_F(DX7PlayerTest, ADisplayLostForGoodSwitchesThePlayerToTheSoftwareRasteriser)
{
    Open(BlueScenePresentation(dx7test::kSize, dx7test::kSize));
    bool ready = false;
    m_Player->RunOnControlThread([&] { ready = m_Context != nullptr && m_Context->IsReady(); });
    ASSERT_TRUE(ready);
    EXPECT_EQ(m_Player->GetRendererInfo().kind, CRendererInfo::kDirect3D7);
    EXPECT_TRUE(imagecheck::Near(Screen().At(32, 32), {0, 0, 255}));

    m_System->SimulateLoss(-1);
    // Lost frames are skipped quietly until the limit.
    for (int frame = 1; frame < CDX7RenderContext::kLostFrameLimit; ++frame)
        Step();
    EXPECT_EQ(m_Player->GetRendererInfo().kind, CRendererInfo::kDirect3D7);
    for (int frame = 0; frame < 3; ++frame)
        Step();
    EXPECT_EQ(m_Player->GetRendererInfo().kind, CRendererInfo::kSoftware);
    EXPECT_EQ(m_Log.Named("factory").back().values, std::vector<int64_t>({CRendererInfo::kSoftware}));
    EXPECT_FALSE(m_Log.Named("context 4 Create").empty());
}

// A written presentation with a bump layer, on the hardware device: the
// checker behind the du/dv map is drawn rippled where the same presentation
// without the map shows it flat, and the scene around the quad is the same.
// Set ZM_PRESENTATION_FILES to a folder to keep both files there.
TEST_F(DX7PlayerTest, ABumpLayerFromAFileRipplesTheCheckerBehindIt)
{
    constexpr int32_t kSide = 128;
    const std::vector<uint8_t> files[] = {bumptest::BumpQuadPresentation(false, kSide),
                                          bumptest::BumpQuadPresentation(true, kSide)};
    if (const char* folder = std::getenv("ZM_PRESENTATION_FILES"))
        for (int i = 0; i < 2; ++i)
            std::ofstream(std::string(folder) + (i == 0 ? "/checker.zm" : "/bumped.zm"), std::ios::binary)
                .write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
    m_System->TakeGLForHardware(true);
    imagecheck::CRgbImage screens[2];
    for (int i = 0; i < 2; ++i) {
        if (m_Player)
            m_Player->Destroy();
        m_Player.reset();
        m_Context = nullptr;
        Open(files[i], kSide, kSide);
        screens[i] = Screen();
        ASSERT_EQ(screens[i].width, kSide);
        m_Player->RunOnControlThread([&] {
            EXPECT_NE(m_Context->GetDeviceRecord().hardware, 0u);
            uint32_t first = 0;
            m_Context->GetDevice()->GetTextureStageState(0, kTSSColorOp, first);
            EXPECT_EQ(first, i == 0 ? uint32_t{kTopModulate} : uint32_t{kTopBumpEnvMapLuminance});
        });
    }
    int32_t quad = 0, rippled = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const bool scene = imagecheck::Near(screens[0].At(x, y), {0, 0, 255});
            const bool same = imagecheck::Near(screens[1].At(x, y), screens[0].At(x, y), 24);
            if (scene) {
                EXPECT_TRUE(same) << x << "," << y << " " << imagecheck::Show(screens[1].At(x, y));
            }
            quad += scene ? 0 : 1;
            rippled += scene || same ? 0 : 1;
        }
    EXPECT_GT(quad, kSide * kSide / 2);
    EXPECT_GT(rippled, quad / 10) << "of " << quad;
}

}  // namespace

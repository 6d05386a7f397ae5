// A headless player drawing through the Direct3D 7 context over our
// DirectDraw layer: a written presentation is loaded and shown, its screen
// compared with the OpenGL checks' image; and a display lost for good, which
// the player answers by switching to the software rasteriser.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "WaitUntil.h"
#include "foundation/threads/TimeSource.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/SmallerThanView.h"
#include "render/dx7/DX7Fixture.h"
#include "render/dx7/DX7TextureType.h"

namespace {

using primitivetest::BlueScenePresentation;
using primitivetest::CInspectablePlayer;
using primitivetest::Loaded;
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
        auto stream = std::make_unique<playtest::COwnedInput>(file);
        const int32_t id = m_Player->OpenStream(stream.get(), CString(u"file:///dx7.zm"), 0);
        if (id != 0)
            static_cast<void>(stream.release());
        ASSERT_TRUE(id != 0 && WaitUntil([&] { return Loaded(m_Log); }));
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

}  // namespace

/*
 * These tests drive the render context through creation, presenting, loss of surfaces and lights,
 * and judge it by reported error codes and by pixels read back from the primary surface. The
 * creation tests build a context by hand on a headless layer, while the scene tests take one from
 * the fixture and draw whole frames with it. A scene test usually draws one good frame, changes
 * the background colour, disturbs the system and then checks which colour the primary shows. The
 * installed system is state shared by the whole process, so a test that installs its own by hand
 * clears it at the end.
 */
#include "render/dx7/DX7RenderContext.h"

#include <gtest/gtest.h>

#include "components/model/PrimitiveModels.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "foundation/errors/ZVException.h"
#include "playback/player/WindowBackground.h"
#include "render/RenderErrors.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7Fixture.h"
#include "render/dx7/DX7TextureManager.h"
#include "render/dx7/DX7VertexManager.h"

namespace {

using dx7test::DX7SceneTest;
using dx7test::kSize;
using dx7test::kWindow;
using dx7test::ReadPrimary;
using imagecheck::Near;
using imagecheck::Show;

// Returns 0 when the step finishes, so one comparison covers both a missing error and a wrong one.
// Exceptions of other types are not caught here and fail the test.
uint32_t FailureCode(const std::function<void()>& step)
{
    try {
        step();
    } catch (const CZVExceptionClass& e) {
        return e.GetCode();
    }
    return 0;
}

// The cast is to a reference, so a manager of another type throws std::bad_cast and fails the test
// instead of yielding a null pointer to follow.
const DX7DeviceSet* SetOf(CTextureManager* textures)
{
    return dynamic_cast<CDX7TextureManager&>(*textures).GetDeviceSet();
}

const DX7DeviceSet* SetOf(CVertexManager* vertices)
{
    return dynamic_cast<CDX7VertexManager&>(*vertices).GetDeviceSet();
}

// ---------------------------------------------------------------------------
// Creation

TEST(DX7RenderContext, WithoutAWindowItStaysNotReadyAndDrawsNothing)
{
    // A layer is installed, so the window handle of 0 is what keeps the context from becoming
    // ready. This case is no error: Create returns without throwing.
    auto system = dx7test::InstallHeadlessLayer();
    CDX7RenderContext context(0);
    context.Create(0, {0, 0, kSize, kSize});
    EXPECT_FALSE(context.IsReady());
    EXPECT_EQ(context.GetDevice(), nullptr);
    context.Render();
    EXPECT_EQ(context.GetPrimary(), nullptr);
    // Without this the next test would start with this headless layer still installed.
    SetDX7System(nullptr);
}

TEST(DX7RenderContext, WithoutAnyDeviceCreationFailsAsADeviceFailure)
{
    SetDX7System(nullptr);
    CDX7RenderContext context(0);
    // The window handle is given this time, and with no system to make a device from, Create
    // throws instead of quietly staying not ready as it does for window 0.
    EXPECT_EQ(FailureCode([&] { context.Create(kWindow, {0, 0, kSize, kSize}); }), kErrorRenderDevice);
    EXPECT_FALSE(context.IsReady());
    context.Render();  // still nothing to draw with
}

TEST(DX7RenderContext, AWindowGoneBeforeItsClipperIsBoundFailsAsADeviceFailure)
{
    auto system = dx7test::InstallHeadlessLayer();
    // The handle stays nonzero but names a window that is gone, so Create cannot treat it as the
    // case without a window and has to fail.
    system->CloseWindow(kWindow);
    CDX7RenderContext context(0);
    EXPECT_EQ(FailureCode([&] { context.Create(kWindow, {0, 0, kSize, kSize}); }), kErrorRenderDevice);
    EXPECT_FALSE(context.IsReady());
    SetDX7System(nullptr);
}

TEST(DX7RenderContext, TheFilterAsksForTheStageOperationsAndBlendFactorsOfTheRenderers)
{
    DX7DeviceDesc capable;
    capable.textureOpCaps = 0x5C;
    capable.triCaps.srcBlendCaps = 0x332;
    capable.triCaps.destBlendCaps = 0x36;
    EXPECT_EQ(CDX7RenderContext::DeviceFilter({}, capable), kDX7Ok);
    // Each row takes one bit out of one mask and leaves the other two whole: 0x5C loses 0x04,
    // 0x332 loses 0x02, 0x36 loses 0x02. A filter that ignored one of the three masks would accept
    // a row.
    for (const auto& [ops, source, dest] :
         {std::tuple{0x58u, 0x332u, 0x36u}, std::tuple{0x5Cu, 0x330u, 0x36u}, std::tuple{0x5Cu, 0x332u, 0x34u}}) {
        DX7DeviceDesc lacking;
        lacking.textureOpCaps = ops;
        lacking.triCaps.srcBlendCaps = source;
        lacking.triCaps.destBlendCaps = dest;
        EXPECT_EQ(CDX7RenderContext::DeviceFilter({}, lacking), kDX7Fail) << ops << " " << source << " " << dest;
    }
}

// The check that once could shrink the rectangle forever: with no video
// memory at all, a side under ten pixels stops shrinking and the loop ends.
TEST(DX7RenderContext, TheVideoMemoryCheckEndsWhereTheRectangleStopsShrinking)
{
    EXPECT_EQ(CDX7RenderContext::CountMemorySteps(640, 480, 32, 64u << 20), 0);
    // The exact count is pinned, so a change to how far one step shrinks the rectangle shows up
    // here. The 9 x 9 and 0 x 0 cases below take no step although no memory is free.
    EXPECT_EQ(CDX7RenderContext::CountMemorySteps(640, 480, 32, 0), 22);
    EXPECT_EQ(CDX7RenderContext::CountMemorySteps(9, 9, 32, 0), 0);
    EXPECT_EQ(CDX7RenderContext::CountMemorySteps(0, 0, 32, 0), 0);
    // 1000 x 1000 x 4 x 2 bytes need 24 MB; 12 MB free takes shrinking.
    EXPECT_GT(CDX7RenderContext::CountMemorySteps(1000, 1000, 32, 12u << 20), 0);
}

// ---------------------------------------------------------------------------
// Device set and frames

TEST_F(DX7SceneTest, TheDeviceSetReachesBothManagersWithTheContextsObjects)
{
    // An assertion that stops the test, since the lines below dereference the device.
    ASSERT_TRUE(m_Context->IsReady());
    const DX7DeviceSet& set = m_Context->GetDeviceSet();
    EXPECT_EQ(set.device.get(), m_Context->GetDevice());
    EXPECT_NE(set.directDraw, nullptr);
    EXPECT_NE(set.direct3D, nullptr);
    EXPECT_EQ(set.textureManager, m_Context->GetTextureManager());
    EXPECT_EQ(set.vertexManager, m_Context->GetVertexManager());
    // The addresses are compared, not the contents: both managers must look at the context's own
    // set, so that a device replaced in it is seen through both.
    EXPECT_EQ(SetOf(m_Context->GetTextureManager()), &set);
    EXPECT_EQ(SetOf(m_Context->GetVertexManager()), &set);
    // The software device over llvmpipe: the record is the emulation device.
    EXPECT_EQ(m_Context->GetDeviceRecord().deviceGUID, kRgbDeviceGuid);
    EXPECT_NE(m_Context->GetZBuffer(), nullptr);
    uint32_t zFunc = 0;
    m_Context->GetDevice()->GetRenderState(kRSZFunc, zFunc);
    EXPECT_EQ(zFunc, kCmpLess);
}

TEST_F(DX7SceneTest, AFramePresentsTheSceneIntoTheWindowAndAChangeRebuildsTheDevice)
{
    const imagecheck::CRgbImage frame = RenderFrames(1);
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 63}, {32, 32}})
        EXPECT_TRUE(Near(frame.At(x, y), {0, 0, 255})) << Show(frame.At(x, y));

    IDX7Device* before = m_Context->GetDevice();
    m_Context->SetClipRect({0, 0, 32, 32});
    m_Scene->SetBackgroundColor(dx7test::Color(1.0f, 0.0f, 0.0f));
    const imagecheck::CRgbImage smaller = RenderFrames(1);
    EXPECT_NE(m_Context->GetDevice(), before);
    EXPECT_EQ(m_Context->GetDeviceSet().device.get(), m_Context->GetDevice());
    // The back buffer takes the size of the clip rectangle, here 32 - 0 = 32 pixels wide.
    DX7SurfaceDesc back;
    m_Context->GetBackBuffer()->GetSurfaceDesc(back);
    EXPECT_EQ(back.width, 32u);
    EXPECT_TRUE(Near(smaller.At(10, 10), {255, 0, 0})) << Show(smaller.At(10, 10));
    // Outside the new clip rectangle nothing was drawn.
    EXPECT_FALSE(Near(smaller.At(50, 50), {255, 0, 0})) << Show(smaller.At(50, 50));
}

TEST_F(DX7SceneTest, TheWindowBackgroundFillsTheBorderAroundThePresentation)
{
    m_Context->SetClipRect({16, 16, 48, 48});
    CWindowBackgroundItem background;
    background.viewRect = {0, 0, kSize, kSize};
    background.presentationRect = {16, 16, 48, 48};
    background.color = 0x0000FF00;  // green, as 0x00BBGGRR
    // An ordinary frame comes first; the next one is put together by hand so that the background
    // item can be submitted ahead of the scene.
    DrawFrames(1);
    // The item carries a pointer to the local background, which has to live until Render has run.
    m_Context->Submit(RenderItem{&background});
    Walk(*m_Scene);
    CRenderPass pass(*m_Context);
    m_Scene->Render(pass);
    m_Context->Render();
    const imagecheck::CRgbImage frame = ReadPrimary(*m_Context->GetPrimary());
    // Points (2, 2) and (60, 30) lie outside the presentation's 16 to 48 range and show the
    // border; (32, 32) lies inside and shows the scene.
    EXPECT_TRUE(Near(frame.At(2, 2), {0, 255, 0})) << Show(frame.At(2, 2));
    EXPECT_TRUE(Near(frame.At(60, 30), {0, 255, 0})) << Show(frame.At(60, 30));
    EXPECT_TRUE(Near(frame.At(32, 32), {0, 0, 255})) << Show(frame.At(32, 32));
}

TEST_F(DX7SceneTest, AWindowJustDestroyedEndsTheSceneAndPresentsNothing)
{
    RenderFrames(1);
    // The primary still holds the blue frame. Red would appear only if the next frame were
    // presented after all.
    m_Scene->SetBackgroundColor(dx7test::Color(1.0f, 0.0f, 0.0f));
    m_System->CloseWindow(kWindow);
    EXPECT_NO_THROW(DrawFrames(1));
    const imagecheck::CRgbImage frame = ReadPrimary(*m_Context->GetPrimary());
    EXPECT_TRUE(Near(frame.At(32, 32), {0, 0, 255})) << Show(frame.At(32, 32));
    // The scene was ended: the next frame can begin one.
    EXPECT_EQ(m_Context->GetDevice()->BeginScene(), kDDOk);
    // Pairs with the BeginScene above, so that no scene is left open on the device.
    m_Context->GetDevice()->EndScene();
}

// ---------------------------------------------------------------------------
// Lost surfaces

TEST_F(DX7SceneTest, ALostDeviceIsRestoredOnALaterFrameAndTexturesAndBuffersFollow)
{
    // A red cube, whose vertex buffer is lost with the surfaces.
    CBoxModel* cube = Make<CBoxModel>(u"cube");
    ASSERT_EQ(cube->Generate(1, 0, 0), 0);
    CMaterial* material = Make<CMaterial>(u"material");
    material->SetSubsetIndex(0);
    material->SetDiffuse(dx7test::Color(1.0f, 0.0f, 0.0f));
    // This test adds no light, so the material's own emission has to bring the cube to full red.
    material->SetEmissivePower(100.0f);
    cube->AddChild(material);
    m_Layer->AddChild(cube);
    RenderFrames(1);
    // The change to green tells a frame drawn after the loss from the one drawn before it.
    m_Scene->SetBackgroundColor(dx7test::Color(0.0f, 1.0f, 0.0f));

    // Lost in the middle of a frame: no error, the frame is dropped.
    m_System->SimulateLoss(1);
    EXPECT_NO_THROW(DrawFrames(1));
    EXPECT_TRUE(m_Context->AreSurfacesLost());
    // The display is not back yet: one try, and the frame is skipped.
    EXPECT_NO_THROW(DrawFrames(1));
    EXPECT_TRUE(m_Context->AreSurfacesLost());
    // The two are the frame in which the loss struck and the one whose attempt to restore failed.
    EXPECT_EQ(m_Context->GetLostFrameCount(), 2);
    // Back: restored, buffers reset, drawn.
    const imagecheck::CRgbImage frame = RenderFrames(1);
    EXPECT_FALSE(m_Context->AreSurfacesLost());
    // A drawn frame sets the count back, so the limit applies to an unbroken run of lost frames
    // and not to losses spread over a long playback.
    EXPECT_EQ(m_Context->GetLostFrameCount(), 0);
    EXPECT_TRUE(Near(frame.At(2, 2), {0, 255, 0})) << Show(frame.At(2, 2));
    EXPECT_TRUE(Near(frame.At(32, 32), {255, 0, 0})) << Show(frame.At(32, 32));
}

TEST_F(DX7SceneTest, ADeviceThatStaysLostBecomesADeviceFailure)
{
    RenderFrames(1);
    m_System->SimulateLoss(-1);
    int frames = 0;
    uint32_t code = 0;
    // The bound of 1000 ends the test if the context never gives up.
    while (code == 0 && frames < 1000) {
        code = FailureCode([&] { DrawFrames(1); });
        // The frame that throws is counted too, so equality with the limit below means that the
        // failure comes on exactly that frame, neither earlier nor later.
        ++frames;
    }
    EXPECT_EQ(code, kErrorRenderDevice);
    EXPECT_EQ(frames, CDX7RenderContext::kLostFrameLimit);
}

// A locked back buffer was once waited for without end: now each frame
// tries once and is skipped, and frames resume once it is unlocked.
TEST_F(DX7SceneTest, ALockedBackBufferSkipsFramesUntilItIsUnlocked)
{
    RenderFrames(1);
    DX7SurfaceDesc desc;
    ASSERT_EQ(m_Context->GetBackBuffer()->Lock(nullptr, desc, 0), kDDOk);
    m_Scene->SetBackgroundColor(dx7test::Color(1.0f, 1.0f, 0.0f));
    EXPECT_NO_THROW(DrawFrames(3));
    EXPECT_TRUE(m_Context->AreSurfacesLost());
    // Still the blue of the first frame: none of the three yellow ones got through.
    EXPECT_TRUE(Near(ReadPrimary(*m_Context->GetPrimary()).At(32, 32), {0, 0, 255}));
    // The lock has to be released before the next frame, or that one would be skipped as well.
    m_Context->GetBackBuffer()->Unlock(nullptr);
    const imagecheck::CRgbImage frame = RenderFrames(1);
    EXPECT_TRUE(Near(frame.At(32, 32), {255, 255, 0})) << Show(frame.At(32, 32));
}

// ---------------------------------------------------------------------------
// Lights

// Reports every device of the GL driver with more active lights than 32, so
// the switching-off of a batch's lights meets the large-count case.
class CManyLightsSystem : public IDX7System {
public:
    explicit CManyLightsSystem(std::shared_ptr<CGLDX7System> inner) : m_Inner(std::move(inner)) {}
    std::vector<DX7Driver> EnumerateDrivers() override
    {
        // Only the returned list is altered. The limit is the largest 32-bit value, so switching
        // lights off by counting up to it would take over four billion calls.
        std::vector<DX7Driver> drivers = m_Inner->EnumerateDrivers();
        for (DX7Driver& driver : drivers)
            for (DX7Device& device : driver.devices)
                device.desc.maxActiveLights = 0xFFFFFFFFu;
        return drivers;
    }
    void GetVersion(uint16_t (&words)[4]) const override { m_Inner->GetVersion(words); }
    int32_t CreateDirectDraw(const DX7Guid* driver, std::shared_ptr<IDX7DirectDraw>& result) override
    {
        // The device itself comes from the wrapped system; only its reported light limit differs.
        return m_Inner->CreateDirectDraw(driver, result);
    }

private:
    std::shared_ptr<CGLDX7System> m_Inner;
};

TEST_F(DX7SceneTest, EveryLightOfTheLastBatchIsSwitchedOffOnADeviceWithManyLights)
{
    // Installed before the context is created, so that the new context gets its devices through
    // the wrapper.
    SetDX7System(std::make_shared<CManyLightsSystem>(m_System));
    CreateContext();
    std::vector<CLight*> lights;
    for (int i = 0; i < 3; ++i) {
        lights.push_back(Make<CLight>(u"light"));
        m_Layer->AddChild(lights.back());
    }
    DrawFrames(1);
    IDX7Device& device = *m_Context->GetDevice();
    for (uint32_t index = 0; index < 3; ++index) {
        // The flag starts as the opposite of what is expected, here and in the second loop, so a
        // query that never writes it fails the check.
        bool on = false;
        EXPECT_EQ(device.GetLightEnable(index, on), kDDOk);
        EXPECT_TRUE(on) << index;
    }
    for (CLight* light : lights)
        m_Layer->RemoveChild(light);
    // This frame has no lights at all, yet indices 0 to 2 of the frame before must still be
    // switched off.
    DrawFrames(1);
    for (uint32_t index = 0; index < 3; ++index) {
        bool on = true;
        device.GetLightEnable(index, on);
        EXPECT_FALSE(on) << index;
    }
}

TEST(D3DXStandIn, ResultNamesAndFormatCodesRoundTrip)
{
    char text[kD3DXErrorTextChars];
    D3DXGetErrorString(kDDErrSurfaceLost, sizeof(text), text);
    EXPECT_STREQ(text, "DDERR_SURFACELOST");
    // A result without a name is written as its hexadecimal value.
    D3DXGetErrorString(static_cast<DX7Result>(0x80001234u), sizeof(text), text);
    EXPECT_STREQ(text, "0x80001234");
    // Six bytes hold five characters and the terminating zero, so the name is cut after "DDERR".
    char tiny[6];
    D3DXGetErrorString(kDDErrSurfaceBusy, sizeof(tiny), tiny);
    EXPECT_STREQ(tiny, "DDERR");
    for (int32_t code = 1; code < kSFCount; ++code) {
        DX7PixelFormat format;
        if (D3DXMakeDDPixelFormat(code, format) != kDDOk)
            continue;
        EXPECT_EQ(D3DXMakeSurfaceFormat(format), code) << code;
    }
    DX7PixelFormat none;
    EXPECT_EQ(D3DXMakeDDPixelFormat(kSFDXT1, none), kDDErrInvalidParams);
    // A failure carries its name and its result.
    try {
        DX7_CHECK(kDDErrSurfaceLost, 0x80043ACEu);
        // Reached only if the check above did not throw.
        ADD_FAILURE();
    } catch (const CZVExceptionClass& e) {
        EXPECT_EQ(e.GetCode(), 0x80043ACEu);
        EXPECT_EQ(e.GetCause(), kDDErrSurfaceLost);
        EXPECT_STREQ(e.GetReason(), "DDERR_SURFACELOST");
    }
    // A result of 1 is not kDDOk but no failure either, so the check must not treat everything
    // nonzero as an error.
    EXPECT_NO_THROW(DX7_CHECK(1, 0x80043ACEu));
}

}  // namespace

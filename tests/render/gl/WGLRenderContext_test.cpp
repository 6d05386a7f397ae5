/*
 * Draws real frames through CWGLRenderContext on a headless EGL binding and judges them by the
 * pixels that come back. A test makes a context, calls Create to bind it, then lets RenderFrame
 * set the clear colour and clip rectangle, submit a scene and render; CFrame copies the result out
 * for checking. Other tests ask GL directly for the state the context has set, or follow the paths
 * where there is no window, where binding fails and where two threads draw at once.
 */
#include "render/gl/WGLRenderContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/node/Scene.h"
#include "foundation/RecordingLog.h"
#include "foundation/ThrownCode.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/RenderContextFactory.h"
#include "zmfile/image/PngCodec.h"

namespace {

// Any window will do for the headless binding; a null one binds nothing.
constexpr WindowHandle kWindow = 1;
using Pixel = std::array<uint8_t, 4>;   // B, G, R, A as read back
constexpr Pixel kRed = {0, 0, 255, 0};  // the border is cleared with alpha 0
constexpr Pixel kBlue = {255, 0, 0, 255};

// A scene with its background colour, ready to submit.
class CTestScene {
public:
    CTestScene(float red, float green, float blue)
    {
        m_Scene.Initialize(&m_Host);
        m_Scene.SetBackgroundColor(CSharedColor(new CColor(red, green, blue, 1.0f)));
    }
    RenderItem Item() { return RenderItem{m_Scene.GetRenderItem()}; }

private:
    // Declared before the scene because the scene is given its address: members are destroyed in
    // reverse order, so the host is still there while the scene goes.
    CNullHost m_Host;
    CScene m_Scene;
};

// A whole frame as ReadPixels gives it: bottom row first.
class CFrame {
public:
    // Reads at construction and keeps its own bytes, so a frame stays valid for checks after the
    // context has been created again or has drawn something else. Width is widened to size_t first
    // so that the whole product is computed in that type.
    CFrame(CRenderContext& context, int32_t width, int32_t height)
        : m_Width(width), m_Height(height), m_Bytes(static_cast<size_t>(width) * height * 4)
    {
        context.ReadPixels(m_Bytes.data(), 0, 0, width, height);
    }
    // The pixel at window coordinates (y downwards).
    Pixel At(int32_t x, int32_t y) const
    {
        // Turns the window's y into the row read back. In a 64 x 64 frame, (10, 5) lies in row 58,
        // so its bytes start at (58 * 64 + 10) * 4 = 14888. There is no range check: x and y must
        // lie inside the frame.
        const size_t at = (static_cast<size_t>(m_Height - 1 - y) * m_Width + x) * 4;
        return {m_Bytes[at], m_Bytes[at + 1], m_Bytes[at + 2], m_Bytes[at + 3]};
    }
    // Top row first, R, G, B, A, as the PNG wants.
    void WritePng(const std::string& path) const
    {
        std::vector<uint8_t> rgba(m_Bytes.size());
        for (int32_t y = 0; y < m_Height; ++y)
            for (int32_t x = 0; x < m_Width; ++x) {
                const Pixel p = At(x, y);
                uint8_t* out = &rgba[(static_cast<size_t>(y) * m_Width + x) * 4];
                // Swaps blue and red into PNG order. Alpha is forced to 255 because the border
                // reads back with alpha 0 and would be transparent in the picture.
                out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
            }
        const std::vector<uint8_t> png = EncodePngStream(rgba.data(), m_Width, m_Height, 4);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

private:
    int32_t m_Width;
    int32_t m_Height;
    std::vector<uint8_t> m_Bytes;
};

// Each context gets a binding of its own and owns it; nothing is bound until Create is called.
std::unique_ptr<CWGLRenderContext> MakeContext(int32_t samples = 0)
{
    return std::make_unique<CWGLRenderContext>(samples, CreateEglHeadlessGLBinding());
}

// One frame: red border, the scene's background inside the clip rectangle.
void RenderFrame(CWGLRenderContext& context, CTestScene& scene, const CPixelRect& clip)
{
    // Colour and clip rectangle have to be set before Render, which does the drawing.
    context.SetClearColor(1.0f, 0.0f, 0.0f);
    context.SetClipRect(clip);
    context.Submit(scene.Item());
    context.Render();
}

TEST(WGLRenderContext, TheSceneFillsTheClipRectangleAndTheBorderKeepsTheClearColour)
{
    auto context = MakeContext();
    context->Create(kWindow, {0, 0, 64, 64});
    CTestScene scene(0.0f, 0.0f, 1.0f);
    RenderFrame(*context, scene, {16, 16, 48, 48});
    const CFrame frame(*context, 64, 64);
    frame.WritePng("gl_clip_frame.png");
    // Nothing of an earlier frame or binding survives a second Create.
    context->Create(kWindow, {0, 0, 64, 64});
    RenderFrame(*context, scene, {16, 16, 48, 48});
    EXPECT_EQ(CFrame(*context, 64, 64).At(32, 32), kBlue);
    // These checks look at the first frame's own copy of the bytes, taken before the second
    // Create.
    EXPECT_EQ(frame.At(0, 0), kRed);
    EXPECT_EQ(frame.At(32, 32), kBlue);
    // Column 15 is still border and 16 already scene, while 47 is the last scene column and 48 is
    // border again: the left edge of the clip rectangle is inclusive and the right one exclusive.
    EXPECT_EQ(frame.At(15, 32), kRed);
    EXPECT_EQ(frame.At(16, 16), kBlue);
    EXPECT_EQ(frame.At(47, 47), kBlue);
    EXPECT_EQ(frame.At(48, 47), kRed);
}

TEST(WGLRenderContext, ReadBackRunsBottomRowFirstAndTheSurfaceFollowsTheTarget)
{
    auto context = MakeContext();
    context->Create(kWindow, {0, 0, 64, 64});
    CTestScene scene(0.0f, 0.0f, 1.0f);
    // A clip rectangle at the window's top: the last rows read back.
    RenderFrame(*context, scene, {8, 0, 24, 16});
    const CFrame frame(*context, 64, 64);
    // Row 5 lies within the clip rectangle's rows 0 to 15, and its mirror image, row 58, does not.
    // A frame read the wrong way up would swap the two colours.
    EXPECT_EQ(frame.At(10, 5), kBlue);
    EXPECT_EQ(frame.At(10, 63 - 5), kRed);

    context->SetTargetRect({0, 0, 32, 16});
    RenderFrame(*context, scene, {0, 0, 32, 16});
    // The nines match neither red nor blue, so a pixel that was written can be told from one left
    // alone.
    Pixel inside{}, outside{9, 9, 9, 9};
    context->ReadPixels(inside.data(), 31, 15, 1, 1);
    context->ReadPixels(outside.data(), 40, 10, 1, 1);
    EXPECT_EQ(inside, kBlue);
    EXPECT_EQ(outside, (Pixel{9, 9, 9, 9}));  // beyond the 32 x 16 surface nothing is read
}

TEST(WGLRenderContext, TheProbeOnMesaLogsOnlyWhatTheDriverLacks)
{
    // The recording starts before Create so that the driver probe's message is caught.
    CScopedRecordingLog log;
    auto context = MakeContext();
    context->Create(kWindow, {0, 0, 16, 16});
    // An assertion that ends the test, because the next check indexes the first entry.
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text,
              u"OpenGL environment map bump mapping operations not available on this driver.");
    EXPECT_TRUE(context->HasGLExtension("GL_WIN_swap_hint"));
    EXPECT_TRUE(context->HasGLExtension("GL_EXT_texture_env_combine"));
    // This name is the beginning of GL_EXT_texture_env_combine, which is present. A plain
    // substring search would find it, so the answer shows that whole words are compared.
    EXPECT_FALSE(context->HasGLExtension("GL_EXT_texture_env"));
    const GLExtensionState& state = GetGLExtensionState();
    EXPECT_TRUE(state.combiner);
    EXPECT_TRUE(state.multisample);
    EXPECT_NE(state.activeTexture.load(), nullptr);
    EXPECT_NE(state.addSwapHintRect.load(), nullptr);
    EXPECT_EQ(context->GetMaxLights(), 8);
    EXPECT_EQ(context->GetMaxTextureUnits(), 8);
}

// Reaches the per-item transform the frame walk applies.
class CItemTransformContext : public CWGLRenderContext {
public:
    CItemTransformContext() : CWGLRenderContext(0, CreateEglHeadlessGLBinding()) {}
    using CWGLRenderContext::BeginItem;
    using CWGLRenderContext::EndItem;
};

TEST(WGLRenderContext, CreateSetsTheInitialStateAndItemsDrawUnderTheirMirroredTransform)
{
    CItemTransformContext context;
    context.Create(kWindow, {0, 0, 16, 16});
    // The raw GL calls ask whichever context is current on this thread, which is the one Create
    // has just bound.
    for (GLenum capability : {GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_LIGHTING, GL_DEPTH_TEST, GL_NORMALIZE})
        EXPECT_TRUE(glIsEnabled(capability)) << capability;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    // The factors add the source, weighted by its alpha, to what is already there. They are set in
    // advance, while blending itself is still off.
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &value);
    EXPECT_EQ(value, GL_SEPARATE_SPECULAR_COLOR);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);

    const CMatrix44 transform = CMatrix44::MakeTranslation(CVector3(1.0f, 2.0f, 3.0f));
    RenderItem item;
    // The item holds only a pointer, so the matrix has to outlive the calls that use the item.
    item.transform = &transform;
    // Starting from the identity makes the matrix read back after BeginItem the item's transform
    // alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    context.BeginItem(item);
    std::array<float, 16> modelview{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    // GL returns matrices column by column, so elements 12 to 14 hold the translation: (1, 2, 3)
    // comes back as 1, 2, -3.
    EXPECT_EQ(modelview[12], 1.0f);
    EXPECT_EQ(modelview[13], 2.0f);
    EXPECT_EQ(modelview[14], -3.0f);  // our +z lies along GL's -z
    context.EndItem(item);
    // EndItem brings back the identity loaded above, so one item's transform does not leak into
    // the next.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    EXPECT_EQ(modelview[14], 0.0f);
}

TEST(WGLRenderContext, WithoutAWindowNothingIsBoundAndDestroyIsHarmless)
{
    auto context = MakeContext();
    // A null window is no error for Create: it returns normally and leaves the context unbound.
    // Submit, Render and a repeated Destroy must then pass quietly, whereas ReadPixels throws.
    context->Create(0, {0, 0, 16, 16});
    EXPECT_FALSE(context->IsBound());
    CTestScene scene(0.0f, 0.0f, 1.0f);
    context->Submit(scene.Item());
    context->Render();
    context->Destroy();
    context->Destroy();
    EXPECT_EQ(ThrownCode([&] { context->ReadPixels(nullptr, 0, 0, 1, 1); }), 0x80004005u);
}

TEST(WGLRenderContext, ABindingThatFailsLeavesTheContextUnboundWithItsCode)
{
    auto binding = std::make_unique<CEglHeadlessGLBinding>();
    // The failure has to be arranged before the binding is moved into the context, since the test
    // has no handle on it afterwards.
    binding->FailStepForTest(CEglHeadlessGLBinding::EStep::MakeCurrent);
    CWGLRenderContext context(0, std::move(binding));
    // Create lets the binding's own error code through to the caller, and Destroy must still work
    // after such a failure.
    EXPECT_EQ(ThrownCode([&] { context.Create(kWindow, {0, 0, 16, 16}); }), GLBinding::kErrorNoContext);
    EXPECT_FALSE(context.IsBound());
    context.Destroy();
}

TEST(WGLRenderContext, AMultisampledContextDrawsTheSameFrame)
{
    auto context = MakeContext(8);
    context->Create(kWindow, {0, 0, 64, 64});
    CTestScene scene(0.0f, 0.0f, 1.0f);
    RenderFrame(*context, scene, {16, 16, 48, 48});
    const CFrame frame(*context, 64, 64);
    EXPECT_EQ(frame.At(0, 0), kRed);
    EXPECT_EQ(frame.At(32, 32), kBlue);
    // Multisampling is on only between BeginFrame and EndFrame (GL starts with it on).
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE_ARB));

    // Creating the second context makes it the current one, so the last check asks this context.
    // Without samples the switch is never touched and keeps GL's initial value, on.
    auto plain = MakeContext(0);
    plain->Create(kWindow, {0, 0, 16, 16});
    RenderFrame(*plain, scene, {0, 0, 16, 16});
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE_ARB));
}

TEST(WGLRenderContext, TheFactoryMakesItForTheOpenGLKind)
{
    // The factory is handed the function that makes bindings, not a finished binding.
    RegisterOpenGLRenderContext(CreateEglHeadlessGLBinding);
    std::unique_ptr<CRenderContext> made = GetRenderContextFactory().CreateOfKind(CRendererInfo::kOpenGL, u"");
    EXPECT_NE(dynamic_cast<CWGLRenderContext*>(made.get()), nullptr);
}

TEST(WGLRenderContext, TwoContextsOnTwoThreadsDrawAtOnceWithoutMixing)
{
    constexpr int kFrames = 20;
    std::barrier start(2);
    // Context and scene are made inside the thread, because a GL context is current on one thread
    // at a time. Both threads wait at the barrier after Create, so that their drawing overlaps.
    auto run = [&](float green, int32_t size, std::vector<std::string>& failures) {
        auto context = MakeContext();
        context->Create(kWindow, {0, 0, size, size});
        CTestScene scene(0.0f, green, 1.0f);
        start.arrive_and_wait();
        // The two threads differ in colour and in size, so a mix-up would show in the centre
        // pixel: green is 0 for the first and 255 for the second.
        const uint8_t expectedGreen = green > 0.5f ? 255 : 0;
        for (int i = 0; i < kFrames; ++i) {
            RenderFrame(*context, scene, {4, 4, size - 4, size - 4});
            const CFrame frame(*context, size, size);
            if (frame.At(0, 0) != kRed || frame.At(size / 2, size / 2) != Pixel{255, expectedGreen, 0, 255})
                failures.push_back("frame " + std::to_string(i));
        }
    };
    std::vector<std::string> firstFailures, secondFailures;
    // std::thread copies its arguments, hence std::ref. Each thread fills its own list, which is
    // read only after the join.
    std::thread first(run, 0.0f, 32, std::ref(firstFailures));
    std::thread second(run, 1.0f, 48, std::ref(secondFailures));
    first.join();
    second.join();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(firstFailures.empty()) << firstFailures.front();
    EXPECT_TRUE(secondFailures.empty()) << secondFailures.front();
}

}  // namespace

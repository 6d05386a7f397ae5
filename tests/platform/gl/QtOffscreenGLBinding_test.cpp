// The desktop asks OpenGL through Qt, the way its views draw: on a machine
// whose headless EGL is missing (its vendor hidden here), the offscreen
// binding still finds the driver, the renderer probe keeps OpenGL, and our
// DirectDraw layer enumerates its devices over it.
#include "platform/gl/QtOffscreenGLBinding.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <thread>

#include "XvfbRun.h"
#include "foundation/ThrownCode.h"
#include "platform/dx7/GLDX7System.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/probe/GLProbeWindow.h"
#include "render/probe/RendererProbe.h"

namespace {

constexpr const char* kHiddenEglRun = "ZM_TEST_HIDDEN_EGL_RUN";

// Run on a thread other than the GUI thread, as the frame and control
// threads ask.
template <class Check>
void OnAnotherThread(Check check)
{
    std::thread other(check);
    other.join();
}

TEST(QtOffscreenGLBinding, WithoutHeadlessEglTheProbeStillFindsOpenGLThroughQt)
{
    // The test runs itself again, alone, on a virtual display of its own with
    // libglvnd finding no EGL vendor at all.
    if (std::getenv(kHiddenEglRun) == nullptr) {
        if (!ToolsPresent("Xvfb"))
            GTEST_SKIP() << "Xvfb is needed (package xvfb)";
        const CChildRun run = RunTestOnOwnDisplay(
            "640x480x24", 120, std::string(kHiddenEglRun) + "=1 __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent");
        EXPECT_EQ(run.status, 0) << ChildRunReport(run);
        return;
    }
    // No application yet: nothing to make a surface with.
    EXPECT_EQ(ThrownCode([] { CQtOffscreenGLBinding().Bind(1, 1, 1, 0); }), GLBinding::kErrorNoPixelFormat);
    // The headless binding finds no EGL at all.
    EXPECT_NE(ThrownCode([] { CreateEglHeadlessGLBinding()->Bind(1, 16, 16, 0); }), 0u);

    static int argc = 1;
    static char name[] = "QtOffscreenGLBinding_test";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: closing the display would unload the GL
    // driver, whose reports the sanitizers are told to leave alone by its name.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    ASSERT_NE(application, nullptr);

    OnAnotherThread([] {
        CGLProbeWindow driver(CreateQtOffscreenGLBinding);
        driver.Query();
        EXPECT_FALSE(driver.GetRenderer().empty());
        EXPECT_TRUE(driver.HasExtensions(CRendererProbe::kRequiredGLExtensions)) << driver.GetExtensions();
        EXPECT_GT(driver.GetLimits().maxTextureSize, 0);
    });

    // The desktop's probe over the same binding keeps OpenGL; Direct3D 7
    // follows the devices the layer finds over it, hardware ones only when
    // the GL renderer is taken for hardware.
    const auto probe = [](bool hardware, int32_t& choice, bool& openGL, bool& direct3D7) {
        CRendererProbe::ResetForTest();
        if (hardware)
            setenv(kTakeGLForHardwareVariable, "1", 1);
        InstallGLRendererProbe(CreateQtOffscreenGLBinding);
        unsetenv(kTakeGLForHardwareVariable);
        OnAnotherThread([&] {
            CRendererProbe probe;
            choice = probe.ChooseRenderer();
            openGL = probe.IsOpenGLAvailable();
            direct3D7 = probe.IsDirect3D7Available();
        });
    };
    int32_t choice = 0;
    bool openGL = false, direct3D7 = false;
    probe(true, choice, openGL, direct3D7);
    EXPECT_TRUE(openGL);
    EXPECT_TRUE(direct3D7);
    EXPECT_EQ(choice, CRendererInfo::kDirect3D7);
    CGLProbeWindow driver(CreateQtOffscreenGLBinding);
    driver.Query();
    if (driver.GetRenderer().find("llvmpipe") != std::string::npos) {
        probe(false, choice, openGL, direct3D7);
        EXPECT_TRUE(openGL);
        EXPECT_FALSE(direct3D7);
        EXPECT_EQ(choice, CRendererInfo::kOpenGL);
    }
    CRendererProbe::ResetForTest();
    SetDX7System(nullptr);
    SetProbeGLBindings({});
}

}  // namespace

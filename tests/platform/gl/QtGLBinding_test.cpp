/*
 * Checks that a control thread can draw with OpenGL into a window owned by the GUI thread. The
 * outer run starts the same test again on a virtual display, and that child does the real work: it
 * refuses unsuitable windows, prepares and shows a good one, then binds, draws, reads back and
 * swaps on a second thread while the GUI thread serves events. Results are checked after the
 * threads have joined.
 */
#include "platform/gl/QtGLBinding.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "XvfbRun.h"
#include "foundation/ThrownCode.h"

namespace {

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using FinishFn = void (*)();
using ReadPixelsFn = void (*)(int, int, int, int, unsigned, unsigned, void*);
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kRGBA = 0x1908;
constexpr unsigned kUnsignedByte = 0x1401;

template <class Fn>
Fn EntryPoint(GLBinding& binding, const char* name)
{
    return reinterpret_cast<Fn>(binding.GetProcAddress(name));
}

TEST(QtGLBinding, AControlThreadDrawsIntoThePreparedViewWindow)
{
    // A window needs an X display: the test runs itself again, alone, on a
    // virtual display of its own.
    if (!OnOwnDisplay()) {
        if (!ToolsPresent("Xvfb"))
            GTEST_SKIP() << "Xvfb is needed (package xvfb)";
        // The child's exit status carries its verdict; this run makes no window itself and stops
        // here.
        const CChildRun run = RunTestOnOwnDisplay("640x480x24", 120);
        EXPECT_EQ(run.status, 0) << ChildRunReport(run);
        return;
    }
    // QGuiApplication keeps references to argc and argv, so they are static and live as long as
    // the application, which is not deleted.
    static int argc = 1;
    static char name[] = "QtGLBinding_test";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: closing the display would unload the GL
    // driver, whose reports the sanitizers are told to leave alone by its name.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    ASSERT_NE(application, nullptr);
    {
        // A plain QWindow has a raster surface, which cannot carry GL. It and a null handle must
        // both be refused, leaving the binding unbound.
        QWindow raster;
        raster.create();
        CQtGLBinding binding;
        EXPECT_EQ(ThrownCode([&] { binding.Bind(0, 64, 64, 0); }), GLBinding::kErrorNoPixelFormat);
        EXPECT_EQ(ThrownCode([&] { binding.Bind(reinterpret_cast<WindowHandle>(&raster), 64, 64, 0); }),
                  GLBinding::kErrorNoPixelFormat);
        EXPECT_FALSE(binding.IsBound());
    }

    QWindow window;
    // Must come before show(), since the native window takes its surface type and format when it
    // is created.
    PrepareGLWindow(window, 0);
    window.resize(64, 64);
    window.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Exposure arrives as an event, so the wait has to process events; sleeping alone would never
    // see it.
    while (!window.isExposed() && std::chrono::steady_clock::now() < deadline)
        QGuiApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(window.isExposed());

    std::atomic<bool> done{false};
    // Plain variables suffice: the control thread writes them and this one reads them only after
    // join().
    uint8_t pixel[4] = {};
    bool wasCurrent = false;
    bool swapped = false;
    bool hasHint = false;
    std::thread control([&] {
        CQtGLBinding binding;
        binding.Bind(reinterpret_cast<WindowHandle>(&window), 64, 64, 0);
        wasCurrent = binding.IsCurrent();
        hasHint = binding.GetProcAddress("glAddSwapHintRectWIN") != nullptr;
        EntryPoint<ClearColorFn>(binding, "glClearColor")(0.0f, 1.0f, 0.0f, 1.0f);
        EntryPoint<ClearFn>(binding, "glClear")(kColorBufferBit);
        EntryPoint<FinishFn>(binding, "glFinish")();
        EntryPoint<ReadPixelsFn>(binding, "glReadPixels")(8, 8, 1, 1, kRGBA, kUnsignedByte, pixel);
        swapped = binding.SwapBuffers();
        binding.Destroy();
        binding.Destroy();
        done = true;
    });
    // The window's events keep flowing on this, its GUI thread, meanwhile.
    while (!done)
        QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
    control.join();
    EXPECT_TRUE(wasCurrent);
    EXPECT_TRUE(hasHint);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    // Destroyed on the GUI thread, and only once the control thread has given up its context.
    window.destroy();
}

}  // namespace

// The Qt backend's view surface on a real X server, with a control thread of
// its own drawing into it through the on-screen GL binding: the picture stays
// through full screen and back, and once the view is destroyed the binding
// leaves its surface alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "XvfbRun.h"
#include "platform/gl/QtGLBinding.h"
#include "platform/window/QtWindowBackend.h"

namespace {

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
constexpr unsigned kColorBufferBit = 0x4000;

// Tries the condition before looking at the clock, so it runs at least once even when no time is
// allowed. The clock is read between tries, so a condition that itself waits can overrun the
// limit.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class CQuietFrame : public IFrameWindowEvents {
public:
    void OnCloseRequested() override {}
};

class CQuietView : public IViewWindowEvents {
public:
    void OnViewInput(const CViewInputEvent&) override {}
    void OnViewResized(int32_t, int32_t) override {}
};

// Stands for a player's control thread: clears the view to green and swaps,
// over and over, counting the swaps the binding refused.
class CDrawingThread {
public:
    explicit CDrawingThread(uintptr_t surface)
        : m_Thread([this, surface] {
              // The binding is created, bound, used and destroyed on this one thread, because a GL
              // context is current per thread.
              CQtGLBinding binding;
              binding.Bind(surface, 64, 64, 0);
              const auto clearColor = reinterpret_cast<ClearColorFn>(binding.GetProcAddress("glClearColor"));
              const auto clear = reinterpret_cast<ClearFn>(binding.GetProcAddress("glClear"));
              while (!m_Stop) {
                  // A failed MakeCurrent skips the clear but not the swap below, so that frame is
                  // still tried and can be counted as refused.
                  if (binding.MakeCurrent()) {
                      clearColor(0.0f, 1.0f, 0.0f, 1.0f);
                      clear(kColorBufferBit);
                  }
                  if (binding.SwapBuffers())
                      ++m_Swaps;
                  else
                      ++m_Refused;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              binding.Destroy();
          })
    {
    }
    ~CDrawingThread()
    {
        // The flag goes up before the join, and the loop sees it at its next round. Destroying the
        // thread object while still joinable would end the program.
        m_Stop = true;
        m_Thread.join();
    }
    int32_t Swaps() const { return m_Swaps; }
    int32_t Refused() const { return m_Refused; }

private:
    std::atomic<bool> m_Stop{false};
    std::atomic<int32_t> m_Swaps{0};
    std::atomic<int32_t> m_Refused{0};
    // Declared last: members are initialised in the order of declaration, so the flag and both
    // counters exist before the thread that uses them starts.
    std::thread m_Thread;
};

class QtViewSurfaceTest : public testing::Test {
protected:
    bool AskGui(const std::function<bool()>& check)
    {
        // -1 means no answer yet. The task shares ownership, so one that runs after the wait has
        // given up still writes to live memory, and the caller gets false.
        auto answer = std::make_shared<std::atomic<int>>(-1);
        m_Backend->PostToMainThread([answer, check] { *answer = check() ? 1 : 0; });
        WaitUntil([&] { return answer->load() >= 0; });
        return answer->load() == 1;
    }
    // The centre of the view as the screen shows it.
    bool ViewShowsGreen(uintptr_t surface)
    {
        return AskGui([surface] {
            auto* window = reinterpret_cast<QWindow*>(surface);
            const QPoint centre = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
            // Window 0 stands for the whole screen, so the pixel is what a person would see there,
            // not what the view believes it has drawn.
            const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
            return seen.pixelColor(0, 0) == QColor(0, 255, 0);
        });
    }
    QWidget* Frame()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowTitle() == "Frame V" && widget->isVisible())
                return widget;
        return nullptr;
    }

    int m_Argc = 1;
    char m_Name[16] = "zmplayer_test";
    char* m_Argv[2] = {m_Name, nullptr};
    std::unique_ptr<IWindowBackend> m_Backend = CreateQtWindowBackend(m_Argc, m_Argv);
};

TEST_F(QtViewSurfaceTest, ThePictureStaysThroughFullScreenAndBackAndNoSwapOutlivesTheView)
{
    // Not yet on a display of its own, the test runs itself again under Xvfb and takes over the
    // child's status; the child gets past this block and does the work.
    if (!OnOwnDisplay()) {
        if (!ToolsPresent("Xvfb"))
            GTEST_SKIP() << "Xvfb is needed (package xvfb)";
        const CChildRun run = RunTestOnOwnDisplay("1024x768x24", 180);
        EXPECT_EQ(run.status, 0) << ChildRunReport(run);
        return;
    }
    // Qt reads this variable when the application object is made, which the backend puts off until
    // a window is needed, so setting it here is in time.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    CQuietFrame frameEvents;
    CQuietView viewEvents;
    // The backend's calls come from this thread while the test's own thread runs the GUI loop
    // below; the two must be different, as AskGui waits for that loop.
    std::thread driver([&] {
        const FrameWindowId window = m_Backend->CreateFrameWindow(&frameEvents, CWindowRect{100, 100, 420, 340});
        m_Backend->SetWindowTitle(window, CString(u"Frame V"));
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        EXPECT_TRUE(WaitUntil([&] { return AskGui([&] { return Frame() != nullptr; }); }));
        const ViewWindowId view = m_Backend->CreateViewWindow(window, &viewEvents);
        const uintptr_t surface = m_Backend->GetViewSurfaceHandle(view);
        ASSERT_NE(surface, 0u);
        // The view shows its GL window once a context is bound to it.
        ASSERT_TRUE(m_Backend->MakeViewGLWindow(view));
        {
            CDrawingThread drawing(surface);
            EXPECT_TRUE(
                WaitUntil([&] { return AskGui([&] { return reinterpret_cast<QWindow*>(surface)->isExposed(); }); }));
            EXPECT_TRUE(WaitUntil([&] { return ViewShowsGreen(surface); })) << "normal";
            CViewModeRequest full;
            full.mode = kViewModeFullScreen;
            // Larger than the 1024 by 768 screen: 1027 + 1 = 1028 wide and 771 + 2 = 773 high, so
            // the frame's edges lie outside it.
            full.rect = {-1, -2, 1027, 771};
            full.topmost = true;
            full.show = true;
            CViewModeRequest normal;
            normal.rect = {100, 100, 420, 340};
            normal.show = true;
            const std::pair<const char*, CViewModeRequest> switches[] = {
                {"full screen", full}, {"back", normal}, {"full screen again", full}};
            for (const auto& [name, request] : switches) {
                m_Backend->SetViewMode(window, request);
                EXPECT_TRUE(WaitUntil([&] {
                    // The width tells that the switch has taken hold: 1028 for full screen, 320
                    // for normal. Qt hides a widget whose window flags change, so no visible frame
                    // for a moment is expected.
                    return AskGui([&] { return Frame() != nullptr && Frame()->width() == request.rect.Width(); });
                })) << name;
                // Counted after the switch, so the swaps waited for are new ones, and green left
                // on the screen from before is not enough to pass.
                const int32_t before = drawing.Swaps();
                EXPECT_TRUE(WaitUntil([&] { return drawing.Swaps() > before + 5 && ViewShowsGreen(surface); })) << name;
            }
            // Checked before the view is destroyed: a refusal up to here would mean the binding
            // lost its surface during a switch.
            EXPECT_EQ(drawing.Refused(), 0);
            // The view goes while the thread still draws: from then on every
            // swap is refused, none reaches the window that is gone.
            m_Backend->DestroyViewWindow(view);
            EXPECT_TRUE(WaitUntil([&] { return drawing.Refused() > 5; }));
        }
        // The block above has ended, so the drawing thread is joined before the frame goes.
        m_Backend->DestroyFrameWindow(window);
        m_Backend->PostToMainThread([this] { m_Backend->QuitMainLoop(7); });
    });
    // Getting the 7 back shows that the loop ended through the driver's own call.
    EXPECT_EQ(m_Backend->RunMainLoop(), 7);
    driver.join();
}

}  // namespace

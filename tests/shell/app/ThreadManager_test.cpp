/*
 * Runs a real thread manager against the headless backend and checks how frames are opened,
 * counted, refused at the limit and shut down. The manager's loop holds the test's own thread,
 * while a driver lambda on a second thread waits for windows, posts requests and closes frames.
 * Frames come and go on their own time, so a driver waits for each state before it acts on it.
 * While the loop runs, the manager's count is read by a call posted to that loop; once the run has
 * returned, the test reads it directly.
 */
#include "shell/app/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/ManagerRun.h"

namespace {

using Backend = CHeadlessWindowBackend;

// Runs the manager on this thread (the GUI thread's stand-in) while the
// driver works from another; whatever the driver leaves open is closed, so a
// failing test ends instead of hanging.
class ThreadManagerTest : public testing::Test {
protected:
    // The driver may be left out for a command line that ends by itself, as -help does.
    int32_t RunWith(const std::string& commandLine, const std::function<void()>& driver = {})
    {
        return RunManagerWith(m_Backend, m_Manager, commandLine, driver);
    }
    bool WaitForLiveWindows(int32_t count)
    {
        // The count has to equal the value, so a driver waits for one state before it asks for the
        // change that leads to the next.
        return Backend::WaitUntil([&] { return m_Backend.GetLiveWindowCount() == count; });
    }
    // The manager's count, read on the main loop, reaches the value.
    bool WaitForThreadCount(int32_t count)
    {
        return Backend::WaitUntil([&] {
            // No test waits for -1, so the comparison can hold only after the main loop has stored
            // the manager's count.
            std::atomic<int32_t> seen{-1};
            OnMain([&] { seen = m_Manager.GetThreadCount(); });
            return seen.load() == count;
        });
    }
    // Runs a call on the main loop and waits for it.
    void OnMain(const std::function<void()>& call)
    {
        // Set after the call, so a waiter that sees it true also sees everything the call wrote.
        std::atomic<bool> done{false};
        m_Backend.PostToMainThread([&] {
            call();
            done = true;
        });
        Backend::WaitUntil([&] { return done.load(); });
    }

    // Declared before the manager, which is constructed with it, and so destroyed after it.
    Backend m_Backend;
    CThreadManager m_Manager{m_Backend};
};

TEST_F(ThreadManagerTest, HelpWritesTheUsageAndOpensNoWindow)
{
    EXPECT_EQ(RunWith("-help"), 0);
    ASSERT_EQ(m_Backend.GetUserTexts().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(m_Backend.GetUserTexts()[0].ToUtf8().rfind("Usage: zmplayer [-w width][-h height]", 0), 0u);
    EXPECT_TRUE(m_Backend.GetWindows().empty());
}

TEST_F(ThreadManagerTest, TestModesEndTheFrameAtOnce)
{
    for (const char* line : {"-t", "-test x", "-testInfo a.zm", "-help -test"}) {
        // Each line gets a backend and manager of its own, so a window or text from one cannot
        // count against the next. The last line shows that a test mode beside -help suppresses the
        // usage text as well.
        CHeadlessWindowBackend backend;
        CThreadManager manager(backend);
        EXPECT_EQ(manager.Run(CCommandLine::Split(line, ' '), SW_SHOWNORMAL), 0) << line;
        EXPECT_TRUE(backend.GetWindows().empty()) << line;
        EXPECT_TRUE(backend.GetUserTexts().empty()) << line;
    }
}

TEST_F(ThreadManagerTest, ClosingTheLastFrameEndsTheLoop)
{
    // A copy taken while the window is open; the checks after the run compare this state, and only
    // the destroyed flag is read afresh.
    std::vector<Backend::WindowRecord> shown;
    const int32_t exitCode = RunWith("-i -w 800 -h 600", [&] {
        ASSERT_TRUE(WaitForLiveWindows(1));
        ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetWindows()[0].foreground; }));
        shown = m_Backend.GetWindows();
        m_Backend.RequestClose(shown[0].id);
        ASSERT_TRUE(WaitForLiveWindows(0));
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(m_Manager.GetThreadCount(), 0);
    // A failed ASSERT in the driver leaves only the driver, so shown can still be empty here; this
    // stops the test before the first element is read.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title.ToUtf8(), "Zevro Player 3");
    EXPECT_EQ(shown[0].showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(shown[0].rect.Width(), 800);
    EXPECT_EQ(shown[0].rect.Height(), 600);
    EXPECT_TRUE(shown[0].centred);
    EXPECT_TRUE(m_Backend.GetWindows()[0].destroyed);
}

TEST_F(ThreadManagerTest, OneSizeAloneLeavesTheWindowAtItsFirstPlacement)
{
    m_Backend.SetWorkArea({0, 0, 1280, 800});
    RunWith("-i -w 800", [&] {
        // The count is tested first, so the first window is not looked up in an empty list.
        ASSERT_TRUE(
            Backend::WaitUntil([&] { return m_Backend.GetLiveWindowCount() == 1 && m_Backend.GetWindows()[0].shown; }));
        // Nothing saved: the work area less 100 pixels on every side.
        const CWindowRect rect = m_Backend.GetWindows()[0].rect;
        // With a 1280 by 800 work area, 1280 - 2 * 100 gives 1080 and 800 - 2 * 100 gives 600. The
        // width of 800 from the command line has no effect without a height.
        EXPECT_EQ(rect.left, 100);
        EXPECT_EQ(rect.top, 100);
        EXPECT_EQ(rect.Width(), 1080);
        EXPECT_EQ(rect.Height(), 600);
        EXPECT_FALSE(m_Backend.GetWindows()[0].centred);
    });
}

TEST_F(ThreadManagerTest, TheSixtyFourthFrameIsRefusedUntilOneCloses)
{
    const int32_t exitCode = RunWith("-i", [&] {
        ASSERT_TRUE(WaitForLiveWindows(1));
        m_Manager.PostThreadMessage(WM_USER + 1);  // dropped
        // Starts at 1 because the frame from the command line already takes one place.
        for (int32_t i = 1; i < CThreadManager::kMaxThreads; ++i)
            m_Manager.PostThreadMessage(WM_NEW_FRAME);
        ASSERT_TRUE(WaitForLiveWindows(CThreadManager::kMaxThreads));
        EXPECT_TRUE(m_Backend.GetMessageBoxes().empty());

        m_Manager.PostNewFrameRequest();
        ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetMessageBoxes().size() == 1; }));
        const auto box = m_Backend.GetMessageBoxes()[0];
        EXPECT_EQ(box.text.ToUtf8(), "ERROR: Cannot create ANY MORE threads!!!");
        EXPECT_EQ(box.caption.ToUtf8(), "VoskelProject");
        EXPECT_EQ(box.style, MB_OK);
        // The refused request must not have raised the count.
        OnMain([&] { EXPECT_EQ(m_Manager.GetThreadCount(), CThreadManager::kMaxThreads); });

        m_Backend.RequestClose(m_Backend.GetWindows()[5].id);
        ASSERT_TRUE(WaitForLiveWindows(CThreadManager::kMaxThreads - 1));
        // The window's end alone is not enough: the manager must have taken the frame off its
        // count too, or the next request would be refused again and bring a second box.
        ASSERT_TRUE(WaitForThreadCount(CThreadManager::kMaxThreads - 1));
        m_Manager.PostNewFrameRequest();
        ASSERT_TRUE(WaitForLiveWindows(CThreadManager::kMaxThreads));
        // The backend keeps closed windows in its list: the full set, plus the one opened in the
        // freed place. The refused request added none.
        EXPECT_EQ(m_Backend.GetWindows().size(), size_t{CThreadManager::kMaxThreads + 1});
        EXPECT_EQ(m_Backend.GetMessageBoxes().size(), 1u);
        // A window is counted once made and shown a moment later.
        EXPECT_TRUE(Backend::WaitUntil([&] {
            for (const auto& window : m_Backend.GetWindows())
                if (window.showCommand != SW_SHOWNORMAL)
                    return false;
            return true;
        }));

        // Quitting closes every frame; the last one ends the loop.
        m_Backend.PostToMainThread([&] { m_Manager.CloseAllFrames(); });
        ASSERT_TRUE(WaitForLiveWindows(0));
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(m_Manager.GetThreadCount(), 0);
}

TEST_F(ThreadManagerTest, AMessageBoxWaitingAtShutdownGetsCancelInsteadOfADeadlock)
{
    m_Backend.AddDialogAnswer(Backend::kHoldUntilCancelled);
    std::atomic<int32_t> answer{0};
    std::thread asking;
    const int32_t exitCode = RunWith("-i", [&] {
        ASSERT_TRUE(WaitForLiveWindows(1));
        // A thread waits for a box nobody answers, as a frame would.
        asking =
            std::thread([&] { answer = m_Backend.MessageBox(kNoWindow, CString(u"?"), CString(u"c"), MB_OKCANCEL); });
        // The box must be up before the loop is ended; one opened after the shutdown would be
        // answered at once and would not test the wait.
        ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetMessageBoxes().size() == 1; }));
        // The main loop is ended from outside while the frame lives.
        m_Backend.PostToMainThread([&] { m_Backend.QuitMainLoop(9); });
    });
    // Returns only because the shutdown answered the held box with Cancel.
    asking.join();
    EXPECT_EQ(exitCode, 0);  // the frame's own code, once shut down and joined
    EXPECT_EQ(answer.load(), kIdCancel);
    EXPECT_EQ(m_Manager.GetThreadCount(), 0);
    EXPECT_EQ(m_Backend.GetLiveWindowCount(), 0);
    // Later boxes are answered at once.
    EXPECT_EQ(m_Backend.MessageBox(kNoWindow, CString(u"?"), CString(u"c"), MB_OK), kIdCancel);
}

TEST_F(ThreadManagerTest, AShutdownRequestFromAnyThreadClosesEveryFrameAndNoneOpensAfterIt)
{
    m_Backend.AddDialogAnswer(Backend::kHoldUntilCancelled);
    std::atomic<int32_t> answer{0};
    std::thread asking;
    // Even a frame whose own close is disabled, while a box waits.
    const int32_t exitCode = RunWith("-i -d exit", [&] {
        ASSERT_TRUE(WaitForLiveWindows(1));
        asking =
            std::thread([&] { answer = m_Backend.MessageBox(kNoWindow, CString(u"?"), CString(u"c"), MB_OKCANCEL); });
        ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetMessageBoxes().size() == 1; }));
        // A short-lived thread that is neither the main loop's nor the driver's makes the request.
        std::thread([&] { m_Manager.RequestShutdown(); }).join();
        ASSERT_TRUE(WaitForLiveWindows(0));
    });
    asking.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(answer.load(), kIdCancel);
    EXPECT_EQ(m_Manager.GetThreadCount(), 0);
    // The same manager run once more after the shutdown returns at once; the window list below
    // still holds just the first, closed frame.
    EXPECT_EQ(m_Manager.Run({"-i"}, SW_SHOWNORMAL), 0);
    EXPECT_EQ(m_Backend.GetWindows().size(), 1u);
}

TEST_F(ThreadManagerTest, AFrameStartingDuringShutdownEndsWithoutShowingItsWindow)
{
    const int32_t exitCode = RunWith("-i", [&] {
        ASSERT_TRUE(WaitForLiveWindows(1));
        // Both calls are made in one turn of the main loop, so the second frame starts when the
        // shutdown has already been asked for.
        m_Backend.PostToMainThread([&] {
            m_Manager.Shutdown();
            m_Manager.AddThread({"-i"}, SW_SHOWNORMAL);
        });
        // Both end by themselves, and with them the loop.
        ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetWindows().size() == 2; }));
        // Waited for only after the second window was made; otherwise the count could be zero
        // between the first frame's end and the second's start.
        ASSERT_TRUE(WaitForLiveWindows(0));
    });
    EXPECT_EQ(exitCode, 0);
    const auto windows = m_Backend.GetWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[0].destroyed);
    EXPECT_TRUE(windows[1].destroyed);
    EXPECT_FALSE(windows[1].shown);
}

}  // namespace

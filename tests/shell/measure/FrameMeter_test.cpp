// The frame's measuring tools on a frame over the headless backend with
// headless players, on a presentation the writer saved.
#include "shell/measure/FrameMeter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BuiltInScene.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "playback/player/Player.h"
#include "shell/app/FrameOnLoop.h"
#include "shell/view/PlayerContainer.h"
#include "shell/view/PlayerServicesMaker.h"
#include "shell/view/PlayerView.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

using Backend = CHeadlessWindowBackend;

// Keeps every target it is asked to open and reports success without opening anything, so the
// report addresses can be read back. The lock lets a test poll Opened on one thread while Open is
// called on another.
class CRecordingLauncher : public IDesktopLauncher {
public:
    bool Open(const std::string& target) override
    {
        std::lock_guard hold(m_Lock);
        m_Opened.push_back(target);
        return true;
    }
    // Returns a copy made under the lock, so the caller can go through it while more targets
    // arrive.
    std::vector<std::string> Opened() const
    {
        std::lock_guard hold(m_Lock);
        return m_Opened;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Opened;
};

class FrameMeterTest : public testing::Test {
protected:
    // The store, launcher and services maker are put in place here, before a test body creates its
    // frame, so that the frame works with them from its start.
    FrameMeterTest()
    {
        SetRegistryStore(m_Store);
        SetDesktopLauncher(m_Launcher);
        SetPlayerServicesMaker([] { return CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless); });
        // The blank in the name is deliberate: the command line needs quotes around the path, and
        // the reports must still give the name whole.
        const std::string path = m_Files.Of("measured show.zm");
        SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), CString::FromAnsi(path.c_str()), EMediaFileIds::kGuids);
        // The -i option sets ignoreConfig. Tests append their own options after it.
        m_Fixture = "\"" + path + "\" -i";
    }
    // Takes the replacements out in the reverse order of their installation, before the members
    // that own them are released.
    ~FrameMeterTest() override
    {
        SetPlayerServicesMaker(nullptr);
        SetDesktopLauncher(nullptr);
        SetRegistryStore(nullptr);
    }
    // Looks the window up afresh on each call, so a polling caller sees its current state. An id
    // that is not in the list gives a default record.
    Backend::WindowRecord Window(FrameWindowId id) const
    {
        for (const auto& record : m_Backend.GetWindows())
            if (record.id == id)
                return record;
        return {};
    }
    // Picks out the speed reports by caption, in the order they were shown, so other message boxes
    // do not disturb the counts.
    std::vector<Backend::MessageBoxRecord> SpeedBoxes() const
    {
        std::vector<Backend::MessageBoxRecord> boxes;
        for (const auto& box : m_Backend.GetMessageBoxes())
            if (box.caption.ToUtf8() == "Speed Test")
                boxes.push_back(box);
        return boxes;
    }
    // Polls until the window is marked destroyed and returns false if the limit runs out first.
    // The limit is generous because loading and playing take real time.
    bool WaitForClose(FrameWindowId id) const
    {
        return Backend::WaitUntil([&] { return Window(id).destroyed; }, 30000);
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
    std::shared_ptr<CRecordingLauncher> m_Launcher = std::make_shared<CRecordingLauncher>();
    CScratchDirectory m_Files;
    std::string m_Fixture;
    Backend m_Backend;
};

TEST_F(FrameMeterTest, SpeedoPlaysTheFramesAtTheFixedTimeShowsTheFiguresAndCloses)
{
    struct Case {
        const char* values;
        bool efficiency;
    };
    // The values are start frame, end frame, frame time in milliseconds and an optional reference
    // time. Without the fourth the reference is 0 and the report has no efficiency line.
    for (const Case& c : {Case{"10 20 20", false}, Case{"10 20 20 1", true}}) {
        SCOPED_TRACE(c.values);
        // The backend outlives the rounds of this loop and keeps its records, so boxes and toggles
        // are compared with the counts from before the round.
        const size_t before = SpeedBoxes().size();
        const int32_t togglesBefore = m_Backend.GetCapsLockToggles();
        CFrameOnLoop running(m_Backend, m_Fixture + " -speedo " + c.values);
        // The frame closes itself once the figures have been shown. Waiting for the close
        // therefore also ensures that the box is on record before it is read.
        ASSERT_TRUE(WaitForClose(running.frame.GetWindow()));
        const auto boxes = SpeedBoxes();
        ASSERT_EQ(boxes.size(), before + 1);
        const std::string text = boxes.back().text.ToUtf8();
        RecordProperty(std::string("report ") + c.values, text);
        EXPECT_EQ(boxes.back().style, MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes.back().owner, kNoWindow);
        // Searching backwards from position 0 makes this a test of the beginning only. The
        // measured times differ from run to run, so the fixed parts of the text are checked one by
        // one.
        EXPECT_EQ(text.rfind("10 Frames (10-20) with 20ms frame time.\nThread: ", 0), 0u) << text;
        EXPECT_NE(text.find(" sec\nReal:  "), std::string::npos) << text;
        EXPECT_NE(text.find(" FPS)"), std::string::npos) << text;
        // Compares presence with expectation, so an efficiency line that is missing and one that
        // should not be there both fail.
        EXPECT_EQ(text.find("\nEfficiency: ") != std::string::npos, c.efficiency) << text;
        // Caps Lock was toggled at the first frame and back at the report.
        EXPECT_EQ(m_Backend.GetCapsLockToggles() - togglesBefore, 2);
    }
}

TEST_F(FrameMeterTest, TheLoadDurationAloneClosesTheFrame)
{
    CFrameOnLoop running(m_Backend, m_Fixture + " -loadDuration https://example.com/load");
    ASSERT_TRUE(WaitForClose(running.frame.GetWindow()));
    const auto opened = m_Launcher->Opened();
    ASSERT_EQ(opened.size(), 1u);
    // The reported name has lost its folder and extension. The check stops after "duration="
    // because the load time depends on the machine.
    EXPECT_EQ(opened[0].rfind("https://example.com/load?filename=measured show&duration=", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find(std::string("&buildversion=") + ZM_PROGRAM_VERSION), std::string::npos) << opened[0];
}

TEST_F(FrameMeterTest, WithBothTestsOnlyTheFrameRateReportClosesTheFrame)
{
    CFrameOnLoop running(m_Backend, m_Fixture +
                                        " -loadDuration https://example.com/load -speedTest 4 "
                                        "https://example.com/fps");
    const FrameWindowId window = running.frame.GetWindow();
    // Waits for the first report rather than for the close, to look at the window between the two.
    ASSERT_TRUE(Backend::WaitUntil([&] { return !m_Launcher->Opened().empty(); }, 30000));
    // The frame-rate test runs for 4 seconds from the first open: after the
    // load report the frame is still there.
    EXPECT_FALSE(Window(window).destroyed);
    ASSERT_TRUE(WaitForClose(window));
    auto opened = m_Launcher->Opened();
    ASSERT_EQ(opened.size(), 2u);
    // The frame-rate test's time includes the load, so on a slow machine its
    // report may come first.
    if (opened[0].rfind("https://example.com/fps?", 0) == 0)
        std::swap(opened[0], opened[1]);
    EXPECT_EQ(opened[0].rfind("https://example.com/load?", 0), 0u) << opened[0];
    EXPECT_EQ(opened[1].rfind("https://example.com/fps?filename=measured show&fps=", 0), 0u) << opened[1];
    // The duration here is the 4 seconds asked for on the command line, not a measured time, so it
    // can be checked exactly.
    EXPECT_NE(opened[1].find(std::string("&duration=4&buildversion=") + ZM_PROGRAM_VERSION), std::string::npos)
        << opened[1];
}

TEST_F(FrameMeterTest, TheDebugCommandsSetThePlayerAndTheStatusBar)
{
    CFrameOnLoop running(m_Backend, m_Fixture);
    const FrameWindowId window = running.frame.GetWindow();
    CPlayerContainer& container = running.frame.GetView()->GetContainer();
    // Reads one part of the status bar. A part that was never set gives "(none)", so waiting for
    // an empty text cannot succeed merely because nothing has been written yet.
    auto panel = [&](int32_t part) {
        const auto texts = Window(window).statusTexts;
        const auto found = texts.find(part);
        return found == texts.end() ? std::string("(none)") : found->second.ToUtf8();
    };

    // The effect of a command is waited for rather than checked at once, since the frame handles
    // it on its own loop.
    running.Command(ID_FRAME_TIME_FIRST);  // Shift+F2
    ASSERT_TRUE(Backend::WaitUntil([&] { return panel(2) == "1ms"; }));
    running.Command(ID_NORMAL_FRAME_TIME);  // Shift+F1
    ASSERT_TRUE(Backend::WaitUntil([&] { return panel(2).empty(); }));

    int32_t paced = -1;
    // Whether the player starts out paced is read rather than assumed, and the expectations below
    // follow from it: leaving pacing shows "MaxFPS", entering it clears the text.
    ASSERT_TRUE(container.PlayerOption(CPlayer::kOptionIsPaced, &paced));
    running.Command(ID_TOGGLE_RATE_LIMITER);
    ASSERT_TRUE(Backend::WaitUntil([&] { return panel(1) == (paced != 0 ? "MaxFPS" : ""); }));
    int32_t now = -1;
    // Read only after the panel has changed, when the toggle is known to have been handled.
    container.PlayerOption(CPlayer::kOptionIsPaced, &now);
    EXPECT_EQ(now, paced != 0 ? 0 : 1);

    // The display: four parts from the window's width, the figures every 250 ms.
    running.Command(ID_SHOW_FRAME_RATE);
    ASSERT_TRUE(Backend::WaitUntil([&] { return panel(3).rfind("FPS: ", 0) == 0; }));
    // Part edges are counted from the right side of the window, here 290, 350 and 390 for a width
    // of 640. The -1 lets the last part run to the right border.
    EXPECT_EQ(Window(window).statusParts, (std::vector<int32_t>{640 - 350, 640 - 290, 640 - 250, -1}));
    EXPECT_NE(panel(3).find(" [Min:"), std::string::npos) << panel(3);
    // A resized window moves the parts with its new width.
    EXPECT_TRUE(m_Backend.ResizeFrame(window, 900, 500));
    ASSERT_TRUE(Backend::WaitUntil([&] {
        return Window(window).statusParts == std::vector<int32_t>{900 - 350, 900 - 290, 900 - 250, -1};
    }));
    running.Command(ID_SHOW_FRAME_RATE);
    // The same command switches the display off again, which brings back the single part over the
    // full width.
    ASSERT_TRUE(Backend::WaitUntil([&] { return Window(window).statusParts == std::vector<int32_t>{-1}; }));
    EXPECT_FALSE(running.frame.GetMeter().IsDisplayOn());
    // With the display off a resize keeps the one part.
    EXPECT_TRUE(m_Backend.ResizeFrame(window, 700, 500));
    // This wait is meant to run out. Its 300 ms are longer than the 250 ms between two updates of
    // the figures, so a late update that split the bar again would be noticed.
    EXPECT_FALSE(Backend::WaitUntil([&] { return Window(window).statusParts != std::vector<int32_t>{-1}; }, 300));
}

}  // namespace

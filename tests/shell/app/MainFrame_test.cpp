// The frame on its own thread over the headless backend, with headless
// players: how it opens presentations (options, dialog, recent entry, drop,
// another program's request), its title and recent list, closing, and its
// placement from one start to the next.
#include "shell/app/MainFrame.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "BuiltInScene.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/net/SourceName.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "playback/player/Player.h"
#include "playback/player/RenderContext.h"
#include "render/probe/RendererProbe.h"
#include "shell/app/FrameOnLoop.h"
#include "shell/app/MainFrameFixture.h"
#include "shell/app/ManagerRun.h"
#include "shell/app/ThreadManager.h"
#include "shell/frame/FrameCommands.h"
#include "shell/frame/FrameTexts.h"
#include "shell/frame/LoadRequestChannel.h"
#include "shell/frame/ProjectorHook.h"
#include "shell/frame/WindowPlacement.h"
#include "shell/prefs/FileVersion.h"
#include "shell/view/PlayerContainer.h"
#include "shell/view/PlayerServicesMaker.h"
#include "shell/view/PlayerView.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

TEST_F(MainFrameTest, TheFileOptionGivesTheTitleAndTheRecentListOnceLoaded)
{
    const CString fixture = Fixture("fixture.zm");
    RunWith(fixture.ToUtf8() + " -i", [&] {
        const FrameWindowId window = LiveWindow();
        ASSERT_NE(window, kNoWindow);
        EXPECT_TRUE(WaitForTitle(window, "fixture.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
        EXPECT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1) == fixture; }));
    });
}

TEST_F(MainFrameTest, OnlyOneDroppedPresentationOpensWhateverTheCaseOfItsExtension)
{
    const CString upper = Fixture("Y.ZM");
    const CString other = Fixture("other.zm");
    RunWith("-i", [&] {
        const FrameWindowId window = LiveWindow();
        ASSERT_NE(window, kNoWindow);
        EXPECT_TRUE(WaitForTitle(window, "Zevro Player 3"));
        // A text file, two presentations at once and something not local are ignored.
        m_Backend.DropFiles(window, {m_Files.TextOf("x.txt")});
        m_Backend.DropFiles(window, {upper, other});
        m_Backend.DropFiles(window, {CString()});
        m_Backend.DropFiles(window, {upper});
        EXPECT_TRUE(WaitForTitle(window, "Y.ZM - Zevro Player 3")) << TitleOf(window).ToUtf8();
        EXPECT_EQ(StoredRecent(1), upper);
        EXPECT_TRUE(StoredRecent(2).IsEmpty());
    });
}

TEST_F(MainFrameTest, AnotherProgramsRequestOpensItsFileInTheRunningFrame)
{
    const CString fixture = Fixture("asked.zm");
    RunWith("-i", [&] {
        const FrameWindowId window = LiveWindow();
        ASSERT_NE(window, kNoWindow);
        const std::string socket = FrameSocket();
        ASSERT_FALSE(socket.empty());
        // Only the user may reach the socket's folder.
        struct stat folder {};
        ASSERT_EQ(::stat(m_Runtime.Of("zmplayer").c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);

        int32_t result = -1;
        ASSERT_TRUE(SendLoadRequest(socket, {CLoadRequest::kOpen, 0, fixture}, result));
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(WaitForTitle(window, "asked.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
        // A missing file fails and stays out of the list.
        ASSERT_TRUE(SendLoadRequest(socket, {CLoadRequest::kOpen, 0, m_Files.TextOf("missing.zm")}, result));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(StoredRecent(1), fixture);
        EXPECT_TRUE(StoredRecent(2).IsEmpty());
        // The size lock goes the same way.
        ASSERT_TRUE(SendLoadRequest(socket, {CLoadRequest::kSizeLock, 1, CString()}, result));
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(m_Backend.GetWindows().back().sizeLocked);
    });
    // The socket goes with the frame.
    EXPECT_TRUE(ListLoadRequestSockets().empty());
}

TEST_F(MainFrameTest, TheOpenDialogAndTheRecentEntriesOpenTheirFilesAndAMissingEntryBeeps)
{
    const CString first = Fixture("first.zm");
    const CString second = Fixture("second.zm");
    RegistryWriteString(kRecentKey, CString(u"Document1"), first);
    RegistryWriteDWORD(kRecentKey, CString(u"DocumentCount"), 12);
    m_Backend.AddOpenFileName(second);
    CFrameOnLoop f(m_Backend, "-i");
    const FrameWindowId window = f.frame.GetWindow();

    f.Command(ID_FILE_OPEN);
    EXPECT_TRUE(WaitForTitle(window, "second.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
    ASSERT_EQ(m_Backend.GetOpenFilters().size(), 1u);
    EXPECT_EQ(m_Backend.GetOpenFilters()[0].ToUtf8(), "Zevro Media Files (*.zm)");
    EXPECT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1) == second && StoredRecent(2) == first; }));

    // The second entry (the first file) moves back to the top once it has loaded.
    f.Command(ID_FILE_MRU_FIRST + 1);
    EXPECT_TRUE(WaitForTitle(window, "first.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
    EXPECT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1) == first && StoredRecent(2) == second; }));

    // No third entry, and a declined dialog: a beep, nothing opened.
    f.Command(ID_FILE_MRU_FIRST + 2);
    f.Command(ID_FILE_OPEN);
    EXPECT_TRUE(
        Backend::WaitUntil([&] { return m_Backend.GetBeepCount() == 1 && m_Backend.GetOpenFilters().size() == 2; }));
    EXPECT_EQ(TitleOf(window).ToUtf8(), "first.zm - Zevro Player 3");
}

TEST_F(MainFrameTest, AHostileFileGivenAtStartShowsTheErrorScreenAndTakesNeitherTitleNorRecentList)
{
    const CString earlier = Fixture("earlier.zm");
    const std::string valid = m_Files.Read("earlier.zm");
    std::string random(4000, '\0');
    uint32_t seed = 12345;
    for (char& c : random)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::string flipped = valid;
    flipped[0] = static_cast<char>(flipped[0] ^ 0x01);
    const std::pair<const char*, std::string> files[] = {{"random.zm", random},
                                                         {"empty.zm", ""},
                                                         {"truncated.zm", valid.substr(0, valid.size() / 2)},
                                                         {"flipped.zm", flipped}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        m_Files.Write(name, bytes);
        RegistryWriteString(kRecentKey, CString(u"Document1"), earlier);
        CFrameOnLoop f(m_Backend, m_Files.Of(name) + " -i");
        const FrameWindowId window = f.frame.GetWindow();
        EXPECT_EQ(f.frame.GetView()->GetContainer().GetErrorScreen().code, CPlayerContainer::kErrorLoadFailed);
        EXPECT_TRUE(Backend::WaitUntil([&] {
            for (const auto& view : m_Backend.GetViews())
                if (view.frame == window && !view.destroyed && view.image)
                    return true;
            return false;
        }));
        // A "loaded" time wrongly posted by the failed open is handled by now.
        EXPECT_TRUE(f.HandledWhatWasPosted());
        EXPECT_EQ(TitleOf(window).ToUtf8(), "Zevro Player 3");
        EXPECT_EQ(StoredRecent(1), earlier);
        EXPECT_TRUE(StoredRecent(2).IsEmpty());
    }
}

// A presentation that loads but that no renderer allowed can show here
// (DirectX7 alone chosen, on a machine whose GL gives it no device) fails
// like one that does not load, though it loaded ahead of the window: the
// error screen, the program's name as the title, no recent entry.
TEST_F(MainFrameTest, APresentationNoAllowedRendererCanShowTakesNeitherTitleNorRecentList)
{
    const CString earlier = Fixture("earlier.zm");
    const CString chosen = Fixture("chosen.zm");
    RegistryWriteString(kRecentKey, CString(u"Document1"), earlier);
    CScopedRecordingLog log;
    {
        CFrameOnLoop f(m_Backend, chosen.ToUtf8() + " -i -fr DX7");
        const FrameWindowId window = f.frame.GetWindow();
        CPlayerContainer& container = f.frame.GetView()->GetContainer();
        EXPECT_TRUE(
            Backend::WaitUntil([&] { return container.GetErrorScreen().code == CPlayerContainer::kErrorNoRenderer; }));
        EXPECT_TRUE(f.HandledWhatWasPosted());
        EXPECT_EQ(TitleOf(window).ToUtf8(), "Zevro Player 3");
        EXPECT_EQ(StoredRecent(1), earlier);
        EXPECT_TRUE(StoredRecent(2).IsEmpty());
    }
    // The renderers the option switched off stay off for the process.
    CRendererProbe::ResetForTest();
    // The log names the file and why it cannot be shown.
    const std::u16string expected = u"PLAYER: Error shown 0x800438D0 for " + chosen.ToU16String() +
                                    u": A Fatal Error Occurred; the renderer chosen, DirectX7, is not available on "
                                    u"this machine";
    std::string shown;
    for (const CLoggedEntry& entry : log.GetEntries())
        if (entry.text.find(u"Error shown") != std::u16string::npos)
            shown += CString(entry.text.c_str()).ToUtf8() + "\n";
    EXPECT_EQ(shown, CString(expected.c_str()).ToUtf8() + "\n");
}

// What fails to open over a playing presentation ends it and shows the error
// screen: the title no longer names the presentation that went, nor the file
// that failed; the recent list keeps what loaded. A file that fails while
// it loads (a drop loads on its own thread) and one that fails at once alike.
TEST_F(MainFrameTest, WhatFailsToOpenOverAPlayingPresentationLeavesTheProgramsNameAsTheTitle)
{
    const CString playing = Fixture("playing.zm");
    const std::string valid = m_Files.Read("playing.zm");
    m_Files.Write("broken.zm", valid.substr(0, valid.size() / 2));
    const struct {
        const char* how;
        std::function<void(FrameWindowId)> open;
    } cases[] = {
        {"dropped", [&](FrameWindowId window) { m_Backend.DropFiles(window, {m_Files.TextOf("broken.zm")}); }},
        {"asked for",
         [&](FrameWindowId) {
             int32_t result = -1;
             const CLoadRequest request{CLoadRequest::kOpen, 1, m_Files.TextOf("missing.zm")};
             EXPECT_TRUE(SendLoadRequest(FrameSocket(), request, result));
             EXPECT_EQ(result, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RunWith(playing.ToUtf8() + " -i", [&] {
            const FrameWindowId window = LiveWindow();
            ASSERT_TRUE(WaitForTitle(window, "playing.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
            ASSERT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1) == playing; }));
            c.open(window);
            EXPECT_TRUE(WaitForTitle(window, "Zevro Player 3")) << TitleOf(window).ToUtf8();
            EXPECT_EQ(StoredRecent(1), playing);
            EXPECT_TRUE(StoredRecent(2).IsEmpty());
        });
    }
}

TEST_F(MainFrameTest, WithExitDisabledTheUsersCloseOnlyBeepsButTheProgramsCloseEndsTheFrame)
{
    CFrameOnLoop f(m_Backend, "-i -d exit");
    // As the GUI thread tells it of the close box.
    f.frame.OnCloseRequested();
    ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetBeepCount() == 1; }));
    EXPECT_EQ(m_Backend.GetLiveWindowCount(), 1);
    f.loop.PostMessage(&f.frame, WM_CLOSE, 1);
    EXPECT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetLiveWindowCount() == 0; }));
}

TEST_F(MainFrameTest, ThePlacementIsSavedOnCloseAndRestoredOnTheNextStart)
{
    // The first start: nothing saved, the work area less 100 pixels.
    RunWith("-i", [&] {
        const FrameWindowId window = LiveWindow();
        ASSERT_NE(window, kNoWindow);
        const CWindowRect first = m_Backend.GetWindows().back().rect;
        EXPECT_EQ(first.left, 100);
        EXPECT_EQ(first.bottom, 700);
        // The user moves the window and minimises it.
        m_Backend.SetWindowRect(window, {30, 40, 530, 440}, false);
        m_Backend.ShowWindow(window, SW_SHOWMINIMIZED);
    });
    CWindowPlacement saved{CWindowRect{}};
    ASSERT_TRUE(saved.Load(CString(u"Software\\Zevro\\ZMPlayer"), CString(u"MainFrame")));
    EXPECT_EQ(saved.showCommand, SW_SHOWMINIMIZED);
    EXPECT_EQ(saved.normal.left, 30);
    EXPECT_EQ(saved.normal.bottom, 440);

    // The next start comes back there, shown normally rather than minimised.
    RunWith("-i", [&] {
        const FrameWindowId window = LiveWindow();
        ASSERT_NE(window, kNoWindow);
        const auto record = m_Backend.GetWindows().back();
        EXPECT_EQ(record.rect.left, 30);
        EXPECT_EQ(record.rect.top, 40);
        EXPECT_EQ(record.rect.Width(), 500);
        EXPECT_EQ(record.showCommand, SW_SHOWNORMAL);
    });
    // A full-screen frame leaves the stored placement alone.
    RunWith("-i -v full", [&] {
        const FrameWindowId window = LiveWindow();
        m_Backend.SetWindowRect(window, {0, 0, 1280, 800}, false);
    });
    ASSERT_TRUE(saved.Load(CString(u"Software\\Zevro\\ZMPlayer"), CString(u"MainFrame")));
    EXPECT_EQ(saved.normal.left, 30);
}

// An appended presentation as a projector reader would hand it over.
class CFakeProjector : public IProjectorPresentation {
public:
    CFakeProjector(CString file, std::atomic<int32_t>& released) : m_File(std::move(file)), m_Released(released)
    {
        m_Info.name = CString(u"Cube Show");
    }
    const CProjectorInfo& GetInfo() const override { return m_Info; }
    bool Open(CPlayerContainer& container, const CString& sourceName, int32_t flags) override
    {
        EXPECT_FALSE(sourceName.IsEmpty());
        return container.OpenFile(m_File, flags);
    }
    void ReleaseConnection() override { ++m_Released; }

private:
    CString m_File;
    CProjectorInfo m_Info;
    std::atomic<int32_t>& m_Released;
};

TEST_F(MainFrameTest, AProjectorFrameShowsItsProgramsNameAndKeepsNoRecentList)
{
    const CString fixture = Fixture("appended.zm");
    std::atomic<int32_t> released{0};
    SetProjectorReader([&] {
        CProjectorRead read;
        read.presentation = std::make_unique<CFakeProjector>(fixture, released);
        return read;
    });
    RunWith("-i", [&] {
        const FrameWindowId window = LiveWindow();
        ASSERT_NE(window, kNoWindow);
        EXPECT_TRUE(WaitForTitle(window, "Cube Show"));
        EXPECT_TRUE(Backend::WaitUntil([&] { return released.load() == 1; }));
        // A drop is no way in for a projector.
        m_Backend.DropFiles(window, {Fixture("dropped.zm")});
    });
    EXPECT_TRUE(StoredRecent(1).IsEmpty());

    // A program that cannot be read says so and opens no window.
    SetProjectorReader([] {
        CProjectorRead read;
        read.failed = true;
        return read;
    });
    EXPECT_EQ(RunWith("-i", [] {}), 0);
    SetProjectorReader(nullptr);
    const auto boxes = m_Backend.GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(), "Error with file");
    EXPECT_EQ(boxes[0].caption.ToUtf8(), "Application Error");
    EXPECT_EQ(boxes[0].style, MB_ICONHAND);
    EXPECT_EQ(m_Backend.GetLiveWindowCount(), 0);
}

// Frames open addresses on their own threads.
class CRecordingLauncher : public IDesktopLauncher {
public:
    bool Open(const std::string& target) override
    {
        std::lock_guard hold(lock);
        opened.push_back(target);
        return true;
    }
    // With holdsFlights, a launch ends only when the test says so.
    bool OpenUntilEnded(const std::string& target, std::function<void()> ended) override
    {
        Open(target);
        std::lock_guard hold(lock);
        if (holdsFlights)
            flights.push_back(std::move(ended));
        else
            ended();
        return true;
    }
    void EndFlights()
    {
        std::vector<std::function<void()>> ending;
        {
            std::lock_guard hold(lock);
            ending.swap(flights);
        }
        for (auto& ended : ending)
            ended();
    }
    size_t Count()
    {
        std::lock_guard hold(lock);
        return opened.size();
    }
    std::mutex lock;
    std::vector<std::string> opened;
    bool holdsFlights = false;
    std::vector<std::function<void()>> flights;
};

TEST_F(MainFrameTest, TheScriptBoxesGoThroughTheBackendWithTheirCaptions)
{
    // The script-error box shows only with the preference, until Cancel.
    RegistryWriteDWORD(CString(u"Software\\Zevro\\Client\\3.0\\Preferences"), CString(u"EnableScriptDebugger"), 1);
    CMainFrame frame(m_Backend);
    frame.Alert(CString(u"hello"));
    m_Backend.AddDialogAnswer(kIdOk);
    m_Backend.AddDialogAnswer(kIdCancel);
    EXPECT_EQ(frame.Confirm(CString(u"sure?")), 1);
    EXPECT_EQ(frame.Confirm(CString(u"sure?")), 0);
    CScriptErrorReport report;
    report.message = CString(u"x is not defined");
    report.fileName = CString(u"behavior.js");
    report.line = 12;
    m_Backend.AddDialogAnswer(kIdRetry);
    m_Backend.AddDialogAnswer(kIdCancel);
    frame.ReportScriptError(report);
    frame.ReportScriptError(report);
    frame.ReportScriptError(report);

    const auto boxes = m_Backend.GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].caption.ToUtf8(), "Zevro Script Alert");
    EXPECT_EQ(boxes[0].text.ToUtf8(), "hello");
    EXPECT_EQ(boxes[1].caption.ToUtf8(), "Zevro Script Confirm");
    EXPECT_EQ(boxes[1].style, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[3].caption.ToUtf8(), "Zevro Script Error");
    EXPECT_EQ(boxes[3].style, 0x15u);
    EXPECT_EQ(boxes[3].text.ToUtf8(),
              "Script Error: x is not defined(12)\r\n\r\nbehavior.js\r\nPress Retry to continue or Cancel to "
              "suppress additional error messages.");

    // Without the preference no box at all.
    SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
    CMainFrame quiet(m_Backend);
    quiet.ReportScriptError(report);
    EXPECT_EQ(m_Backend.GetMessageBoxes().size(), 5u);
}

TEST_F(MainFrameTest, NavigateHandsOnlyWebAndMailAddressesToTheDesktop)
{
    auto launcher = std::make_shared<CRecordingLauncher>();
    SetDesktopLauncher(launcher);
    CMainFrame frame(m_Backend);
    CManualTimeSource time;
    frame.GetLaunchGate().SetTimeSource(time);
    const std::pair<const char16_t*, uint8_t> addresses[] = {{u"https://example.com/a?b=1", 1},
                                                             {u"MAILTO:someone@example.com", 1},
                                                             {u"file:///etc/passwd", 0},
                                                             {u"/usr/bin/xterm", 0},
                                                             {u"-e rm", 0},
                                                             {u"javascript:alert('http://x')", 0}};
    for (const auto& [address, opened] : addresses) {
        CNavigateRequest request;
        request.url = CString(address);
        EXPECT_EQ(frame.Navigate(request), opened) << CString(address).ToUtf8();
        time.AdvanceMilliseconds(CLaunchGate::kShortestGapMilliseconds);
    }
    SetDesktopLauncher(nullptr);
    EXPECT_EQ(launcher->opened, (std::vector<std::string>{"https://example.com/a?b=1", "MAILTO:someone@example.com"}));
}

// A presentation that navigates as fast as it can starts one launcher, and
// the next only once that one has ended and a second has passed.
TEST_F(MainFrameTest, NavigateStartsOneLauncherAtATime)
{
    auto launcher = std::make_shared<CRecordingLauncher>();
    launcher->holdsFlights = true;
    SetDesktopLauncher(launcher);
    CMainFrame frame(m_Backend);
    CManualTimeSource time;
    frame.GetLaunchGate().SetTimeSource(time);
    CNavigateRequest request;
    request.url = CString(u"https://example.com/");
    int opened = 0;
    for (int i = 0; i < 200; ++i)
        opened += frame.Navigate(request);
    EXPECT_EQ(opened, 1);
    time.AdvanceMilliseconds(CLaunchGate::kShortestGapMilliseconds);
    EXPECT_EQ(frame.Navigate(request), 0);
    launcher->EndFlights();
    EXPECT_EQ(frame.Navigate(request), 1);
    SetDesktopLauncher(nullptr);
    EXPECT_EQ(launcher->Count(), 2u);
}

CHeadlessWindowBackend::WindowRecord RecordOf(Backend& backend, FrameWindowId window)
{
    for (const auto& record : backend.GetWindows())
        if (record.id == window)
            return record;
    return {};
}
CCommandState StateOf(Backend& backend, FrameWindowId window, uint32_t command)
{
    const auto record = RecordOf(backend, window);
    auto found = record.states.find(command);
    return found == record.states.end() ? CCommandState{} : found->second;
}

TEST_F(MainFrameTest, TheCommandsDoTheirWorkAndTheirItemsFollow)
{
    auto launcher = std::make_shared<CRecordingLauncher>();
    SetDesktopLauncher(launcher);
    const CString fixture = Fixture("fixture.zm");
    m_Backend.SetScreenRect({0, 0, 1280, 800});
    CFrameOnLoop f(m_Backend, fixture.ToUtf8() + " -i");
    const FrameWindowId window = f.frame.GetWindow();
    ASSERT_TRUE(WaitForTitle(window, "fixture.zm - Zevro Player 3"));
    auto state = [&](uint32_t command) { return StateOf(m_Backend, window, command); };
    auto rect = [&] { return RecordOf(m_Backend, window).rect; };
    auto mode = [&] { return RecordOf(m_Backend, window).viewMode.mode; };
    ASSERT_TRUE(Backend::WaitUntil([&] { return state(ID_CONTROL_PAUSE).enabled; }));

    // The popup never offers a renderer this system lacks; OpenGL is the one chosen.
    EXPECT_EQ(FindMenuCommand(RecordOf(m_Backend, window).popupMenu, ID_RENDERER_DX9), nullptr);
    EXPECT_FALSE(m_Backend.ChooseMenuItem(window, ID_RENDERER_DX9));
    EXPECT_TRUE(state(ID_RENDERER_OPENGL).checked);
    // The software item is offered exactly when the renderer probe found the software renderer.
    const bool software = f.frame.GetView()->GetContainer().IsRendererAvailable(CRendererInfo::kSoftware);
    EXPECT_EQ(state(ID_RENDERER_SOFTWARE).enabled, software);

    // The pause item toggles from the menu and back from the keyboard.
    const bool paused = state(ID_CONTROL_PAUSE).checked;
    EXPECT_TRUE(m_Backend.ChooseMenuItem(window, ID_CONTROL_PAUSE));
    EXPECT_TRUE(Backend::WaitUntil([&] { return state(ID_CONTROL_PAUSE).checked != paused; }));
    EXPECT_TRUE(m_Backend.PressKey(window, 'P', kAccelControl));
    EXPECT_TRUE(Backend::WaitUntil([&] { return state(ID_CONTROL_PAUSE).checked == paused; }));
    // A change of the play state that no command made (as a script's pause
    // would) shows at once; nothing else wakes the frame here.
    CPlayer* player = f.frame.GetView()->GetContainer().GetPlayer();
    ASSERT_NE(player, nullptr);
    for (const bool pause : {!paused, paused, !paused, paused}) {
        if (pause)
            player->DoPause();
        else
            player->Play();
        EXPECT_TRUE(Backend::WaitUntil([&] { return state(ID_CONTROL_PAUSE).checked == pause; })) << pause;
    }
    EXPECT_TRUE(m_Backend.ChooseMenuItem(window, ID_CONTROL_RESTART));

    // Normal, full screen, normal: back where it was.
    const CWindowRect normal = rect();
    EXPECT_TRUE(m_Backend.PressKey(window, 0x7A, 0));
    ASSERT_TRUE(Backend::WaitUntil([&] { return mode() == kViewModeFullScreen; }));
    EXPECT_TRUE(RecordOf(m_Backend, window).viewMode.topmost);
    EXPECT_EQ((std::vector<int32_t>{rect().left, rect().top, rect().Width(), rect().Height()}),
              (std::vector<int32_t>{-1, -2, 1284, 805}));
    EXPECT_TRUE(
        Backend::WaitUntil([&] { return state(ID_VIEW_FULLSCREEN).checked && !state(ID_VIEW_NORMAL).checked; }));
    EXPECT_TRUE(m_Backend.PressKey(window, 0x1B, 0));
    ASSERT_TRUE(Backend::WaitUntil([&] { return mode() == kViewModeNormal; }));
    EXPECT_EQ(rect().left, normal.left);
    EXPECT_EQ(rect().Width(), normal.Width());
    EXPECT_EQ(rect().Height(), normal.Height());

    // Compact has the normal size, centred; trips there and back (one of them
    // through full screen) leave the window as it stood, every time.
    auto place = [&] {
        const CWindowRect r = rect();
        return std::vector<int32_t>{r.left, r.top, r.Width(), r.Height()};
    };
    const std::vector<int32_t> stood = place();
    for (int trip = 1; trip <= 4; ++trip) {
        EXPECT_TRUE(m_Backend.PressKey(window, 0x79, 0));
        ASSERT_TRUE(Backend::WaitUntil([&] { return mode() == kViewModeCompact; })) << trip;
        EXPECT_EQ(place(), (std::vector<int32_t>{(1280 - stood[2]) / 2, (800 - stood[3]) / 2, stood[2], stood[3]}))
            << trip;
        if (trip == 4) {
            EXPECT_TRUE(m_Backend.PressKey(window, 0x7A, 0));
            ASSERT_TRUE(Backend::WaitUntil([&] { return mode() == kViewModeFullScreen; }));
        }
        EXPECT_TRUE(m_Backend.PressKey(window, 0x1B, 0));
        ASSERT_TRUE(Backend::WaitUntil([&] { return mode() == kViewModeNormal; })) << trip;
        EXPECT_EQ(place(), stood) << trip;
    }

    // Open asks for a file; About opens the about page.
    const size_t asked = m_Backend.GetOpenFilters().size();
    EXPECT_TRUE(m_Backend.PressKey(window, 'O', kAccelControl));
    EXPECT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetOpenFilters().size() == asked + 1; }));
    EXPECT_TRUE(m_Backend.ChooseMenuItem(window, ID_APP_ABOUT));
    EXPECT_TRUE(Backend::WaitUntil([&] { return launcher->Count() == 1; }));
    SetDesktopLauncher(nullptr);
}

TEST_F(MainFrameTest, WithSwitchingDisabledTheFrameKeepsTheViewItStartedIn)
{
    const CString fixture = Fixture("fixture.zm");
    CFrameOnLoop f(m_Backend, fixture.ToUtf8() + " -i -v full -d switch");
    const FrameWindowId window = f.frame.GetWindow();
    ASSERT_TRUE(WaitForTitle(window, "fixture.zm - Zevro Player 3"));
    EXPECT_EQ(RecordOf(m_Backend, window).viewMode.mode, kViewModeFullScreen);
    EXPECT_FALSE(StateOf(m_Backend, window, ID_VIEW_NORMAL).enabled);
    EXPECT_FALSE(m_Backend.ChooseMenuItem(window, ID_VIEW_NORMAL));
    const int32_t changes = RecordOf(m_Backend, window).viewModeChanges;
    EXPECT_TRUE(m_Backend.PressKey(window, 0x1B, 0));
    EXPECT_TRUE(m_Backend.PressKey(window, 0x79, 0));
    f.Command(ID_VIEW_COMPACT);
    // A missing recent entry beeps: once heard, the keys before it have run.
    const int32_t beeps = m_Backend.GetBeepCount();
    f.Command(ID_FILE_MRU_LAST);
    ASSERT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetBeepCount() > beeps; }));
    EXPECT_EQ(RecordOf(m_Backend, window).viewModeChanges, changes);
    EXPECT_EQ(f.frame.GetViewMode(), kViewModeFullScreen);
}

TEST_F(MainFrameTest, ThePopupMenuOpensAtTheClickOrForTheKeyAtTheCursorOrTheViewsCentre)
{
    CFrameOnLoop f(m_Backend, "-i");
    const FrameWindowId window = f.frame.GetWindow();
    auto popups = [&] { return m_Backend.GetPopupMenus(); };
    m_Backend.RequestContextMenu(window, 100, 50, false);
    m_Backend.SetCursorPosition(700, 700);
    m_Backend.RequestContextMenu(window, 0, 0, true);
    ASSERT_TRUE(Backend::WaitUntil([&] { return popups().size() == 2; }));
    m_Backend.SetCursorPosition(30, 40);
    m_Backend.RequestContextMenu(window, 0, 0, true);
    ASSERT_TRUE(Backend::WaitUntil([&] { return popups().size() == 3; }));
    const CWindowRect area = RecordOf(m_Backend, window).rect;
    EXPECT_EQ(popups()[0].x, 100);
    EXPECT_EQ(popups()[0].y, 50);
    EXPECT_EQ(popups()[1].x, area.left + area.Width() / 2);
    EXPECT_EQ(popups()[1].y, area.top + area.Height() / 2);
    EXPECT_EQ(popups()[2].x, 30);
    EXPECT_EQ(popups()[2].y, 40);
}

TEST_F(MainFrameTest, ATickedAlertSilencesTheNextAndThePromptGivesItsWholeText)
{
    CMainFrame frame(m_Backend);
    m_Backend.AddAlertAnswer(true);
    frame.Alert(CString(u"first"));
    frame.Alert(CString(u"second"));
    const auto boxes = m_Backend.GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(), "first");
    EXPECT_EQ(boxes[0].caption.ToUtf8(), "Zevro Script Alert");

    // The default text comes back when the user leaves it; a long answer is
    // cut to the field's 255 characters; a small buffer gets what fits, terminated.
    const std::u16string longText(300, u'x');
    m_Backend.AddPromptAnswer(CString(u"typed"));
    m_Backend.AddPromptAnswer(CString(longText));
    m_Backend.AddPromptAnswer(CString(u"abcdef"));
    char16_t buffer[512];
    frame.Prompt(CString(u"name?"), CString(u"abc"), 512, buffer);
    EXPECT_EQ(std::u16string(buffer), u"typed");
    frame.Prompt(CString(u"name?"), CString(u"abc"), 512, buffer);
    EXPECT_EQ(std::u16string(buffer), longText.substr(0, 255));
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    frame.Prompt(CString(u"name?"), CString(u"abc"), 4, buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    frame.Prompt(CString(u"name?"), CString(u"abc"), 512, buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    ASSERT_EQ(m_Backend.GetPrompts().size(), 4u);
    EXPECT_EQ(m_Backend.GetPrompts()[0].defaultText.ToUtf8(), "abc");
}

TEST_F(MainFrameTest, AnOldPresentationsWarningShowsUntilTheUserTicksItsBox)
{
    CMainFrame frame(m_Backend);
    // Unticked it comes again; ticked it is written down and never shows again.
    m_Backend.AddAlertAnswer(false);
    m_Backend.AddAlertAnswer(true);
    for (int i = 0; i < 3; ++i)
        frame.Notify(IPlayerHost::kNotifyModal, 0);
    const auto boxes = m_Backend.GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption.ToUtf8(), "Warning");
    EXPECT_EQ(boxes[0].text.ToUtf8().rfind("This presentation was created in an older version of Zevro Studio.", 0),
              0u);
    uint32_t stored = 0;
    EXPECT_TRUE(RegistryReadDWORD(CString(u"Software\\Zevro\\Client\\3.0\\Preferences"),
                                  CString(u"DeprecatedPresentationWarning"), stored));
    EXPECT_EQ(stored, 1u);
}

TEST_F(MainFrameTest, TheAboutItemsNameTheProgramsVersion)
{
    CFrameOnLoop f(m_Backend, "-i");
    const auto record = RecordOf(m_Backend, f.frame.GetWindow());
    for (const CMenuItem* menu : {&record.menuBar, &record.popupMenu}) {
        const CMenuItem* about = FindMenuCommand(*menu, ID_APP_ABOUT);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(CString(about->text).ToUtf8(),
                  "About Zevro Player " + GetProgramVersion().ToString().ToUtf8() + " ...");
    }
}

}  // namespace

// The player's key state, asked on another thread as the control thread
// asks it, follows the key events the view takes on the frame thread, by
// the scripts' key codes; losing the input lets every key up.
TEST_F(MainFrameTest, ThePlayersKeyStateFollowsTheViewsKeyEvents)
{
    CFrameOnLoop f(m_Backend, "-i");
    CPlayerView* view = f.frame.GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Backend::WaitUntil([&] { return view->GetContainer().GetPlayer() != nullptr; }));
    CPlayer* player = view->GetContainer().GetPlayer();
    auto key = [&](CViewInputEvent::EKind kind, int32_t virtualKey) {
        CViewInputEvent event;
        event.kind = kind;
        event.virtualKey = virtualKey;
        EXPECT_TRUE(m_Backend.FeedViewInput(view->GetWindow(), event));
    };
    using EKind = CViewInputEvent::EKind;
    EXPECT_FALSE(player->IsKeyDown(65));
    key(EKind::kKeyDown, 0x41);
    key(EKind::kKeyDown, 0x70);  // F1
    EXPECT_TRUE(Backend::WaitUntil([&] { return player->IsKeyDown(65) && player->IsKeyDown(131); }));
    EXPECT_FALSE(player->IsKeyDown(66));
    EXPECT_FALSE(player->IsKeyDown(-1));
    key(EKind::kKeyUp, 0x41);
    EXPECT_TRUE(Backend::WaitUntil([&] { return !player->IsKeyDown(65); }));
    EXPECT_TRUE(player->IsKeyDown(131));
    f.loop.PostMessage(view, WM_VIEW_CANCEL_CAPTURE);
    EXPECT_TRUE(Backend::WaitUntil([&] { return !player->IsKeyDown(131); }));
}

// When the program loses the input, the cooperative value decides whether
// the presentation pauses; a pause of the user's own outlasts the switch.
TEST_F(MainFrameTest, LosingTheInputPausesByTheCooperativeValueAndReleasesHeldKeys)
{
    struct Case {
        const char* options;
        bool userPauses;
        bool playsWhileInactive;
        bool playsWhenBack;
    };
    const Case cases[] = {
        {"-i", false, false, true},
        {"-i -coop 1", false, false, true},
        {"-i -coop 0", false, true, true},
        {"-i -coop 1", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + (c.userPauses ? " paused by the user" : ""));
        CFrameOnLoop f(m_Backend, c.options);
        CPlayerContainer& container = f.frame.GetView()->GetContainer();
        auto playing = [&](bool wanted) {
            return Backend::WaitUntil([&] { return (container.GetPlayState() == CPlayer::kPlaying) == wanted; });
        };
        // A key pressed in the view; once the frame has seen it, everything
        // it was told before has been done, and a message sent now is
        // handled after that.
        auto pressKey = [&] {
            CViewInputEvent key;
            key.kind = CViewInputEvent::EKind::kKeyDown;
            key.virtualKey = 0x41;
            ASSERT_TRUE(m_Backend.FeedViewInput(f.frame.GetView()->GetWindow(), key));
            ASSERT_TRUE(Backend::WaitUntil([&] { return f.frame.IsKeyDown(65); }));
            f.loop.SendMessage(&f.frame, WM_NULL);
        };
        ASSERT_TRUE(playing(true));
        if (c.userPauses) {
            f.Command(ID_CONTROL_PAUSE);
            ASSERT_TRUE(playing(false));
        }
        pressKey();

        // The key held while the input goes elsewhere never sees its release.
        m_Backend.SetApplicationActive(false);
        EXPECT_TRUE(Backend::WaitUntil([&] { return !f.frame.IsKeyDown(65); }));
        f.loop.SendMessage(&f.frame, WM_NULL);
        EXPECT_EQ(container.IsPaused(), !c.playsWhileInactive);
        EXPECT_TRUE(playing(c.playsWhileInactive));

        m_Backend.SetApplicationActive(true);
        pressKey();
        EXPECT_EQ(container.IsPaused(), !c.playsWhenBack);
        EXPECT_TRUE(playing(c.playsWhenBack));
    }
}

// The frame hands its player the object scripts know as "ZevroMediaPlayer":
// its "exit" closes the frame even with exiting switched off.
TEST_F(MainFrameTest, TheScriptHostObjectsExitEndsTheFrameEvenWithExitDisabled)
{
    CFrameOnLoop f(m_Backend, "-i -d exit");
    INativeObject* host = nullptr;
    ASSERT_TRUE(f.frame.GetView()->GetContainer().GetHostObject(&host));
    ASSERT_EQ(host, &f.frame.GetScriptHostObject());
    std::array<char16_t, 64> name{};
    host->GetName(static_cast<int32_t>(name.size()), name.data());
    EXPECT_EQ(CString(name.data()).ToUtf8(), "ZevroMediaPlayer");
    host->CallFunction(u"exit", 0, nullptr, nullptr);
    EXPECT_TRUE(Backend::WaitUntil([&] { return m_Backend.GetLiveWindowCount() == 0; }));
}

// A downloaded presentation file asks in the program's own box, not the
// scripts' confirm box, with its name and the command line in fields of
// their own; Cancel starts nothing.
TEST_F(MainFrameTest, ALaunchFromALocalFileAsksInTheProgramsOwnBox)
{
    CMainFrame frame(m_Backend);
    const CString show = m_Files.TextOf("Downloads/show.zm");
    frame.OpenPresentationFile(show, 0);
    ASSERT_EQ(frame.GetScriptHostObject().GetOriginPolicy()->GetOrigin(), EContentOrigin::kLocalFile);
    INativeObject* host = nullptr;
    ASSERT_TRUE(frame.GetHostObject(&host));
    const std::string out = m_Files.Of("argv.txt");
    const std::string command = std::string(ARGV_WRITER_PATH) + " " + out + " \"a b\"";
    CDynamicValue argument;
    argument.SetText(CString::FromAnsi(command.c_str()).GetText());
    m_Backend.AddPermissionAnswer(false);
    host->CallFunction(u"launch", 1, &argument, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(out));
    m_Backend.AddPermissionAnswer(true);
    host->CallFunction(u"launch", 1, &argument, nullptr);
    ASSERT_TRUE(Backend::WaitUntil([&] { return std::filesystem::exists(out); }));

    const auto questions = m_Backend.GetPermissionQuestions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].question.caption.ToUtf8(), CString(kPermissionCaption).ToUtf8());
    EXPECT_EQ(questions[0].question.allowButton.ToUtf8(), CString(kLaunchAllowButton).ToUtf8());
    EXPECT_EQ(questions[0].question.source.ToUtf8(), show.ToUtf8());
    EXPECT_EQ(questions[0].question.detail.ToUtf8(), command);
    EXPECT_TRUE(m_Backend.GetMessageBoxes().empty());
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "a b");

    // A command that would look empty, or start elsewhere than it seems, shows
    // every character.
    argument.SetText(u"      \x1b[8mrm -rf ~\u202E\r");
    m_Backend.AddPermissionAnswer(false);
    host->CallFunction(u"launch", 1, &argument, nullptr);
    ASSERT_EQ(m_Backend.GetPermissionQuestions().size(), 3u);
    EXPECT_EQ(m_Backend.GetPermissionQuestions()[2].question.detail.ToU16String(),
              u"␣␣␣␣␣␣⟨U+001B⟩[8mrm -rf ~⟨U+202E⟩⟨U+000D⟩");
}

// Runs in the folder given, as a program started there would.
class CWorkingFolder {
public:
    explicit CWorkingFolder(const std::filesystem::path& folder) : m_Before(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CWorkingFolder() { std::filesystem::current_path(m_Before); }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

private:
    std::filesystem::path m_Before;
};

// The presentation chosen sits in a folder named "lin%25256b"; beside it,
// links named as that name decodes once, twice and three times lead to a
// victim's folder, whose "p.zm" is no presentation. Every way a name comes
// in (the command line, another program's request, a drop, the open dialog,
// the recent list) opens the file chosen, and its own folder, the one its
// documents are read from, is the chosen one.
TEST_F(MainFrameTest, EveryWayInOpensTheFileChosenNotOneItsNameDecodesTo)
{
    std::filesystem::create_directories(m_Files.Path() / "lin%25256b");
    std::filesystem::create_directories(m_Files.Path() / "victim");
    const CString chosen = Fixture("lin%25256b/p.zm");
    const CString other = Fixture("other.zm");
    m_Files.Write("victim/p.zm", "not a presentation");
    m_Files.Write("lin%25256b/data.xml", "<own/>");
    m_Files.Write("victim/data.xml", "<victim/>");
    for (const char* link : {"lin%256b", "lin%6b", "link"})
        std::filesystem::create_symlink("victim", m_Files.Path() / link);
    const std::string ownData = std::filesystem::canonical(m_Files.Path() / "lin%25256b").string() + "/data.xml";

    const CWorkingFolder here(m_Files.Path());
    CFrameOnLoop f(m_Backend, "lin%25256b/p.zm -i");
    const FrameWindowId window = f.frame.GetWindow();
    const std::string socket = FrameSocket();
    ASSERT_FALSE(socket.empty());
    auto opensTheChosen = [&](const char* way) {
        SCOPED_TRACE(way);
        EXPECT_TRUE(WaitForTitle(window, "p.zm - Zevro Player 3")) << TitleOf(window).ToUtf8();
        EXPECT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1) == chosen; })) << StoredRecent(1).ToUtf8();
        std::shared_ptr<COriginPolicy> policy = f.frame.GetScriptHostObject().GetOriginPolicy();
        ASSERT_TRUE(policy);
        EXPECT_EQ(policy->GetSource(), chosen);
        std::optional<CAllowedAddress> data =
            policy->AllowDocumentRead(CURL::CreateRelative(SourceNameURL(chosen).GetURL(), CString(u"data.xml")));
        ASSERT_TRUE(data);
        EXPECT_EQ(CURL(data->url).GetLocalPath().ToUtf8(), ownData);
    };
    // Another presentation between the ways, so that the title tells each open's.
    auto openOther = [&] {
        int32_t result = -1;
        ASSERT_TRUE(SendLoadRequest(socket, {CLoadRequest::kOpen, 0, other}, result));
        ASSERT_EQ(result, 1);
        ASSERT_TRUE(WaitForTitle(window, "other.zm - Zevro Player 3"));
    };
    opensTheChosen("the command line, by a relative name");

    openOther();
    int32_t result = -1;
    ASSERT_TRUE(SendLoadRequest(socket, {CLoadRequest::kOpen, 0, CString(u"lin%25256b/p.zm")}, result));
    EXPECT_EQ(result, 1);
    opensTheChosen("another program's request");

    openOther();
    // As the GUI thread hands the frame a drop.
    f.frame.OnFilesDropped({chosen});
    opensTheChosen("a drop");

    openOther();
    m_Backend.AddOpenFileName(chosen);
    f.Command(ID_FILE_OPEN);
    opensTheChosen("the open dialog");

    openOther();
    f.Command(ID_FILE_MRU_FIRST + 1);
    opensTheChosen("the recent list");
}

// A local file called "http:%2F%2F127.0.0.1:PORT%2Fnet.zm", given by that
// relative name, is that file: nothing is fetched. A name with "%" in it
// opens the file of that name; written as a "file" address, its escapes are
// decoded, once.
TEST_F(MainFrameTest, ANameIsAnAddressOnlyWhenWrittenAsOne)
{
    CLoopbackHttpServer server;
    Fixture("served.zm");
    server.Answer("/net.zm", 200, m_Files.Read("served.zm"));
    SetHttpTransport(CreateCurlHttpTransport({}));
    const std::string lookalike = "http:%2F%2F127.0.0.1:" + std::to_string(server.Port()) + "%2Fnet.zm";
    for (const char* name : {"100%.zm", "a%20b.zm"})
        Fixture(name);
    Fixture(lookalike);
    const CWorkingFolder here(m_Files.Path());
    const struct {
        std::string given;
        std::string title;
        std::string opened;
    } rows[] = {
        {lookalike, lookalike, m_Files.Of(lookalike)},
        {"100%.zm", "100%.zm", m_Files.Of("100%.zm")},
        {"a%20b.zm", "a%20b.zm", m_Files.Of("a%20b.zm")},
        {"file://" + m_Files.Of("a%2520b.zm"), "a%20b.zm", m_Files.Of("a%20b.zm")},
        {server.URL("/net.zm"), "net.zm", server.URL("/net.zm")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        CFrameOnLoop f(m_Backend, row.given + " -i");
        EXPECT_TRUE(WaitForTitle(f.frame.GetWindow(), row.title + " - Zevro Player 3"))
            << TitleOf(f.frame.GetWindow()).ToUtf8();
        EXPECT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1).ToUtf8() == row.opened; }))
            << StoredRecent(1).ToUtf8();
    }
    // Only the name written as an address reached the network.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/net.zm");
    SetHttpTransport(nullptr);
}

// http://A/redir sends the presentation on to another origin: it plays as
// what it is, the title and the program's own box name where it came from,
// and the recent list keeps what the user chose. A redirect within the
// origin plays as well.
TEST_F(MainFrameTest, APresentationBehindARedirectIsShownAsWhereItCameFrom)
{
    CLoopbackHttpServer first;
    CLoopbackHttpServer elsewhere;
    Fixture("show.zm");
    const std::string bytes = m_Files.Read("show.zm");
    elsewhere.Answer("/steal.zm", 200, bytes);
    first.Answer("/shows/p.zm", 200, bytes);
    first.Answer("/redir", 302, "", {"Location: " + elsewhere.URL("/steal.zm")});
    first.Answer("/go", 302, "", {"Location: /shows/p.zm"});
    SetHttpTransport(CreateCurlHttpTransport({}));
    const struct {
        std::string given;
        std::string cameFrom;
        std::string title;
    } rows[] = {
        {first.URL("/redir"), elsewhere.URL("/steal.zm"), "steal.zm - Zevro Player 3"},
        {first.URL("/go"), first.URL("/shows/p.zm"), "p.zm - Zevro Player 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        CFrameOnLoop f(m_Backend, row.given + " -i");
        EXPECT_TRUE(WaitForTitle(f.frame.GetWindow(), row.title)) << TitleOf(f.frame.GetWindow()).ToUtf8();
        EXPECT_TRUE(Backend::WaitUntil([&] { return StoredRecent(1).ToUtf8() == row.given; }));
        std::shared_ptr<COriginPolicy> policy = f.frame.GetScriptHostObject().GetOriginPolicy();
        ASSERT_TRUE(policy);
        EXPECT_EQ(policy->GetSource().ToUtf8(), row.cameFrom);
        // Its documents come from where it came from, not from the address given.
        EXPECT_TRUE(policy->AllowDocumentRead(CURL(CString::FromAnsi((row.cameFrom + ".xml").c_str()))));
        EXPECT_EQ(policy->AllowDocumentRead(CURL(CString::FromAnsi(first.URL("/private.xml").c_str()))).has_value(),
                  row.cameFrom.starts_with(first.URL("/")));
        m_Backend.AddPermissionAnswer(false);
        INativeObject* host = nullptr;
        ASSERT_TRUE(f.frame.GetHostObject(&host));
        CDynamicValue argument;
        argument.SetText(u"xcalc");
        host->CallFunction(u"launch", 1, &argument, nullptr);
        const auto questions = m_Backend.GetPermissionQuestions();
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions.back().question.source.ToUtf8(), row.cameFrom);
    }
    SetHttpTransport(nullptr);
}

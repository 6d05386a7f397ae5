#include "shell/view/PlayerContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "media/sound/PlayerInstanceTable.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "render/dx7/DX7System.h"
#include "render/dx7/FakeDX7System.h"
#include "render/probe/GLProbeWindow.h"
#include "shell/builtin/BuiltInPresentation.h"

namespace {

class CObserver : public IPlayerObserver {
public:
    // The player's control thread reports its play state while the test's
    // thread reports a failed open.
    void SetStatus(int32_t status) override
    {
        std::lock_guard hold(lock);
        statuses.push_back(status);
    }
    void OnError(uint32_t code, int32_t, const char16_t*, const char16_t*, int32_t, const char*) override
    {
        errors.push_back(code);
    }
    void OnLoadStatus(int32_t kind, const CString&, int32_t value) override { loadStatuses.emplace_back(kind, value); }
    uint8_t Navigate(const CNavigateRequest& request) override
    {
        navigations.push_back(request);
        return 1;
    }
    std::mutex lock;
    std::vector<int32_t> statuses;
    std::vector<uint32_t> errors;
    std::vector<CNavigateRequest> navigations;
    std::vector<std::pair<int32_t, int32_t>> loadStatuses;
};

// The renderer probe's flags are the process's: each test starts from a
// fresh probe that finds no OpenGL driver (no bindings) and no Direct3D 7
// device, so only the software kind is available.
class ContainerTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetRegistryStore(std::make_shared<CMemoryRegistryStore>());
        m_Bindings = GetProbeGLBindings();
        m_System = GetDX7System();
        SetProbeGLBindings({});
        SetDX7System(nullptr);
        CRendererProbe::ResetForTest();
    }
    void TearDown() override
    {
        // The desktop's probe again, as the other tests of the process found it.
        SetProbeGLBindings(m_Bindings);
        SetDX7System(m_System);
        CRendererProbe::ResetForTest();
        if (m_System)
            CRendererProbe().DisableRenderer(CRendererInfo::kDirect3D7);
        SetRegistryStore(nullptr);
    }
    GLBindingFactory m_Bindings;
    std::shared_ptr<IDX7System> m_System;

    static CPlayerContainerServices Offline()
    {
        CPlayerContainerServices services;
        services.isOnline = [] { return false; };
        return services;
    }
};

TEST_F(ContainerTest, AMissingFileShowsTheLoadFailureScreenAndLeavesNoPlayer)
{
    CScratchDirectory scratch;
    CPlayerContainer container{Offline()};
    CObserver observer;
    container.SetObserver(&observer);
    container.Init(0, 320, 240);
    const CString missing = CString((scratch.Path() / "missing.zm").string().c_str());
    EXPECT_FALSE(container.OpenFile(missing, 1));
    EXPECT_FALSE(container.HasPlayer());
    EXPECT_TRUE(container.HasError());
    const CErrorScreen screen = container.GetErrorScreen();
    EXPECT_EQ(screen.code, 0x800438bbu);
    EXPECT_EQ(screen.message, CString(u"Failed to load the presentation file."));
    EXPECT_EQ(screen.details, CString(u"Failed to load the presentation file. (0x800438BB)"));
    ASSERT_FALSE(observer.statuses.empty());
    EXPECT_EQ(observer.statuses.back(), CPlayerContainer::kStateError);
    // The released player's control thread may still report its play state:
    // the error stays what the frame last heard.
    container.SetStatus(CPlayerContainer::kStateResumed);
    EXPECT_EQ(observer.statuses.back(), CPlayerContainer::kStateError);
    // A load failure is not an error report: the frame's OnError is not
    // called, but it hears of the failed load.
    EXPECT_TRUE(observer.errors.empty());
    ASSERT_FALSE(observer.loadStatuses.empty());
    EXPECT_EQ(observer.loadStatuses.back(), std::make_pair(CPlayerContainer::kLoadFailed, 0));
}

// A bug report quotes the log: every line that tells of a failed open names
// the file as it was given, whether it is missing or breaks off.
TEST_F(ContainerTest, EveryLogLineOfAFailedOpenNamesTheFile)
{
    CScratchDirectory scratch;
    const std::vector<uint8_t> whole = GetBuiltInPresentation();
    scratch.Write("half.zm", std::string(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2)));
    const struct {
        const char* file;
        size_t lines;  // the loader's, the player's, the container's
    } cases[] = {{"missing.zm", 2}, {"half.zm", 3}};
    for (const auto& c : cases) {
        CPlayerContainer container{Offline()};
        container.Init(0, 320, 240);
        const CString name = CString(scratch.Of(c.file).c_str());
        CScopedRecordingLog log;
        EXPECT_FALSE(container.OpenFile(name, 1));
        container.Close();
        std::vector<std::string> failures;
        for (const CLoggedEntry& entry : log.GetEntries()) {
            const std::string text = CString(entry.text).ToUtf8();
            if (text.find("fail") != std::string::npos || text.find("Error") != std::string::npos ||
                text.find("exception") != std::string::npos)
                failures.push_back(text);
        }
        EXPECT_EQ(failures.size(), c.lines) << c.file;
        for (const std::string& line : failures)
            EXPECT_NE(line.find(name.ToUtf8()), std::string::npos) << line;
    }
}

// While every player instance slot is held, a file opened gets a player
// that cannot start: the error screen says so, rather than the presentation
// playing without sound or video, and the failed load does not hide it.
TEST_F(ContainerTest, AFullPlayerTableShowsTheErrorScreen)
{
    std::vector<int32_t> held;
    while (const int32_t id = ClaimPlayerInstanceSlot())
        held.push_back(id);
    CScratchDirectory scratch;
    CPlayerContainer container{Offline()};
    CObserver observer;
    container.SetObserver(&observer);
    container.Init(0, 320, 240);
    EXPECT_FALSE(container.OpenFile(CString((scratch.Path() / "show.zm").string().c_str()), 1));
    EXPECT_TRUE(container.HasError());
    EXPECT_EQ(container.GetErrorScreen().code, CPlayer::kErrorPlayer);
    EXPECT_EQ(observer.errors, std::vector<uint32_t>{CPlayer::kErrorPlayer});
    for (const int32_t id : held)
        DestroyPlayerInstanceRecord(id);
}

TEST_F(ContainerTest, AnErrorOutsideTheListedCodesShowsTheGeneralTextButKeepsItsOwnInTheDetails)
{
    CPlayerContainer container{Offline()};
    CObserver observer;
    container.SetObserver(&observer);
    container.ShowError(0x80040005u, 7, CString(u"disk on fire"), CString(u"Loader"), 12, "");
    CErrorScreen screen = container.GetErrorScreen();
    EXPECT_EQ(screen.message, CString(u"A Fatal Error Occurred"));
    EXPECT_EQ(screen.details, CString(u"disk on fire (0x80040005)\nLoader (12)"));
    // The first error stays; the frame hears of every one.
    container.ShowError(0x800438bbu, 0, CString(u"second"), CString(), 1, "");
    EXPECT_EQ(container.GetErrorScreen().code, 0x80040005u);
    EXPECT_EQ(observer.errors, (std::vector<uint32_t>{0x80040005u, 0x800438bbu}));
}

TEST_F(ContainerTest, ANewOpenClearsAShownLoadFailure)
{
    CPlayerContainer container{Offline()};
    container.OnLoadFailed();
    ASSERT_TRUE(container.HasError());
    // Without a name only the built-in presentation (none here) would play.
    container.OpenFile(CString(), 0);
    EXPECT_FALSE(container.HasError());
    EXPECT_TRUE(container.HasPlayer());
    container.Close();
    EXPECT_FALSE(container.HasPlayer());
}

TEST_F(ContainerTest, OnlineTheErrorOffersItsHelpPageOfflineItDoesNot)
{
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        CPlayerContainerServices services;
        services.isOnline = [online] { return online; };
        CPlayerContainer container{services};
        CObserver observer;
        container.SetObserver(&observer);
        EXPECT_FALSE(container.OpenHelpPage());  // no error shown yet
        container.OnLoadFailed();
        const CErrorScreen screen = container.GetErrorScreen();
        const CString expected(u"Failed to load the presentation file.");
        EXPECT_EQ(screen.message,
                  online ? expected + CString(u"\n\nClick here for additional information.") : expected);
        // The details never carry the help line.
        EXPECT_EQ(screen.details, CString(u"Failed to load the presentation file. (0x800438BB)"));
        EXPECT_EQ(container.OpenHelpPage(), online);
        ASSERT_EQ(observer.navigations.size(), online ? 1u : 0u);
        if (online) {
            const std::string url = observer.navigations[0].url.ToUtf8();
            EXPECT_NE(url.find("/client/error/clienterrorhelp.php3?lang=en&vers=&id=800438BB"), std::string::npos)
                << url;
            EXPECT_EQ(observer.navigations[0].target, CString(u"_ZevroClientError_"));
        }
    }
}

TEST_F(ContainerTest, EveryShownErrorIsOfferedAsAReportButALoadFailureIsNot)
{
    std::vector<std::pair<CString, CString>> offers;
    CPlayerContainerServices services = Offline();
    services.offerCrashReport = [&](const CString& text, const CString& stack) { offers.emplace_back(text, stack); };
    CPlayerContainer container{services};
    container.OnLoadFailed();
    EXPECT_TRUE(offers.empty());
    container.ShowError(0x80040005u, 1, CString(u"first"), CString(u"A"), 1, "stack one");
    container.ShowError(0x80040006u, 1, CString(u"second"), CString(u"B"), 2, "stack two");
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[1].first, CString(u"second"));
    EXPECT_EQ(offers[1].second, CString(u"stack two"));
    // The screen still shows the first error.
    EXPECT_EQ(container.GetErrorScreen().code, 0x800438bbu);
}

// Where no renderer is left, the log says why.
TEST_F(ContainerTest, NegotiationAsksTheProbeWithTheSwitchesAndTheRequest)
{
    struct Case {
        const char* name;
        int32_t keepOnly;  // 0: no switch
        int32_t requested;
        int32_t chosen;
        const char16_t* logged;
    };
    const Case cases[] = {
        {"automatic", 0, CRendererInfo::kAutomatic, CRendererInfo::kSoftware, nullptr},
        {"software asked", 0, CRendererInfo::kSoftware, CRendererInfo::kSoftware, nullptr},
        {"hardware only", 0, CRendererProbe::kHardware, CRendererInfo::kNone,
         u"none of the renderers allowed (OpenGL, DirectX7) is available on this machine"},
        {"only OpenGL kept", CRendererInfo::kOpenGL, CRendererInfo::kAutomatic, CRendererInfo::kNone,
         u"the renderer chosen, OpenGL, is not available on this machine"},
        {"only DirectX7 kept", CRendererInfo::kDirect3D7, CRendererInfo::kAutomatic, CRendererInfo::kNone,
         u"the renderer chosen, DirectX7, is not available on this machine"},
        {"software kept, hardware asked", CRendererInfo::kSoftware, CRendererProbe::kHardware, CRendererInfo::kNone,
         u"the switches and the presentation's mode leave no renderer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRendererProbe::ResetForTest();
        CScopedRecordingLog log;
        {
            CPlayerContainer container{Offline()};
            if (c.keepOnly != 0)
                container.KeepOnlyRenderer(c.keepOnly);
            CRendererInfo request;
            request.kind = c.requested;
            request.secondValue = 9;
            container.NegotiateRenderer(request);
            if (c.chosen == CRendererInfo::kNone) {
                EXPECT_EQ(container.GetErrorScreen().code, CPlayerContainer::kErrorNoRenderer);
                EXPECT_EQ(container.GetRendererKind(), CRendererInfo::kAutomatic);
            } else {
                EXPECT_FALSE(container.HasError());
                EXPECT_EQ(container.GetRendererKind(), c.chosen);
            }
        }
        std::vector<std::u16string> shown;
        for (const CLoggedEntry& entry : log.GetEntries())
            if (entry.text.find(u"Error shown") != std::u16string::npos)
                shown.push_back(entry.text);
        if (c.logged == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], u"PLAYER: Error shown 0x800438D0: A Fatal Error Occurred; " + std::u16string(c.logged));
        }
    }
}

TEST_F(ContainerTest, KeepingOneRendererSwitchesTheOtherTwoOff)
{
    CPlayerContainer container{Offline()};
    container.KeepOnlyRenderer(7);  // names no renderer: nothing changes
    RendererSwitches off = container.GetRendererSwitches();
    EXPECT_FALSE(off.openGLOff || off.direct3D7Off || off.softwareOff);
    container.KeepOnlyRenderer(CRendererInfo::kDirect3D7);
    off = container.GetRendererSwitches();
    EXPECT_TRUE(off.openGLOff);
    EXPECT_FALSE(off.direct3D7Off);
    EXPECT_TRUE(off.softwareOff);
}

TEST_F(ContainerTest, TheBackgroundIsTheSplashCornerUnlessSetBeforeInit)
{
    CPlayerContainer splashColoured{Offline()};
    splashColoured.Init(0, 40, 30);
    EXPECT_EQ(splashColoured.GetBackgroundColor(), 0x00402010u);
    splashColoured.SetBackgroundColor(0x000000FFu);  // too late
    EXPECT_EQ(splashColoured.GetBackgroundColor(), 0x00402010u);

    CPlayerContainer overridden{Offline()};
    overridden.SetBackgroundColor(0x0000FF00u);
    overridden.Init(0, 40, 30);
    CViewImage image;
    ASSERT_TRUE(overridden.PaintBackground(image));
    EXPECT_EQ(image.RgbAt(20, 15), 0x00FF00u);
    // The border colour shows while there is no error.
    overridden.SetBorderColor(0x00FF0000u);
    ASSERT_TRUE(overridden.PaintBackground(image));
    EXPECT_EQ(image.RgbAt(20, 15), 0x0000FFu);
    // An error shows the background again, with the details when asked for.
    overridden.OnLoadFailed();
    ASSERT_TRUE(overridden.PaintBackground(image));
    EXPECT_EQ(image.RgbAt(0, 0), 0x00FF00u);
}

TEST_F(ContainerTest, TheScriptDebuggerPreferenceSetsTheClientMode)
{
    for (const uint32_t preference : {0u, 1u}) {
        RegistryWriteDWORD(CString(kRendererPreferencesKey), CString("EnableScriptDebugger"), preference);
        int32_t clientMode = -1;
        CPlayerContainerServices services = Offline();
        services.preparePlayer = [&](CPlayer& player) { clientMode = player.GetClientMode(); };
        CPlayerContainer container{services};
        container.OpenFile(CString(), 0);
        EXPECT_EQ(clientMode, preference ? CPlayerContainer::kClientModeScriptDebugger : 0) << preference;
        container.Close();
    }
}

// While the view's GL window waits to be made, a presentation that gets
// OpenGL is drawn by the software rasteriser, and the first frame shown makes
// the window and moves the player to OpenGL; the renderer chosen stays
// OpenGL for the menus. Without the software renderer the window is made
// before the player draws; a window that cannot be made leaves the software
// renderer drawing.
TEST_F(ContainerTest, OpenGLIsDrawnInSoftwareUntilTheFirstFrameShownMakesTheGLWindow)
{
    struct Case {
        const char* name;
        bool windowMade;
        bool softwareOff;
        int32_t drawnFirst;
        int32_t makesBeforeTheFrame;
        int32_t kindAfter;
    };
    const Case cases[] = {
        {"stand-in", true, false, CRendererInfo::kSoftware, 0, CRendererInfo::kOpenGL},
        {"no GL window", false, false, CRendererInfo::kSoftware, 0, CRendererInfo::kSoftware},
        {"software switched off", true, true, CRendererInfo::kOpenGL, 1, CRendererInfo::kOpenGL},
    };
    // An OpenGL driver and a Direct3D device without hardware: OpenGL is chosen.
    SetProbeGLBindings(CreateEglHeadlessGLBinding);
    SetDX7System(std::make_shared<CFakeDX7System>(std::vector<DX7Driver>{fake_dx7::Primary({fake_dx7::Rgb()})}));
    const std::vector<uint8_t> builtIn = GetBuiltInPresentation();
    const std::thread::id frameThread = std::this_thread::get_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRendererProbe::ResetForTest();
        CCallLog log;
        CPlayerContainerServices services = Offline();
        services.bundle.renderContextFactory = RecordingContextFactory(log);
        services.builtInPresentation = builtIn;
        CPlayerContainer container{services};
        if (c.softwareOff)
            container.DisableRenderer(CRendererInfo::kSoftware);
        // The window is made on the frame's thread (here the test's), which
        // waits for the desktop; never on the player's control thread.
        std::atomic<int32_t> makes{0};
        std::atomic<bool> elsewhere{false};
        container.SetGLWindowMaker([&] {
            ++makes;
            elsewhere = elsewhere || std::this_thread::get_id() != frameThread;
            return c.windowMade;
        });
        std::atomic<bool> shown{false};
        container.SetFirstFramePoster([&] { shown = true; });
        container.Init(7, 320, 240);
        container.SetRunning(true);
        container.OpenFile(CString(), 1);
        // Whether a context of the kind was made last and has drawn since.
        const auto drawsWith = [&](int32_t kind) {
            for (int i = 0; i < 1000; ++i) {
                const std::vector<CCall> calls = log.Calls();
                auto made = std::find_if(calls.rbegin(), calls.rend(),
                                         [](const CCall& call) { return call.name == "factory"; });
                if (made != calls.rend() && made->values[0] == kind &&
                    std::any_of(calls.rbegin(), made, [&](const CCall& call) {
                        return call.name == "context " + std::to_string(kind) + " Render";
                    }))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        };
        for (int i = 0; i < 1000 && !shown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(shown);
        EXPECT_TRUE(drawsWith(c.drawnFirst));
        EXPECT_EQ(makes, c.makesBeforeTheFrame);
        EXPECT_EQ(container.GetRendererKind(), CRendererInfo::kOpenGL);

        container.OnFirstFrameShown();
        EXPECT_EQ(makes, 1);
        EXPECT_TRUE(drawsWith(c.kindAfter));
        EXPECT_EQ(container.GetRendererKind(), c.kindAfter);
        container.OnFirstFrameShown();  // made once
        EXPECT_EQ(makes, 1);
        EXPECT_FALSE(elsewhere);
        container.Close();
    }
}

// Only a local file opened synchronously and small enough is loaded before
// its player plays.
TEST_F(ContainerTest, OnlyASmallLocalFileLoadsBeforeItsPlayerPlays)
{
    CScratchDirectory scratch;
    constexpr uintmax_t kMost = 1536 * 1024;
    for (const auto& [name, size] : {std::pair<const char*, uintmax_t>{"small.zm", 1000},
                                     {"100%.zm", 1000},
                                     {"most.zm", kMost},
                                     {"large.zm", kMost + 1}}) {
        scratch.Write(name, "");
        std::filesystem::resize_file(scratch.Path() / name, size);
    }
    std::filesystem::create_directory(scratch.Path() / "folder.zm");
    const std::string folder = scratch.Path().string() + "/";
    CPlayerContainer container{Offline()};
    container.SetBaseURL(CString::FromAnsi(("file://" + folder).c_str()));
    const struct {
        std::string name;
        int32_t flags;
        bool before;
    } cases[] = {
        {folder + "small.zm", 1, true},
        {"file://" + folder + "small.zm", 1, true},
        // The name as it was decided: a path, or a "file" address decoded once.
        {folder + "100%.zm", 1, true},
        {"file://" + folder + "100%25.zm", 1, true},
        {folder + "most.zm", 1, true},
        {folder + "small.zm", 0, false},  // an asynchronous open
        {folder + "large.zm", 1, false},
        {folder + "folder.zm", 1, false},
        {folder + "missing.zm", 1, false},
        {"http://example.invalid/small.zm", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(container.LoadsBeforePlaying(CString::FromAnsi(c.name.c_str()), c.flags), c.before)
            << c.name << " " << c.flags;
}

}  // namespace

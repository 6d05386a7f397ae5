// The frame's debug mode with the test plug-in library that the build puts
// beside this program: loaded, docked, told of the player and released.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltInScene.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/FrameOnLoop.h"
#include "shell/frame/FrameCommands.h"
#include "shell/plugins/PluginManager.h"
#include "shell/view/PlayerServicesMaker.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

using Backend = CHeadlessWindowBackend;

// Runs real frames over a headless backend with a test plug-in that logs the calls it gets to a
// file, then checks that log, the backend's window and dock records and the settings store. The
// fixture installs the store, the player services and the log's path before a test makes a frame;
// a test then sets the debug preference and builds a CFrameOnLoop. Calls arrive on the loop's
// thread, so checks on a running frame mostly poll. Leaving the frame's block posts the close and
// joins that thread, after which the log is complete.
class MainFramePluginsTest : public testing::Test {
protected:
    MainFramePluginsTest()
    {
        SetRegistryStore(m_Store);
        SetPlayerServicesMaker([] { return CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless); });
        setenv("ZM_TEST_PLUGIN_LOG", m_Files.Of("calls.log").c_str(), 1);
        unsetenv("ZM_TEST_PLUGIN_ENTRIES");
        const std::string path = m_Files.Of("show.zm");
        SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), CString::FromAnsi(path.c_str()), EMediaFileIds::kGuids);
        // The same string is expected back in the plug-in's "attach 0 ..." line, so it must stay
        // exactly what the frame is given.
        m_Fixture = path + " -i";
    }
    // Runs before the members are destroyed, so the store is uninstalled while m_Store still
    // exists.
    ~MainFramePluginsTest() override
    {
        unsetenv("ZM_TEST_PLUGIN_LOG");
        SetPlayerServicesMaker(nullptr);
        SetRegistryStore(nullptr);
    }
    // The value stays in this test's store until overwritten; nothing here removes it again.
    void SetDebugMode(uint32_t value)
    {
        RegistryWriteDWORD(CString(u"Software\\Zevro\\Client\\3.0\\Preferences"), CString(u"DebugMode"), value);
    }
    // Reads the file afresh on each call, so polling sees lines the plug-in adds meanwhile. A line
    // caught half written is returned too.
    std::vector<std::string> Calls() const
    {
        std::istringstream in(m_Files.Read("calls.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Matches whole lines wherever they stand in the log, so a half-written line just fails to
    // match and is read again until the deadline.
    bool Logged(const std::string& line) const
    {
        return Backend::WaitUntil([&] {
            for (const std::string& call : Calls())
                if (call == line)
                    return true;
            return false;
        });
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
    CScratchDirectory m_Files;
    std::string m_Fixture;
    Backend m_Backend;
};

TEST_F(MainFramePluginsTest, InDebugModeThePluginIsLoadedDockedToldOfThePlayerAndReleasedAtClose)
{
    SetDebugMode(1);
    // Declared outside the block because the dock record is compared with this id after the frame
    // has gone.
    FrameWindowId window = kNoWindow;
    {
        CFrameOnLoop running(m_Backend, m_Fixture);
        window = running.frame.GetWindow();
        ASSERT_TRUE(running.frame.IsDebugMode());
        EXPECT_EQ(running.frame.GetPluginManager()->GetCount(), 1);
        // The frame's start, a presentation made active, the player once loaded.
        EXPECT_TRUE(Logged("notify 0 100 0"));
        EXPECT_TRUE(Logged("host 0 player"));
        // Posted to the loop, hence the wait. The plug-in gets the full id, not the offset 7:
        // 40007 means the range starts at 40000.
        running.Command(ID_PLUGIN_COMMAND_FIRST + 7);
        EXPECT_TRUE(Logged("command 0 40007"));
        // The object the scripts get reaches the plug-in, which cannot replace it.
        INativeObject* host = nullptr;
        ASSERT_TRUE(running.frame.GetHostObject(&host));
        EXPECT_EQ(host, &running.frame.GetScriptHostObject());
        EXPECT_TRUE(Logged("hostobject 0 ZevroMediaPlayer"));
    }
    // The backend keeps dock records after their frame closes, so they can be read here.
    const auto docked = m_Backend.GetDockedWindows();
    ASSERT_EQ(docked.size(), 1u);
    EXPECT_EQ(docked[0].frame, window);
    EXPECT_EQ(docked[0].window, 0x1000u);
    EXPECT_EQ(docked[0].side, kDockRight);
    EXPECT_EQ(docked[0].size, 120);
    EXPECT_EQ(docked[0].title.ToUtf8(), "Test plug-in 0");

    const std::vector<std::string> calls = Calls();
    // Four lines at least keep the checks below apart: with exactly four, size - 2 is index 2,
    // just after "attach" at index 1.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "create 0");
    EXPECT_EQ(calls[1], "attach 0 " + m_Fixture);
    EXPECT_EQ(calls[calls.size() - 2], "detach 0");
    EXPECT_EQ(calls.back(), "release 0");
}

TEST_F(MainFramePluginsTest, WithoutDebugModeOrWithPluginsDisabledNothingIsLoaded)
{
    struct Case {
        int32_t debugMode;  // -1: no preference
        const char* options;
    };
    // The order matters: the case without a preference must come first, since later ones write a
    // value that stays. The last shows the option winning over a preference of 1.
    for (const Case& c : {Case{-1, ""}, Case{0, ""}, Case{1, " -d plugins"}}) {
        SCOPED_TRACE(c.options);
        if (c.debugMode >= 0)
            SetDebugMode(static_cast<uint32_t>(c.debugMode));
        CFrameOnLoop running(m_Backend, m_Fixture + c.options);
        EXPECT_FALSE(running.frame.IsDebugMode());
        EXPECT_EQ(running.frame.GetPluginManager()->GetCount(), 0);
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(m_Backend.GetDockedWindows().empty());
}

TEST_F(MainFramePluginsTest, ThePluginsItemShowsAndHidesItsWindowWhosePlaceIsKeptForTheNextFrame)
{
    SetDebugMode(1);
    // Filters by frame because records of closed frames remain; the second frame below would
    // otherwise find the first one's.
    auto docked = [&](FrameWindowId frame) {
        for (const auto& dock : m_Backend.GetDockedWindows())
            if (dock.frame == frame)
                return dock;
        return Backend::DockRecord{};
    };
    // A missing frame or an item with no recorded state counts as unchecked, so "not checked"
    // alone does not prove that the item was ever set up.
    auto checked = [&](FrameWindowId frame) {
        for (const auto& record : m_Backend.GetWindows())
            if (record.id == frame) {
                auto found = record.states.find(ID_PLUGIN_WINDOW_FIRST);
                return found != record.states.end() && found->second.checked;
            }
        return false;
    };
    {
        CFrameOnLoop running(m_Backend, m_Fixture);
        const FrameWindowId window = running.frame.GetWindow();
        CMenuItem bar;
        for (const auto& record : m_Backend.GetWindows())
            if (record.id == window)
                bar = record.menuBar;
        // "Debug" ends the bar; "Plugins" ends "View" after a separator.
        ASSERT_EQ(bar.items.size(), 5u);
        EXPECT_EQ(bar.items.back().text, u"Debug");
        const std::vector<CMenuItem>& view = bar.items[1].items;
        ASSERT_EQ(view.size(), 5u);
        EXPECT_TRUE(view[3].IsSeparator());
        EXPECT_EQ(view[4].text, u"Plugins");
        ASSERT_EQ(view[4].items.size(), 1u);
        EXPECT_EQ(view[4].items[0].id, ID_PLUGIN_WINDOW_FIRST);
        EXPECT_EQ(view[4].items[0].text, u"Test plug-in 0");

        // Waiting for the tick first makes the later wait for its absence a real change. Each
        // choice toggles, so its effect is awaited before the next.
        EXPECT_TRUE(Backend::WaitUntil([&] { return checked(window); }));
        EXPECT_TRUE(m_Backend.ChooseMenuItem(window, ID_PLUGIN_WINDOW_FIRST));
        EXPECT_TRUE(Backend::WaitUntil([&] { return !checked(window) && !docked(window).shown; }));
        EXPECT_TRUE(m_Backend.ChooseMenuItem(window, ID_PLUGIN_WINDOW_FIRST));
        EXPECT_TRUE(Backend::WaitUntil([&] { return checked(window) && docked(window).shown; }));
        // A command past the plug-ins does nothing.
        running.Command(ID_PLUGIN_WINDOW_FIRST + 1);
        // The third choice leaves the window hidden, which is the state the next frame must
        // restore.
        EXPECT_TRUE(m_Backend.ChooseMenuItem(window, ID_PLUGIN_WINDOW_FIRST));
        EXPECT_TRUE(Backend::WaitUntil([&] { return !checked(window); }));
    }
    CString stored;
    EXPECT_TRUE(RegistryReadString(CString(u"Software\\Zevro\\ZMPlayer\\Plugins"), CString(u"Test plug-in 0"), stored));
    EXPECT_EQ(stored.ToUtf8(), "4 120 0");

    // The next frame docks it where it was, hidden.
    CFrameOnLoop again(m_Backend, m_Fixture);
    // Read without waiting: CFrameOnLoop creates the frame before its constructor returns.
    const auto dock = docked(again.frame.GetWindow());
    EXPECT_EQ(dock.side, kDockRight);
    EXPECT_FALSE(dock.shown);
    // The window starts hidden, so there is no tick to wait for; the choice itself is retried
    // instead. Polling stops at the first success, so the item toggles once.
    EXPECT_TRUE(
        Backend::WaitUntil([&] { return m_Backend.ChooseMenuItem(again.frame.GetWindow(), ID_PLUGIN_WINDOW_FIRST); }));
    EXPECT_TRUE(Backend::WaitUntil([&] { return docked(again.frame.GetWindow()).shown; }));
}

}  // namespace

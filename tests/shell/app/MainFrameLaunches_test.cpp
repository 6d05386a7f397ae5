// What a presentation's script starts on this desktop: every navigate goes
// through the frame's launch gate, one launcher at a time however many the
// script asks for in one update, and the programs' ends are waited for
// without a thread each. The launcher is a stand-in program that writes
// down the address it got and stays until the test lets it end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessThreads.h"
#include "foundation/files/ChildReaper.h"
#include "foundation/files/DesktopLauncher.h"
#include "platform/XdgDesktopLauncher.h"
#include "presentations/ScriptFixtures.h"
#include "script/dom/DOMManager.h"
#include "shell/app/FrameOnLoop.h"
#include "shell/app/MainFrameFixture.h"

namespace {

class MainFrameLaunches : public MainFrameTest {
protected:
    MainFrameLaunches()
    {
        CDOMManager::InstallAsScriptManager();
        ::mkfifo(m_Fifo.c_str(), 0600);
        // Read and write: the launchers' opens never wait for a writer.
        m_Held = ::open(m_Fifo.c_str(), O_RDWR | O_CLOEXEC);
        const std::string launcher = m_Files.Of("launcher");
        m_Files.Write("launcher", "#!/bin/sh\necho \"$1\" >> '" + m_Starts + "'\nread line < '" + m_Fifo + "'\n");
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
        SetDesktopLauncher(CreateXdgDesktopLauncher(launcher));
    }
    ~MainFrameLaunches() override
    {
        SetDesktopLauncher(nullptr);
        ::close(m_Held);
    }

    std::string Presentation(const std::u16string& script)
    {
        const std::vector<uint8_t> bytes = tracetest::ScriptedPresentation({script.c_str()});
        const std::string path = m_Files.Of("show.zm");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::vector<std::string> Starts() const
    {
        std::istringstream in(m_Files.Read("starts.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool HasBox(const std::string& text) const
    {
        for (const auto& box : m_Backend.GetMessageBoxes())
            if (box.text.ToUtf8() == text)
                return true;
        return false;
    }
    // Lets the launchers waiting now end.
    void EndLaunchers(size_t count)
    {
        const std::string lines(count, '\n');
        EXPECT_EQ(::write(m_Held, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    }

    std::string m_Fifo = m_Files.Of("hold");
    std::string m_Starts = m_Files.Of("starts.txt");
    int m_Held = -1;
};

// 50 navigations in one update, later 300 in another: each burst starts
// one launcher, and the program's threads stay where they were.
TEST_F(MainFrameLaunches, ABurstOfNavigationsStartsOneLauncherAndNoThreadPerLauncher)
{
    m_Backend.SetDefaultDialogAnswer(kIdCancel);
    const std::string show = Presentation(
        u"var round = 0;\n"
        u"function burst(count, name) {\n"
        u"  var answers = 0;\n"
        u"  for (var i = 0; i < count; ++i) if (navigate('https://example.org/' + name + '?' + i)) ++answers;\n"
        u"  confirm(name + ' sent, ' + answers + ' true');\n"
        u"}\n"
        u"function onUpdate() {\n"
        u"  if (round == 0 && confirm('first?')) { round = 1; burst(50, 'fifty'); }\n"
        u"  else if (round == 1 && confirm('second?')) { round = 2; burst(300, 'three-hundred'); }\n"
        u"}\n");
    CManualTimeSource time;
    CFrameOnLoop f(m_Backend, show + " -i");
    f.frame.GetLaunchGate().SetTimeSource(time);
    ASSERT_TRUE(Backend::WaitUntil([&] { return HasBox("first?"); }));
    ASSERT_TRUE(Backend::WaitUntil([] { return CChildReaper::Get().GetWatchedCount() == 0; }));
    const int before = ThreadsOfThisProcess();

    m_Backend.AddDialogAnswer(kIdOk);
    ASSERT_TRUE(Backend::WaitUntil([&] { return HasBox("fifty sent, 50 true"); }));
    ASSERT_TRUE(Backend::WaitUntil([&] { return Starts().size() == 1; }));
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), 1u);
    const int afterFifty = ThreadsOfThisProcess();

    // The next burst finds the gate open: the launcher ended, a second passed.
    EndLaunchers(1);
    ASSERT_TRUE(Backend::WaitUntil([] { return CChildReaper::Get().GetWatchedCount() == 0; }));
    time.AdvanceMilliseconds(CLaunchGate::kShortestGapMilliseconds);
    m_Backend.AddDialogAnswer(kIdOk);
    ASSERT_TRUE(Backend::WaitUntil([&] { return HasBox("three-hundred sent, 300 true"); }));
    ASSERT_TRUE(Backend::WaitUntil([&] { return Starts().size() == 2; }));
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), 1u);
    const int afterThreeHundred = ThreadsOfThisProcess();
    std::fprintf(stderr, "threads: %d before, %d with the 50 burst's launcher, %d with the 300 burst's\n", before,
                 afterFifty, afterThreeHundred);
    // One waits for the launchers; the player's own may come and go by one or two.
    EXPECT_LE(afterFifty, before + 3);
    EXPECT_LE(afterThreeHundred, before + 3);
    // Each burst's first address opened as the script gave it.
    EXPECT_EQ(Starts(),
              (std::vector<std::string>{"https://example.org/fifty?0", "https://example.org/three-hundred?0"}));
    EndLaunchers(1);
    EXPECT_TRUE(Backend::WaitUntil([] { return CChildReaper::Get().GetWatchedCount() == 0; }));
}

// The plug-ins are told of every navigation, the ones the gate holds back
// too.
TEST_F(MainFrameLaunches, ThePluginsAreToldOfEveryNavigation)
{
    RegistryWriteDWORD(CString(u"Software\\Zevro\\Client\\3.0\\Preferences"), CString(u"DebugMode"), 1);
    ::setenv("ZM_TEST_PLUGIN_LOG", m_Files.Of("calls.log").c_str(), 1);
    ::unsetenv("ZM_TEST_PLUGIN_ENTRIES");
    const std::string show = Presentation(
        u"var sent = false;\n"
        u"function onUpdate() {\n"
        u"  if (!sent) { sent = true; for (var i = 0; i < 3; ++i) navigate('https://example.org/' + i); }\n"
        u"}\n");
    {
        CFrameOnLoop f(m_Backend, show + " -i");
        const auto navigations = [&] {
            std::istringstream in(m_Files.Read("calls.log"));
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                if (line.rfind("navigate ", 0) == 0)
                    lines.push_back(line);
            return lines;
        };
        EXPECT_TRUE(Backend::WaitUntil([&] { return navigations().size() == 3; }));
        EXPECT_EQ(navigations(),
                  (std::vector<std::string>{"navigate 0 https://example.org/0", "navigate 0 https://example.org/1",
                                            "navigate 0 https://example.org/2"}));
        EXPECT_TRUE(Backend::WaitUntil([&] { return Starts().size() == 1; }));
        EndLaunchers(1);
    }
    ::unsetenv("ZM_TEST_PLUGIN_LOG");
    EXPECT_EQ(Starts(), std::vector<std::string>{"https://example.org/0"});
}

}  // namespace

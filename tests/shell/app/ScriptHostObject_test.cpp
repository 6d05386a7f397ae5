// The frame's object as presentation scripts reach it: "launch" hands the
// program exactly the words of its command line, without a shell, and asks
// first unless the presentation is the program's own; "exit" asks the frame
// to close.
#include "shell/app/ScriptHostObject.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/files/ChildReaper.h"
#include "foundation/net/OriginPolicy.h"
#include "platform/FileLogComponent.h"
#include "script/dom/DOMManager.h"
#include "shell/frame/LaunchGate.h"

namespace {

class RecordingFrame : public IScriptHostFrame, public IPermissionAsker {
public:
    void PostPresentationExit() override { ++exits; }
    std::shared_ptr<CLaunchGate> GetLaunches() override { return gate; }
    bool AskPermission(const CPermissionRequest& request) override
    {
        questions.push_back(request.detail.ToUtf8());
        return allow;
    }
    std::atomic<int> exits{0};
    std::vector<std::string> questions;
    bool allow = false;
    CManualTimeSource time;
    std::shared_ptr<CLaunchGate> gate = std::make_shared<CLaunchGate>(time);
};

// A JavaScript string literal of the text.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

class ScriptHostObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Dom.InitializeScripting(CScriptingSetup{});
        ASSERT_NE(m_Dom.GetEngine(), nullptr);
        m_Dom.AddNativeObject(&m_Host);
        // A projector's presentation unless a test opens another.
        m_Host.SetOriginPolicy(COriginPolicy::ForProgram());
    }
    void TearDown() override { m_Dom.ShutdownScripting(); }

    std::string Run(const std::string& script)
    {
        int32_t length = 0;
        const bool ok = m_Dom.EvaluateScriptlet(CString::FromAnsi(script.c_str()), &length);
        return (ok ? "" : "error: ") + m_Dom.GetScriptletResult().ToUtf8();
    }
    // Launches the argument writer with the arguments after it on the line,
    // long enough after the last launch for the gate to let it through.
    std::string Launch(const std::string& arguments)
    {
        m_Frame.time.AdvanceMilliseconds(CLaunchGate::kLongestFlightMilliseconds);
        return Run("ZevroMediaPlayer.launch(" + Quoted(std::string(ARGV_WRITER_PATH) + " " + m_Out + " " + arguments) +
                   ")");
    }
    // The writer's lines, once it has written them (none after the wait).
    std::vector<std::string> Written(std::chrono::milliseconds wait = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!std::filesystem::exists(m_Out) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(m_Out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    CScratchDirectory m_Folder;
    std::string m_Out = m_Folder.Of("argv.txt");
    RecordingFrame m_Frame;
    CScriptHostObject m_Host{m_Frame};
    CDOMManager m_Dom;
};

}  // namespace

TEST_F(ScriptHostObjectTest, LaunchHandsTheProgramEachQuotedArgumentWholeAndNoShellReadsThem)
{
    EXPECT_EQ(Launch(R"("one two" "say \"hi\" $(touch pwned); `id` | x")"), "");
    EXPECT_EQ(Written(), (std::vector<std::string>{"one two", R"(say "hi" $(touch pwned); `id` | x)"}));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(m_Frame.questions.empty());
}

// A started program holds only its standard input and outputs: not the
// player's log, nor a descriptor some library left open across exec.
TEST_F(ScriptHostObjectTest, AStartedProgramInheritsNoDescriptorButTheStandardThree)
{
    std::unique_ptr<ILogComponent> log = CreateFileLogComponentAt(m_Folder.Of("player.log"), 1 << 20);
    ASSERT_NE(log, nullptr);
    log->WriteText(0, u"open\n");
    int leaked[2] = {-1, -1};
    ASSERT_EQ(::pipe(leaked), 0);  // no close-on-exec
    EXPECT_EQ(Launch("--descriptors"), "");
    const std::vector<std::string> held = Written();
    ::close(leaked[0]);
    ::close(leaked[1]);
    ASSERT_FALSE(held.empty());
    for (const std::string& line : held)
        EXPECT_LE(std::atoi(line.c_str()), 2) << line;
}

TEST_F(ScriptHostObjectTest, ALongCommandLineKeepsItsFirstCharacters)
{
    const std::string prefix = std::string(ARGV_WRITER_PATH) + " " + m_Out + " ";
    ASSERT_LT(prefix.size(), 200u);
    Launch(std::string(300, 'x'));
    EXPECT_EQ(Written(), std::vector<std::string>{std::string(CScriptHostObject::kCommandLimit - prefix.size(), 'x')});
}

// What is not a text command, or not a method of this name, does nothing.
TEST_F(ScriptHostObjectTest, OnlyExitAndLaunchWithATextAct)
{
    EXPECT_EQ(Run("typeof ZevroMediaPlayer.exit + typeof ZevroMediaPlayer.launch + ZevroMediaPlayer.exit.length + "
                  "ZevroMediaPlayer.launch.length + String(ZevroMediaPlayer)"),
              "functionfunction01ZevroMediaPlayer");
    EXPECT_EQ(Run("ZevroMediaPlayer.launch(5); ZevroMediaPlayer.launch(); String(ZevroMediaPlayer.exit())"), "null");
    EXPECT_EQ(m_Frame.exits.load(), 1);
    EXPECT_EQ(Run("typeof ZevroMediaPlayer.Exit"), "undefined");
    EXPECT_TRUE(m_Frame.questions.empty());
}

// Any presentation but the program's own starts a program only when the
// user says yes, asked each time with the command line; a no starts
// nothing, and with no presentation opened nothing starts.
TEST_F(ScriptHostObjectTest, OnlyTheProgramsOwnPresentationLaunchesWithoutAsking)
{
    for (const char16_t* source : {u"http://example.org/show.zm", u"/home/u/Downloads/show.zm"}) {
        SCOPED_TRACE(CString(source).ToUtf8());
        std::filesystem::remove(m_Out);
        m_Frame.questions.clear();
        m_Frame.allow = false;
        m_Host.SetOriginPolicy(COriginPolicy::ForSource(CString(source), &m_Frame));
        Launch("refused");
        ASSERT_EQ(m_Frame.questions.size(), 1u);
        EXPECT_EQ(m_Frame.questions[0], std::string(ARGV_WRITER_PATH) + " " + m_Out + " refused");
        EXPECT_TRUE(Written(std::chrono::milliseconds(500)).empty());

        m_Frame.allow = true;
        Launch("allowed");
        EXPECT_EQ(Written(), std::vector<std::string>{"allowed"});
        EXPECT_EQ(m_Frame.questions.size(), 2u);
    }
    std::filesystem::remove(m_Out);
    m_Host.SetOriginPolicy(nullptr);
    Launch("nobody");
    EXPECT_TRUE(Written(std::chrono::milliseconds(500)).empty());
}

// A presentation launching as fast as it can starts one program at a time,
// through the frame's gate: the next only once that one ended and a second
// passed.
TEST_F(ScriptHostObjectTest, ProgramsStartOneAtATimeThroughTheFramesGate)
{
    const std::string fifo = m_Folder.Of("hold");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int held = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(WaitUntil([] { return CChildReaper::Get().GetWatchedCount() == 0; }));
    const std::string launch = "ZevroMediaPlayer.launch(" + Quoted("sh -c 'read line < \"$0\"' " + fifo) + ")";
    Run("for (var i = 0; i < 300; ++i) " + launch);
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), 1u);
    m_Frame.time.AdvanceMilliseconds(CLaunchGate::kShortestGapMilliseconds);
    Run(launch);
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), 1u);  // the first still runs
    ASSERT_EQ(::write(held, "\n", 1), 1);
    ASSERT_TRUE(WaitUntil([] { return CChildReaper::Get().GetWatchedCount() == 0; }));
    Run(launch);
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), 1u);
    ASSERT_EQ(::write(held, "\n", 1), 1);
    EXPECT_TRUE(WaitUntil([] { return CChildReaper::Get().GetWatchedCount() == 0; }));
    ::close(held);
}

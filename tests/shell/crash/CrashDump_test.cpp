#include "shell/crash/CrashDump.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/HeadlessWindowBackend.h"
#include "shell/crash/CrashReportOffer.h"

extern char** environ;

namespace {

// Runs the crashing child; returns its wait status. The sanitizers would catch
// the signals first, so the child is told to leave them to our handler.
int RunCrashChild(const std::string& folder, const std::string& how)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) != 0 && text.rfind("TSAN_OPTIONS=", 0) != 0)
            environment.push_back(text);
    }
    environment.push_back("ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0");
    environment.push_back("TSAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0");
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = CRASH_CHILD_PATH;
    std::vector<char*> argv{program.data(), const_cast<char*>(folder.c_str()), const_cast<char*>(how.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

struct CrashCase {
    const char* how;
    int signal;
    const char* function;
    const char* phrase;
};

class CrashDumpTest : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("zm-crash-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    std::filesystem::path m_Folder;
};

TEST_P(CrashDumpTest, ChildThatCrashesLeavesADumpWhoseStackNamesTheCrashingFunction)
{
    const CrashCase& c = GetParam();
    const int status = RunCrashChild(m_Folder.string(), c.how);
    // The handler re-raises: the child still dies of its signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(c.signal, WTERMSIG(status));

    const std::vector<CCrashDump> dumps = FindCrashDumps(m_Folder.string());
    ASSERT_EQ(1u, dumps.size());
    EXPECT_EQ(c.signal, dumps[0].signal);
    const std::string stack = MakeCrashStackText(dumps[0]);
    EXPECT_NE(std::string::npos, stack.find(c.function)) << stack;
    EXPECT_NE(std::string::npos, stack.find("CrashChild.cpp, Line ")) << stack;
    const std::string sentence = DescribeCrash(dumps[0]);
    EXPECT_NE(std::string::npos, sentence.find(std::string(" Caused ") + c.phrase + " at 0x")) << sentence;
    EXPECT_NE(std::string::npos, sentence.find("zm_crash_child")) << sentence;

    // The next start offers the report and takes the dump away.
    CHeadlessWindowBackend backend;
    EXPECT_EQ(1, OfferPendingCrashReports(m_Folder.string(), backend, nullptr, CCrashMailSettings{}));
    const auto dialogs = backend.GetReportDialogs();
    ASSERT_EQ(1u, dialogs.size());
    const std::string document = dialogs[0].shownDocument.ToUtf8();
    EXPECT_NE(std::string::npos, document.find(c.function)) << document;
    EXPECT_NE(std::string::npos, document.find(c.phrase));
    EXPECT_TRUE(FindCrashDumps(m_Folder.string()).empty());
    EXPECT_EQ(0, OfferPendingCrashReports(m_Folder.string(), backend, nullptr, CCrashMailSettings{}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashDumpTest,
    ::testing::Values(CrashCase{"null-write", SIGSEGV, "ZmCrashTestNullWrite", "an Access Violation"},
                      CrashCase{"thread-null-write", SIGSEGV, "ZmCrashTestNullWrite", "an Access Violation"},
                      CrashCase{"stack-overflow", SIGSEGV, "ZmCrashTestRecurse", "an Access Violation"},
                      CrashCase{"abort", SIGABRT, "ZmCrashTestAbort", "an Abort"}));

TEST(CrashDump, IncompleteOrForeignFilesAreNoDumps)
{
    const auto folder = std::filesystem::temp_directory_path() / ("zm-crash-cut-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CCrashDump dump;
    for (const char* text : {"", "something else\n",
                             "ZMCRASH 1\nsignal 11\ncode 1\naddress 0x0\npc 0x10\nexe /x\n"
                             "frames 2\n0x10\n",
                             "ZMCRASH 1\nsignal 11\ncode 1\naddress 0x0\npc 0x10\nexe /x\nframes 0\nmaps\n"}) {
        const std::string path = (folder / "crash-1.dump").string();
        FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text, file);
        std::fclose(file);
        EXPECT_FALSE(ReadCrashDump(path, dump)) << text;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

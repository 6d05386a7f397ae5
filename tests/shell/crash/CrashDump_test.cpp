/*
 * Crashes a separate program on purpose and checks what its handler leaves behind: one complete
 * dump that names the signal and the crashing function. The child gets the dump folder and the
 * kind of crash as arguments and dies of its signal, after which the test process reads the
 * folder. Further tests cover text that must not pass as a dump, links planted in the dump's or
 * the folder's place, and the choice of folder from the environment. Some of these install the
 * handler in the test process itself or change its environment, so they undo that before they end.
 */
#include "shell/crash/CrashDump.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/HeadlessWindowBackend.h"
#include "shell/crash/CrashHandler.h"
#include "shell/crash/CrashReportOffer.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// Runs the crashing child; returns its wait status. The sanitizers would catch
// the signals first, so the child is told to leave them to our handler.
int RunCrashChild(const std::string& folder, const std::string& how, const std::string& extra = std::string())
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Inherited settings are left out because the child's own are added below; with two
        // entries of one name it would be unclear which of them counts.
        if (text.rfind("ASAN_OPTIONS=", 0) != 0 && text.rfind("TSAN_OPTIONS=", 0) != 0)
            environment.push_back(text);
    }
    // Nor do they give threads signal stacks: the handler must have its own.
    environment.push_back(
        "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:use_sigaltstack=0");
    environment.push_back("TSAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0");
    std::vector<char*> envp;
    // The pointers lead into the strings' own buffers, so environment must not grow or change from
    // here until the child has been spawned.
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = CRASH_CHILD_PATH;
    // posix_spawn takes pointers to non-const characters, hence the casts. The strings belong to
    // the caller and outlive the call.
    std::vector<char*> argv{program.data(), const_cast<char*>(folder.c_str()), const_cast<char*>(how.c_str())};
    if (!extra.empty())
        argv.push_back(const_cast<char*>(extra.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno. The -1 given for it does not
    // count as death by a signal on Linux, so the callers' WIFSIGNALED check fails as it should.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // Waiting until the child is gone makes sure that the dump is finished before a caller looks
    // into the folder.
    waitpid(pid, &status, 0);
    return status;
}

// One row of the table below: the kind of crash passed to the child, the signal it must die of,
// the function its stack must name and the words the description must use.
struct CrashCase {
    const char* how;
    int signal;
    const char* function;
    const char* phrase;
};

// The folder name holds the test process's id, so test programs running side by side do not share
// one. SetUp clears leftovers but does not create the folder, which leaves that to the handler in
// the child.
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

    // One whole dump, in a folder nobody else may enter.
    const std::vector<CCrashDump> dumps = FindCrashDumps(m_Folder.string());
    // This matters most for two-threads-null-write: two threads faulting together must still leave
    // one dump, not two or a mixed one.
    ASSERT_EQ(1u, dumps.size());
    // Counts every entry, so a temporary or half-written file beside the dump would fail here even
    // if FindCrashDumps passed over it.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(m_Folder), {}));
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(m_Folder).permissions() & std::filesystem::perms::all);
    EXPECT_EQ(c.signal, dumps[0].signal);
    const std::string stack = MakeCrashStackText(dumps[0]);
    EXPECT_NE(std::string::npos, stack.find(c.function)) << stack;
    EXPECT_NE(std::string::npos, stack.find("CrashChild.cpp, Line ")) << stack;
    const std::string sentence = DescribeCrash(dumps[0]);
    EXPECT_NE(std::string::npos, sentence.find(std::string(" Caused ") + c.phrase + " at 0x")) << sentence;
    EXPECT_NE(std::string::npos, sentence.find("zm_crash_child")) << sentence;

    // The next start offers the report and takes the dump away.
    CHeadlessWindowBackend backend;
    // No answer is queued, yet the report counts as offered and its dump goes away, which is why
    // the second call below returns 0.
    EXPECT_EQ(1, OfferPendingCrashReports(m_Folder.string(), backend, nullptr, CCrashMailSettings{}));
    const auto dialogs = backend.GetReportDialogs();
    ASSERT_EQ(1u, dialogs.size());
    const std::string document = dialogs[0].shownDocument.ToUtf8();
    EXPECT_NE(std::string::npos, document.find(c.function)) << document;
    EXPECT_NE(std::string::npos, document.find(c.phrase));
    EXPECT_TRUE(FindCrashDumps(m_Folder.string()).empty());
    EXPECT_EQ(0, OfferPendingCrashReports(m_Folder.string(), backend, nullptr, CCrashMailSettings{}));
}

// Running out of stack also arrives as SIGSEGV, so those rows share signal and phrase with the
// null writes and differ in the function name.
INSTANTIATE_TEST_SUITE_P(
    Signals, CrashDumpTest,
    ::testing::Values(CrashCase{"null-write", SIGSEGV, "ZmCrashTestNullWrite", "an Access Violation"},
                      CrashCase{"thread-null-write", SIGSEGV, "ZmCrashTestNullWrite", "an Access Violation"},
                      CrashCase{"stack-overflow", SIGSEGV, "ZmCrashTestRecurse", "an Access Violation"},
                      CrashCase{"thread-stack-overflow", SIGSEGV, "ZmCrashTestRecurse", "an Access Violation"},
                      CrashCase{"two-threads-null-write", SIGSEGV, "ZmCrashTestNullWrite", "an Access Violation"},
                      CrashCase{"abort", SIGABRT, "ZmCrashTestAbort", "an Abort"}));

TEST(CrashDump, IncompleteOrForeignFilesAreNoDumps)
{
    const auto folder = std::filesystem::temp_directory_path() / ("zm-crash-cut-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CCrashDump dump;
    // In order: an empty file, a foreign first line, two frames announced but one given, and a
    // text that lacks just the closing "ZMCRASH END" line. The last stands for a write cut off at
    // the very end.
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

// TEST_F on this parameterised fixture runs once, outside the table of signals, so the body must
// not call GetParam().
TEST_F(CrashDumpTest, ALinkPlantedWhereTheDumpGoesIsNeverWrittenThrough)
{
    // Lies beside the folder, not in it, so TearDown does not remove it and the test has to.
    const std::filesystem::path victim = m_Folder.string() + "-victim";
    {
        // The inner scope closes the stream, so the text is on disk before the child starts.
        std::ofstream out(victim);
        out << "the user's file\n";
    }
    const int status = RunCrashChild(m_Folder.string(), "linked-null-write", victim.string());
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    std::ifstream in(victim);
    const std::string kept((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(victim);
    EXPECT_EQ(kept, "the user's file\n");
    // The dump went to a name of its own beside the link.
    const std::vector<CCrashDump> dumps = FindCrashDumps(m_Folder.string());
    // The planted link is in the folder too, but it leads to text that is no dump and must not be
    // counted.
    ASSERT_EQ(1u, dumps.size());
    EXPECT_NE(std::string::npos, MakeCrashStackText(dumps[0]).find("ZmCrashTestNullWrite"));
}

TEST_F(CrashDumpTest, AFolderOthersMayEnterIsNarrowedAndALinkedFolderRefused)
{
    // A folder an earlier version made with default permissions is the user's own: narrowed.
    std::filesystem::create_directories(m_Folder);
    std::filesystem::permissions(m_Folder, std::filesystem::perms::all);
    ASSERT_TRUE(InstallCrashHandler(m_Folder.string()));
    // Read while the handler is installed, because without one there may be no path to report.
    const std::string dumpPath = GetCrashDumpPath();
    UninstallCrashHandler();
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(m_Folder).permissions() & std::filesystem::perms::all);
    EXPECT_EQ(dumpPath.rfind(m_Folder.string() + "/crash-", 0), 0u) << dumpPath;

    // A link in place of the folder leads elsewhere: no dump at all.
    const std::filesystem::path link = m_Folder.string() + "-link";
    std::filesystem::create_directory_symlink(m_Folder, link);
    EXPECT_FALSE(InstallCrashHandler(link.string()));
    EXPECT_TRUE(GetCrashDumpPath().empty());
    // Removes the link itself and not the folder it points to, which is still examined below.
    std::filesystem::remove(link);
    // Installing and uninstalling without a crash must leave no file, and neither may the refused
    // link.
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder));
}

TEST(CrashFolder, WithoutAPrivatePlaceThereIsNoFolderAndNoDump)
{
    struct Case {
        const char* config;
        const char* state;
        const char* home;
        const char* folder;
    };
    // A null pointer means that the variable is unset. The rows give the order: ZM_CONFIG_HOME,
    // then XDG_STATE_HOME, then HOME. A relative path does not count, so "state" falls through to
    // HOME and "relative" ends with no folder.
    const Case cases[] = {
        {"/cfg", "/state", "/home/u", "/cfg/crashes"},
        {nullptr, "/state", "/home/u", "/state/zmplayer/crashes"},
        {nullptr, "state", "/home/u", "/home/u/.local/state/zmplayer/crashes"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/state/zmplayer/crashes"},
        // Never a shared folder such as /tmp in place of a home.
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "relative", ""},
    };
    const char* names[] = {"ZM_CONFIG_HOME", "XDG_STATE_HOME", "HOME"};
    std::string saved[3];
    // Kept beside the text because a variable that was unset and one that was empty both save as
    // "" but have to be restored differently.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    for (const Case& c : cases) {
        // Must stay in the same order as names, since both are read with the same index.
        const char* values[] = {c.config, c.state, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(GetCrashFolder(), c.folder) << (c.home ? c.home : "(no home)");
    }
    // The environment belongs to the whole process, so later tests would otherwise see the values
    // of the last row.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    // The empty name is what GetCrashFolder gives when it finds no place, so the two functions can
    // be chained without a check in between.
    EXPECT_FALSE(InstallCrashHandler(""));
    EXPECT_TRUE(GetCrashDumpPath().empty());
}

}  // namespace

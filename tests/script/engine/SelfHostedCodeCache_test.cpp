#include "script/engine/SelfHostedCodeCache.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text/CString.h"
#include "script/engine/ScriptEngine.h"

extern char** environ;

namespace {

// Every damage a file can come to, each refused whole.
TEST(SelfHostedCodeCache, AFileGivesBackItsCodeOnlyWhenEveryPartChecksOut)
{
    const std::vector<uint8_t> code = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> file = SelfHostedCodeFileBytes(code);
    EXPECT_EQ(SelfHostedCodeOfFile(file), code);

    const size_t codeAt = file.size() - code.size();
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {{"empty", {}},
                               {"cut in its header", std::vector<uint8_t>(file.begin(), file.begin() + 10)},
                               {"cut in its code", std::vector<uint8_t>(file.begin(), file.end() - 1)},
                               {"longer", file},
                               {"another mark", file},
                               {"another format", file},
                               {"another build", file},
                               {"a changed code byte", file},
                               {"a changed digest", file},
                               {"no code", SelfHostedCodeFileBytes({})}};
    cases[3].file.push_back(0);
    cases[4].file[0] ^= 1;
    cases[5].file[4] ^= 1;
    cases[6].file[12] ^= 1;  // the first character of the build id
    cases[7].file[codeAt + 4] ^= 1;
    cases[8].file[codeAt - 1] ^= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SelfHostedCodeOfFile(c.file).empty());
    }
}

constexpr char kChildFolder[] = "ZM_TEST_SELFHOSTED_FOLDER";

// The test program again, running only the child test below with the cache
// folder: a process whose engine has never started, as at a program start.
// True when the child's script gave the right answer.
bool ChildRunsScript(const std::string& folder)
{
    const std::string setting = std::string(kChildFolder) + "=" + folder;
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.push_back(*e);
    environment.push_back(const_cast<char*>(setting.c_str()));
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=SelfHostedCodeCacheChild.*";
    char* argv[] = {program, filter, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environment.data()) != 0)
        return false;
    int status = 1;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first start writes the file, later ones start from it; a damaged file
// is passed over (the engine compiles again) and written anew.
TEST(SelfHostedCodeCache, LaterStartsReadWhatTheFirstWroteAndADamagedFilePassesForNone)
{
    char name[] = "/tmp/zm-selfhosted-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = std::string(name) + "/cache";
    const std::string path = SelfHostedCodeCacheFile(folder);
    ASSERT_FALSE(path.empty());  // the engine library has a build id

    ASSERT_TRUE(ChildRunsScript(folder));
    const std::vector<uint8_t> written = Read(path);
    ASSERT_FALSE(SelfHostedCodeOfFile(written).empty());
    const auto writtenAt = std::filesystem::last_write_time(path);

    EXPECT_TRUE(ChildRunsScript(folder));
    EXPECT_EQ(std::filesystem::last_write_time(path), writtenAt);  // read, not written again

    std::vector<uint8_t> damaged = written;
    damaged[damaged.size() / 2] ^= 0xFF;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    EXPECT_TRUE(ChildRunsScript(folder));
    EXPECT_FALSE(SelfHostedCodeOfFile(Read(path)).empty());
    std::filesystem::remove_all(name);
}

// Runs only inside a child started by the test above.
TEST(SelfHostedCodeCacheChild, RunsAScriptThatUsesTheBuiltInLibrary)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "runs as a child process only";
    SetSelfHostedCodeCacheFolder(folder);
    bool answered = false;
    std::thread([&answered] {
        CScriptEngine engine;
        if (engine.Initialize(16 << 20, 8192))
            answered = engine.ExecuteScript(
                CString(u"check"),
                CString(u"if ([3, 1, 2].sort().join() !== '1,2,3' || Math.max(1, 5) !== 5) throw new Error('x');"),
                nullptr, 1);
        engine.Shutdown();
    }).join();
    EXPECT_TRUE(answered);
}

}  // namespace

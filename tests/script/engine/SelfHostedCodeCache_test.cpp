#include "script/engine/SelfHostedCodeCache.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text/CString.h"
#include "script/engine/ScriptEngine.h"

extern char** environ;

namespace {

constexpr char kChildFolder[] = "ZM_TEST_SELFHOSTED_FOLDER";
constexpr char kChildKeyFolder[] = "ZM_TEST_SELFHOSTED_KEY_FOLDER";

// The test program again, running only the child test below with the cache
// folder: a process whose engine has never started, as at a program start.
// True when the child's script gave the right answer.
bool ChildRunsScript(const std::string& folder)
{
    const std::string setting = std::string(kChildFolder) + "=" + folder;
    // The key beside the cache, in a folder of its own.
    const std::string keyFolder = std::string(kChildKeyFolder) + "=" + folder + "-key";
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.push_back(*e);
    environment.push_back(const_cast<char*>(setting.c_str()));
    environment.push_back(const_cast<char*>(keyFolder.c_str()));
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

// The first start writes the file (0600 in a 0700 folder), later ones start
// from it; a damaged file, or one others could write, is passed over (the
// engine compiles again) and written anew.
TEST(SelfHostedCodeCache, LaterStartsReadWhatTheFirstWroteAndAnUntrustedFilePassesForNone)
{
    char name[] = "/tmp/zm-selfhosted-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = std::string(name) + "/cache";
    const std::string path = SelfHostedCodeCacheFile(folder);
    ASSERT_FALSE(path.empty());  // the engine library has a build id

    ASSERT_TRUE(ChildRunsScript(folder));
    const std::vector<uint8_t> written = Read(path);
    const std::optional<CCodeCacheKey> key = LoadCodeCacheKey(folder + "-key");
    ASSERT_TRUE(key);
    ASSERT_FALSE(SelfHostedCodeOfFile(written, *key).empty());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto writtenAt = std::filesystem::last_write_time(path);

    EXPECT_TRUE(ChildRunsScript(folder));
    EXPECT_EQ(std::filesystem::last_write_time(path), writtenAt);  // read, not written again

    std::vector<uint8_t> damaged = written;
    damaged[damaged.size() / 2] ^= 0xFF;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    EXPECT_TRUE(ChildRunsScript(folder));
    EXPECT_FALSE(SelfHostedCodeOfFile(Read(path), *key).empty());

    // A whole file that others could have changed is not run either.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const ino_t open = info.st_ino;
    EXPECT_TRUE(ChildRunsScript(folder));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_ino, open);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::remove_all(name);
}

// Runs only inside a child started by the test above.
TEST(SelfHostedCodeCacheChild, RunsAScriptThatUsesTheBuiltInLibrary)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "runs as a child process only";
    const char* keyFolder = std::getenv(kChildKeyFolder);
    SetSelfHostedCodeCacheFolder(folder, keyFolder ? keyFolder : "");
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

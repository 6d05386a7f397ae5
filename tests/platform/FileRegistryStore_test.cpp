/*
 * Tests the file-backed registry store by writing settings through one store and reading them back
 * through another store, another thread or another process. The fixture points ZM_CONFIG_HOME at a
 * scratch directory before it installs a store, so this process and the children it spawns share
 * one hive file. Children are this same program, run with a filter and a mode variable, and they
 * report through their exit status. Other tests cover what callers see when the lock, the file's
 * format or the directory is unusable, and how the settings directory is chosen from the
 * environment.
 */
#include "platform/FileRegistryStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/ScratchDirectory.h"
#include "foundation/settings/RegistrySettings.h"

// POSIX leaves this declaration to the program. StartChild passes it to posix_spawn, so a child
// gets the variables as they stand at that moment.
extern char** environ;

namespace {

// Child processes are this test program again, running only the child test
// below with ZM_REGISTRY_CHILD naming what it does.
constexpr char kChildMode[] = "ZM_REGISTRY_CHILD";
// The trailing backslash lets a subkey name be appended directly. It is not part of the stored
// name: the hive's section reads [Software\Zevro\ZMPlayer].
const CString kPlayerKey(u"Software\\Zevro\\ZMPlayer\\");
constexpr int kWritesPerWriter = 25;

// Sets an environment variable for one scope and puts the old value back.
class CScopedEnvironment {
public:
    // A null value removes the variable for the scope, which is different from setting it to an
    // empty string.
    CScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        // The old value has to be copied before the variable is changed, because the pointer from
        // getenv may not survive setenv or unsetenv.
        if (const char* old = std::getenv(name))
            m_Old = old;
        // Kept apart from the text so that a variable that was set but empty is restored as empty,
        // not removed.
        m_HadOld = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnvironment()
    {
        if (m_HadOld)
            ::setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            ::unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    bool m_HadOld = false;
};

// Starts the child and returns its pid, or -1 if it could not be spawned. The mode is in the
// environment only during the spawn: the child has its own copy by the time childMode puts the
// parent's value back.
pid_t StartChild(const char* mode)
{
    CScopedEnvironment childMode(kChildMode, mode);
    // Linux's link to the running executable, so the child is the same program wherever it was
    // started from. The strings are arrays because argv takes pointers to non-const char.
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=FileRegistryStoreChild.*";
    char* argv[] = {program, filter, nullptr};
    pid_t pid = -1;
    return ::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// The child's exit status; -1 when it had to be killed after a minute.
int WaitForChild(pid_t pid)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, which lets the loop check
    // the deadline between polls.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal has no exit status and gives -1, so a crash does not pass for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CString Numbered(const char16_t* prefix, int i)
{
    return CString::Formatted(u"%s%d", prefix, i);
}

// Writes V0 to V24, each holding its own number, under one key. With ownStore it calls that store
// directly; otherwise it goes through the installed one. Both ways leave values that
// ExpectNumbered can check.
void WriteNumbered(const CString& keyName, IRegistryStore* ownStore = nullptr)
{
    std::shared_ptr<IRegistryStore> installed;
    if (ownStore) {
        for (int i = 0; i < kWritesPerWriter; ++i) {
            std::string path = (kPlayerKey + keyName).ToUtf8();
            ASSERT_EQ(ownStore->CreateKey(ERegistryHive::CurrentUser, path), kRegSuccess);
            // A dword is stored as four bytes, lowest first. The numbers stay below 25, so the
            // first byte holds them whole: 24 becomes 24, 0, 0, 0.
            CRegistryValue value{kRegDword, {static_cast<uint8_t>(i), 0, 0, 0}};
            ASSERT_EQ(ownStore->SetValue(ERegistryHive::CurrentUser, path, Numbered(u"V", i).ToUtf8(), value),
                      kRegSuccess);
        }
        return;
    }
    for (int i = 0; i < kWritesPerWriter; ++i)
        ASSERT_TRUE(RegistryWriteDWORD(kPlayerKey + keyName, Numbered(u"V", i), static_cast<uint32_t>(i)));
}

// The default of 999 lies outside the written range 0 to 24, so a lost value cannot be mistaken
// for a written one.
void ExpectNumbered(const CString& keyName)
{
    CRegistrySettings key(CRegistryKey::CurrentUser(), kPlayerKey + keyName);
    for (int i = 0; i < kWritesPerWriter; ++i)
        EXPECT_EQ(key.GetDWORD(Numbered(u"V", i), 999), static_cast<uint32_t>(i)) << keyName.ToUtf8() << " " << i;
}

// A settings directory of its own (not yet made) with the file store installed.
class FileRegistryStoreTest : public ::testing::Test {
protected:
    // The variable must be set before the store is created, since no directory is passed to it
    // here. It stays set for the whole test, so spawned children inherit it too.
    void SetUp() override
    {
        m_Directory = m_Scratch.Of("config/zmplayer");
        m_Config = std::make_unique<CScopedEnvironment>("ZM_CONFIG_HOME", m_Directory.c_str());
        SetRegistryStore(CreateFileRegistryStore());
    }
    void TearDown() override { SetRegistryStore(nullptr); }

    std::string HiveText() const { return m_Scratch.Read("config/zmplayer/current-user.hive"); }

    CScratchDirectory m_Scratch;
    std::string m_Directory;
    std::unique_ptr<CScopedEnvironment> m_Config;
};

TEST_F(FileRegistryStoreTest, AValueWrittenHereIsReadInAnotherProcessWithItsType)
{
    {
        CRegistrySettings player(CRegistryKey::CurrentUser(), kPlayerKey);
        ASSERT_TRUE(player.IsWritable());
        player.SetDWORD(CString(u"MaxFPS"), 60);
        player.SetString(CString(u"Title"), CString(u"caf\u00e9 \"1\""));
        player.SetBool(CString(u"DeprecatedPresentationWarning"), true);
        // Five bytes, not a multiple of four, ending in 0xFF: the child checks both the length and
        // that last byte.
        const uint8_t placement[] = {44, 0, 0, 0, 0xFF};
        player.SetBinary(CString(u"MainFrame"), placement, sizeof placement);
        player.SetDouble(CString(u"Zoom"), 2.25);
        player.SetString(CString(u"Colour"), CString(u"255 128 0"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(m_Directory.c_str(), &info), 0);
    // Only the owner may enter the directory or read the hive.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((m_Directory + "/current-user.hive").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(HiveText().find("\n[Software\\Zevro\\ZMPlayer]\n"), std::string::npos) << HiveText();
    // 60 is 3c in hexadecimal, padded to eight digits.
    EXPECT_NE(HiveText().find("\n\"MaxFPS\"=dword:0000003c\n"), std::string::npos) << HiveText();

    // A failed expectation in the child makes its exit status nonzero, so this one check covers
    // all its reads.
    ASSERT_EQ(WaitForChild(StartChild("read")), 0);

    // The child's own write reaches this process through the file.
    CRegistrySettings player(CRegistryKey::CurrentUser(), kPlayerKey);
    EXPECT_EQ(player.GetString(CString(u"FromChild"), CString()).ToU16String(), u"written by the child");
    EXPECT_EQ(player.GetDWORD(CString(u"MaxFPS"), 0), 60u);
    // No temporary file is left beside the hive.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Directory))
        files += entry.path().extension() == ".hive" || entry.path().extension() == ".lock" ? 0 : 1;
    EXPECT_EQ(files, 0);
}

TEST_F(FileRegistryStoreTest, TwoThreadsWritingDifferentKeysLoseNeither)
{
    // Two threads share the installed store; two more have stores of their
    // own, as two frame windows of two processes would, so that only the lock
    // file keeps them apart.
    auto ownA = CreateFileRegistryStore();
    auto ownB = CreateFileRegistryStore();
    std::thread writers[] = {
        std::thread([] { WriteNumbered(CString(u"Shared1")); }),
        std::thread([] { WriteNumbered(CString(u"Shared2")); }),
        std::thread([&] { WriteNumbered(CString(u"Own1"), ownA.get()); }),
        std::thread([&] { WriteNumbered(CString(u"Own2"), ownB.get()); }),
    };
    // The lambdas hold ownA and ownB by reference, and a thread destroyed before it is joined ends
    // the program, so all four finish before anything is read.
    for (std::thread& writer : writers)
        writer.join();

    SetRegistryStore(CreateFileRegistryStore());  // a fresh store: everything comes from the file
    for (const char16_t* key : {u"Shared1", u"Shared2", u"Own1", u"Own2"})
        ExpectNumbered(CString(key));
}

TEST_F(FileRegistryStoreTest, TwoProcessesWritingAtOnceLoseNeither)
{
    // Started before the parent writes, so that the two overlap.
    pid_t child = StartChild("write");
    ASSERT_GT(child, 0);
    WriteNumbered(CString(u"Parent"));
    // Go on writing until the child is done, so that its writes meet ours.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    pid_t done = 0;
    for (uint32_t tick = 0; (done = ::waitpid(child, &status, WNOHANG)) == 0; ++tick) {
        if (std::chrono::steady_clock::now() > deadline)
            break;
        RegistryWriteDWORD(kPlayerKey + CString(u"Parent"), CString(u"Tick"), tick);
    }
    // Still 0 only when the deadline broke the loop. The child is then killed and reaped before
    // the test fails.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child ran for a minute";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SetRegistryStore(CreateFileRegistryStore());
    ExpectNumbered(CString(u"Parent"));
    ExpectNumbered(CString(u"Child"));
}

TEST_F(FileRegistryStoreTest, AHiveThatCannotBeWrittenOpensItsKeysForReading)
{
    ASSERT_TRUE(RegistryWriteDWORD(kPlayerKey, CString(u"MaxFPS"), 30));
    std::string before = HiveText();
    // The lock cannot be taken: a folder stands where the lock file goes.
    std::filesystem::remove(m_Directory + "/current-user.lock");
    std::filesystem::create_directory(m_Directory + "/current-user.lock");

    CRegistrySettings player(CRegistryKey::CurrentUser(), kPlayerKey);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_FALSE(player.IsWritable());
    EXPECT_EQ(player.GetDWORD(CString(u"MaxFPS"), 0), 30u);
    // The key is open but read-only, so the write is refused as access denied; a key that never
    // opened gives kRegInvalidHandle instead.
    EXPECT_EQ(player.SetBool(CString(u"MaxFPS"), true), kRegAccessDenied);
    EXPECT_FALSE(player.HasSubKey(CString(u"Recent Document List")));
    // This key does not exist yet, and opening it would mean creating it, which needs the lock.
    EXPECT_FALSE(CRegistrySettings(CRegistryKey::CurrentUser(), CString(u"Software\\New")).IsOpen());
    EXPECT_EQ(HiveText(), before);
}

TEST_F(FileRegistryStoreTest, AFileNotInTheFormatIsNeitherReadNorReplaced)
{
    std::filesystem::create_directories(m_Directory);
    // The key and value look familiar, but the first line is not the store's own. The file must
    // count as unreadable, and its text must survive the attempted write.
    const std::string foreign = "REGEDIT4\n[Software\\Zevro\\ZMPlayer]\n\"MaxFPS\"=dword:00000010\n";
    m_Scratch.Write("config/zmplayer/current-user.hive", foreign);

    CRegistrySettings player(CRegistryKey::CurrentUser(), kPlayerKey);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(RegistryWriteDWORD(kPlayerKey, CString(u"MaxFPS"), 1));
    EXPECT_EQ(HiveText(), foreign);
    // The other hive is a file of its own and unaffected.
    EXPECT_TRUE(RegistryWriteDWORD(kPlayerKey, CString(u"MaxFPS"), 1, CRegistryKey::LocalMachine()));
}

TEST_F(FileRegistryStoreTest, ADirectoryThatCannotBeMadeLeavesEveryKeyClosed)
{
    // A regular file stands where a parent directory is needed, so creating the directory fails
    // whatever the user's permissions.
    m_Scratch.Write("file", "x");
    SetRegistryStore(CreateFileRegistryStore(m_Scratch.Of("file/zmplayer")));
    CRegistrySettings player(CRegistryKey::CurrentUser(), kPlayerKey);
    EXPECT_FALSE(player.IsOpen());
    player.SetDWORD(CString(u"MaxFPS"), 1);
    // The write to the closed key had no effect, so the default 7 comes back, not 1.
    EXPECT_EQ(player.GetDWORD(CString(u"MaxFPS"), 7), 7u);
    EXPECT_EQ(player.SetBool(CString(u"A"), true), kRegInvalidHandle);
}

TEST(SettingsDirectory, FollowsTheEnvironment)
{
    // ZM_CONFIG_HOME is used as it is, while the other two get a zmplayer folder appended. An
    // empty ZM_CONFIG_HOME counts as unset, and a relative XDG_CONFIG_HOME is passed over for
    // HOME.
    const struct {
        const char* zm;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/zm/cfg", "/xdg", "/home/u", "/zm/cfg"},
        {nullptr, "/xdg", "/home/u", "/xdg/zmplayer"},
        {"", "/xdg", "/home/u", "/xdg/zmplayer"},
        {nullptr, "relative", "/home/u", "/home/u/.config/zmplayer"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/zmplayer"},
    };
    for (const auto& c : cases) {
        CScopedEnvironment zm("ZM_CONFIG_HOME", c.zm);
        CScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
        CScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(GetSettingsDirectory(), c.expected);
    }
}

// Runs only inside a child started by the tests above.
TEST(FileRegistryStoreChild, ReadsOrWritesForItsParent)
{
    // The variable is absent in an ordinary run of the suite, where this test is skipped.
    const char* mode = std::getenv(kChildMode);
    if (!mode)
        GTEST_SKIP() << "runs as a child process only";
    SetRegistryStore(CreateFileRegistryStore());
    if (std::string(mode) == "write") {
        WriteNumbered(CString(u"Child"));
        return;
    }
    CRegistrySettings player(CRegistryKey::CurrentUser(), kPlayerKey);
    EXPECT_EQ(player.GetDWORD(CString(u"MaxFPS"), 0), 60u);
    EXPECT_EQ(player.GetString(CString(u"Title"), CString()).ToU16String(), u"caf\u00e9 \"1\"");
    EXPECT_TRUE(player.GetBool(CString(u"DeprecatedPresentationWarning"), false));
    uint8_t placement[8] = {};
    // Goes in as the buffer's capacity, 8, and comes back as the number of bytes stored, 5.
    uint32_t count = sizeof placement;
    EXPECT_TRUE(player.GetBinary(CString(u"MainFrame"), placement, count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(placement[4], 0xFF);
    EXPECT_DOUBLE_EQ(player.GetDouble(CString(u"Zoom"), 0.0), 2.25);
    CHLSColor colour = player.GetColor(CString(u"Colour"), CHLSColor());
    // Red is in the lowest byte: 255 gives FF, 128 gives 80 above it, and blue 0 is on top.
    EXPECT_EQ(colour.GetPacked(), 0x0080FFu);
    // Each value keeps its type: read as another type it gives the default.
    EXPECT_EQ(player.GetDWORD(CString(u"Title"), 5), 5u);
    EXPECT_EQ(player.GetString(CString(u"MaxFPS"), CString(u"d")).ToU16String(), u"d");
    EXPECT_FALSE(player.GetBinary(CString(u"MaxFPS"), placement, count));
    EXPECT_DOUBLE_EQ(player.GetDouble(CString(u"MainFrame"), 1.5), 1.5);
    // The parent looks for this value once the child has exited, which shows that writes travel in
    // both directions.
    player.SetString(CString(u"FromChild"), CString(u"written by the child"));
    SetRegistryStore(nullptr);
}

}  // namespace

/*
 * Drives the plug-in manager against a real test library and judges it by its return values and by
 * the log the library writes. ZM_TEST_PLUGIN_ENTRIES has to be set before a load, because the
 * library reads it when it is asked for its entries. Calls reads the log afterwards; detach and
 * release lines are in it once the manager has unloaded or has been destroyed. The expected lists
 * pin the order of the calls as well as the calls themselves.
 */
#include "shell/plugins/PluginManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "shell/options/FrameOptions.h"

namespace {

// Points the test plug-in at a log of its own and sets what it gives.
class PluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZM_TEST_PLUGIN_LOG", m_Scratch.Of("calls.log").c_str(), 1);
        // Without the variable the library falls back to one entry with index 0, so a test that
        // needs more sets it itself.
        unsetenv("ZM_TEST_PLUGIN_ENTRIES");
        // The folder keeps the mode the test gives it, whatever the umask.
        chmod(m_Scratch.Path().c_str(), 0755);
    }
    void TearDown() override
    {
        unsetenv("ZM_TEST_PLUGIN_LOG");
        unsetenv("ZM_TEST_PLUGIN_ENTRIES");
    }
    std::vector<std::string> Calls() const
    {
        std::istringstream in(m_Scratch.Read("calls.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // A copy of the test plug-in in a folder of the scratch directory.
    std::string CopyPlugin(const std::string& folder, mode_t folderMode, mode_t fileMode)
    {
        const std::filesystem::path dir = m_Scratch.Path() / folder;
        std::filesystem::create_directory(dir);
        const std::filesystem::path file = dir / "copy.wpg";
        std::filesystem::copy_file(TEST_PLUGIN_PATH, file);
        // chmod sets the exact modes a case asks for; creating the folder would leave them to the
        // umask and copying the file to its source.
        chmod(file.c_str(), fileMode);
        chmod(dir.c_str(), folderMode);
        return dir.string();
    }

    CScratchDirectory m_Scratch;
    // The managers get its address, and as a member of the fixture it outlives each manager made
    // in a test body.
    CPluginHostRecord m_Host;
};

TEST_F(PluginManagerTest, TheProgramsOwnPluginIsFoundAttachedToldAndReleasedWithItsOwnIndices)
{
    // Of three entries the library gives 0 and 2.
    setenv("ZM_TEST_PLUGIN_ENTRIES", "3:0,2", 1);
    m_Host.commandLine = "-f show.zm";
    CPluginManager manager;
    manager.LoadPlugins(&m_Host);
    ASSERT_EQ(manager.GetCount(), 2);
    IPlugin* second = nullptr;
    // The manager counts its plug-ins without the library's gap: two are loaded, so 1 is the last
    // valid place and 2 is refused, although the library does have an entry 2.
    ASSERT_TRUE(manager.GetPlugin(1, &second));
    EXPECT_FALSE(manager.GetPlugin(2, &second));

    manager.SetHost(&m_Host);
    // The code must not be kNotifyFrame, which the test handler leaves out of the log.
    manager.Notify(3, 7);
    manager.OnCommand(40001);
    manager.UnloadAll();
    EXPECT_EQ(manager.GetCount(), 0);
    // Creating, attaching and the later calls each go through both plug-ins before the next step
    // starts. Unloading works the other way: plug-in 0 is detached and released before plug-in 2
    // is touched.
    const std::vector<std::string> expected = {
        "create 0",     "create 2",     "attach 0 -f show.zm", "attach 2 -f show.zm", "host 0 none", "host 2 none",
        "notify 0 3 7", "notify 2 3 7", "command 0 40001",     "command 2 40001",     "detach 0",    "release 0",
        "detach 2",     "release 2"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(PluginManagerTest, AtsAttachesOnlyTheFifthEntryAndNothingWhenThereIsNone)
{
    struct Case {
        const char* entries;
        std::vector<std::string> attached;
    };
    // Index 4 exists among six entries and is the one attached; three entries end at index 2, so
    // nothing is attached and the count stays 0.
    const Case cases[] = {
        {"6:0,1,2,3,4,5", {"attach 4 -ats"}},
        {"3:0,1,2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        // The library appends to its log, so without this the second case would also count the
        // lines of the first.
        std::filesystem::remove(m_Scratch.Of("calls.log"));
        setenv("ZM_TEST_PLUGIN_ENTRIES", c.entries, 1);
        m_Host.commandLine = "-ats";
        {
            // The manager's destructor does the detaching and releasing, so this scope has to end
            // before the log is read.
            CPluginManager manager;
            manager.SetHost(&m_Host);
            manager.LoadPlugin(TEST_PLUGIN_PATH);
            EXPECT_EQ(manager.GetCount(), static_cast<int32_t>(c.attached.size()));
        }
        std::vector<std::string> attached;
        int32_t released = 0;
        for (const std::string& line : Calls()) {
            if (line.rfind("attach", 0) == 0 || line.rfind("detach", 0) == 0)
                attached.push_back(line);
            // The library adds "wrong" when the pointer it gets back is not the one it gave for
            // that index; such a release doesn't count.
            released += line.rfind("release", 0) == 0 && line.find("wrong") == std::string::npos;
        }
        std::vector<std::string> expected = c.attached;
        if (!expected.empty())
            expected.push_back("detach 4");
        EXPECT_EQ(attached, expected);
        // Every entry given goes back to the library, attached or not.
        EXPECT_EQ(released, std::stoi(c.entries));
    }
}

// The frame's arguments reach the plug-ins and their "-ats" as they were
// given: joined into one line and split again, a file name with a quote
// and a blank came out another name.
TEST_F(PluginManagerTest, ThePluginsGetTheArgumentsAsTheyWereGiven)
{
    setenv("ZM_TEST_PLUGIN_ENTRIES", "6:0,1,2,3,4,5", 1);
    CFrameOptions options;
    ParseCommandLine(options, std::vector<std::string>{"-ats", "a\"b c.zm"}, CString(u"/base/"));
    m_Host.commandLine = options.commandLine.c_str();
    // The host record carries the joined line and the separate arguments side by side. Both
    // pointers lead into options, which is declared before the manager and so outlives it.
    m_Host.arguments = &options.arguments;
    CPluginManager manager;
    manager.SetHost(&m_Host);
    manager.LoadPlugin(TEST_PLUGIN_PATH);
    EXPECT_EQ(manager.GetCount(), 1);
    manager.UnloadAll();
    std::vector<std::string> attached;
    for (const std::string& line : Calls())
        if (line.rfind("attach", 0) == 0 || line.rfind("arguments", 0) == 0)
            attached.push_back(line);
    // In the joined line the name loses its own quote and is wrapped in new ones because of the
    // blank; the list still holds a"b c.zm unchanged.
    EXPECT_EQ(attached, (std::vector<std::string>{"attach 4 -ats \"ab c.zm\"", "arguments 4 [-ats] [a\"b c.zm]"}));
}

TEST_F(PluginManagerTest, FilesOthersCanReplaceAreNeverLoaded)
{
    struct Case {
        const char* folder;
        mode_t folderMode;
        mode_t fileMode;
        int32_t loaded;
    };
    // Write permission for others on either the folder or the file is enough for a refusal. The
    // sticky bit doesn't help: 01777 is refused just like 0777.
    const Case cases[] = {
        {"owner", 0755, 0755, 1},
        {"world-writable-folder", 0777, 0755, 0},
        {"sticky-world-writable-folder", 01777, 0755, 0},
        {"world-writable-file", 0755, 0757, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CPluginManager manager;
        manager.LoadPluginsFrom(CopyPlugin(c.folder, c.folderMode, c.fileMode), &m_Host);
        EXPECT_EQ(manager.GetCount(), c.loaded);
        chmod((m_Scratch.Path() / c.folder).c_str(), 0755);
    }
    // The refused copies never ran any code.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create 0", "attach 0 ", "detach 0", "release 0"}));
}

TEST_F(PluginManagerTest, EveryLibraryOfTheFolderIsLoadedOnItsOwn)
{
    const std::string folder = CopyPlugin("two", 0755, 0755);
    // A copy is a separate file, so the loader maps it as a second library with statics of its own
    // instead of handing back the first.
    std::filesystem::copy_file(folder + "/copy.wpg", folder + "/second.wpg");
    {
        CPluginManager manager;
        manager.LoadPluginsFrom(folder, &m_Host);
        // The log below shows that one library's plug-in is attached before the next library is
        // asked to create its own.
        EXPECT_EQ(manager.GetCount(), 2);
    }
    // Two libraries, each with its own entry 0, each released to its own library.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create 0", "attach 0 ", "create 0", "attach 0 ", "detach 0",
                                                 "release 0", "detach 0", "release 0"}));
}

TEST_F(PluginManagerTest, FilesThatAreNoPluginLibrariesAreSkipped)
{
    m_Scratch.Write("text.wpg", "not a library");
    // A real library without the three exports.
    std::filesystem::copy_file("/proc/self/exe", m_Scratch.Of("program.wpg"));
    CPluginManager manager;
    EXPECT_FALSE(manager.LoadPlugin(m_Scratch.Of("text.wpg")));
    EXPECT_FALSE(manager.LoadPlugin(m_Scratch.Of("missing.wpg")));
    // SetUp gave this folder mode 0755, so the two files in it are turned down for their contents
    // and not for the folder's permissions.
    manager.LoadPluginsFrom(m_Scratch.Path().string(), &m_Host);
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(PluginManagerTest, ViewInputIsHandledWhenAnyPluginFilterTakesIt)
{
    CPluginManager manager;
    CViewInputEvent key;
    key.kind = CViewInputEvent::EKind::kKeyDown;
    key.virtualKey = 0x50;
    EXPECT_EQ(manager.ProcessMessage(key), 0);  // no plug-in, nobody takes it
    manager.LoadPlugin(TEST_PLUGIN_PATH);
    EXPECT_EQ(manager.ProcessMessage(key), 1);
    // The test filter claims 0x50 on key-down; 0x51 is the key next to it, which no filter takes.
    key.virtualKey = 0x51;
    EXPECT_EQ(manager.ProcessMessage(key), 0);
}

}  // namespace

#include "shell/association/FileAssociation.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ScratchDirectory.h"
#include "platform/window/HeadlessWindowBackend.h"

namespace {

class FileAssociationTest : public testing::Test {
protected:
    CAssociationPaths Paths() const
    {
        return {m_Home.Of("data/mime/packages/zevro-zmplayer.xml"),
                m_Home.Of("data/applications/zevro-zmplayer.desktop"), m_Home.Of("config/mimeapps.list")};
    }
    std::string Read(const std::string& path) const { return m_Home.Read(path); }
    int64_t ModifiedAt(const std::string& path) const
    {
        struct stat info {};
        ::stat(m_Home.Of(path).c_str(), &info);
        return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    }

    CScratchDirectory m_Home;
};

TEST_F(FileAssociationTest, RegisteringWritesTheThreeFilesOnceWithAQuotedExecLine)
{
    CFileAssociation association(Paths());
    EXPECT_FALSE(association.IsForeign());
    ASSERT_TRUE(association.Register("/opt/zm player/zmplayer"));
    EXPECT_NE(Read("data/mime/packages/zevro-zmplayer.xml").find("<glob pattern=\"*.zm\"/>"), std::string::npos);
    const std::string desktop = Read("data/applications/zevro-zmplayer.desktop");
    EXPECT_NE(desktop.find("\nExec=\"/opt/zm player/zmplayer\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=application/x-zevro-media-file;\n"), std::string::npos);
    EXPECT_EQ(Read("config/mimeapps.list"),
              "[Default Applications]\napplication/x-zevro-media-file=zevro-zmplayer.desktop;\n");
    EXPECT_FALSE(association.IsForeign());

    // A second run changes nothing, not even the files' times.
    const std::vector<std::string> files = {"data/mime/packages/zevro-zmplayer.xml",
                                            "data/applications/zevro-zmplayer.desktop", "config/mimeapps.list"};
    std::vector<int64_t> times;
    for (const std::string& file : files)
        times.push_back(ModifiedAt(file));
    ASSERT_TRUE(association.Register("/opt/zm player/zmplayer"));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ModifiedAt(files[i]), times[i]) << files[i];
    // Another copy of the program takes the command over.
    ASSERT_TRUE(association.Register("/usr/bin/zmplayer"));
    EXPECT_NE(Read("data/applications/zevro-zmplayer.desktop").find("\nExec=\"/usr/bin/zmplayer\" %f\n"),
              std::string::npos);
    // No file is left half written.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.Path()))
        EXPECT_EQ(entry.path().extension().string() == ".new", false) << entry.path();
}

TEST(FileAssociation, ExecLinesQuoteAndEscapeThePath)
{
    for (const auto& [path, exec] :
         std::vector<std::pair<std::string, std::string>>{{"/usr/bin/zmplayer", "\"/usr/bin/zmplayer\" %f"},
                                                          {"/a b/$x`y\"z", "\"/a b/\\\\$x\\\\`y\\\\\"z\" %f"},
                                                          {"/back\\slash/100%", "\"/back\\\\\\\\slash/100%%\" %f"},
                                                          {"/line\nbreak", ""}}) {
        EXPECT_EQ(MakeExecLine(path), exec) << path;
    }
}

TEST_F(FileAssociationTest, AnotherProgramsDefaultIsKeptUnlessTheUserSaysYes)
{
    const std::string list =
        "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
        "image/png=viewer.desktop;\napplication/x-zevro-media-file=other.desktop;\n";
    std::filesystem::create_directories(m_Home.Of("config"));
    m_Home.Write("config/mimeapps.list", list);
    CFileAssociation association(Paths());
    EXPECT_TRUE(association.IsForeign());

    CHeadlessWindowBackend backend;
    backend.AddDialogAnswer(7);  // No
    association.Check(backend, "/usr/bin/zmplayer");
    EXPECT_EQ(Read("config/mimeapps.list"), list);
    EXPECT_FALSE(std::filesystem::exists(m_Home.Of("data/applications/zevro-zmplayer.desktop")));
    ASSERT_EQ(backend.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(backend.GetMessageBoxes()[0].text.ToU16String(), kAssociateQuestion);
    EXPECT_EQ(backend.GetMessageBoxes()[0].style, MB_YESNO | MB_ICONQUESTION);

    backend.AddDialogAnswer(kIdYes);
    association.Check(backend, "/usr/bin/zmplayer");
    // Our default replaces the other one; every other line stays.
    EXPECT_EQ(Read("config/mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "image/png=viewer.desktop;\napplication/x-zevro-media-file=zevro-zmplayer.desktop;\n");
    EXPECT_FALSE(association.IsForeign());
    // Ours already, in any case: no question.
    m_Home.Write("config/mimeapps.list",
                 "[Default Applications]\napplication/x-zevro-media-file=ZEVRO-ZMPLAYER.desktop;\n");
    association.Check(backend, "/usr/bin/zmplayer");
    EXPECT_EQ(backend.GetMessageBoxes().size(), 2u);
}

TEST(FileAssociation, OnlyTheUsersOwnFoldersAreUsed)
{
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    setenv("HOME", "/home/someone", 1);
    const CAssociationPaths paths = CAssociationPaths::ForCurrentUser();
    EXPECT_EQ(paths.mimePackage, "/home/someone/.local/share/mime/packages/zevro-zmplayer.xml");
    EXPECT_EQ(paths.desktopFile, "/home/someone/.local/share/applications/zevro-zmplayer.desktop");
    EXPECT_EQ(paths.mimeApps, "/tmp/cfg/mimeapps.list");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace

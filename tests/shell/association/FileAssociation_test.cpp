/*
 * Checks how the player makes itself the default program for its media files, and when it must
 * leave the user's settings alone. Most tests point the association at paths inside a scratch
 * folder and read the files back as text. Register writes without asking, while Check first looks
 * at whose default is set and puts its question through the headless backend, which gives prepared
 * answers and records the boxes. Other tests cover the escaping of the command line, the choice of
 * the user's folders and the reasons for refusing a program by its place and permissions. Some of
 * them change environment variables, which the whole process shares.
 */
#include "shell/association/FileAssociation.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "foundation/ScratchDirectory.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "shell/association/ProgramLocation.h"

namespace {

// Neither the data nor the config folder is made in advance, so a test can take a missing folder
// as proof that nothing was written there.
class FileAssociationTest : public testing::Test {
protected:
    CAssociationPaths Paths() const
    {
        // Given by position: the MIME package, the desktop entry, the list of defaults, the
        // program's icon and the file type's icon.
        return {m_Home.Of("data/mime/packages/zevro-zmplayer.xml"),
                m_Home.Of("data/applications/zevro-zmplayer.desktop"), m_Home.Of("config/mimeapps.list"),
                m_Home.Of("data/icons/hicolor/scalable/apps/zevro-zmplayer.svg"),
                m_Home.Of("data/icons/hicolor/scalable/mimetypes/application-x-zevro-media-file.svg")};
    }
    std::string Read(const std::string& path) const { return m_Home.Read(path); }
    int64_t ModifiedAt(const std::string& path) const
    {
        struct stat info {};
        ::stat(m_Home.Of(path).c_str(), &info);
        // Whole nanoseconds, so a file written again within the same second still shows: 5 s and 7
        // ns give 5000000007.
        return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    }

    CScratchDirectory m_Home;
};

TEST_F(FileAssociationTest, RegisteringWritesTheFilesOnceWithAQuotedExecLineAndTheProgramsIcon)
{
    CFileAssociation association(Paths());
    // There is no list of defaults yet, and a missing default does not count as another program's.
    EXPECT_FALSE(association.IsForeign());
    // The space in the path is what makes the quotes on the Exec line matter.
    ASSERT_TRUE(association.Register("/opt/zm player/zmplayer"));
    const std::string package = Read("data/mime/packages/zevro-zmplayer.xml");
    EXPECT_NE(package.find("<glob pattern=\"*.zm\"/>"), std::string::npos);
    // This name has to match the file name of the icon written under mimetypes, without its
    // ending.
    EXPECT_NE(package.find("<icon name=\"application-x-zevro-media-file\"/>"), std::string::npos) << package;
    const std::string desktop = Read("data/applications/zevro-zmplayer.desktop");
    EXPECT_NE(desktop.find("\nExec=\"/opt/zm player/zmplayer\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=zevro-zmplayer\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=application/x-zevro-media-file;\n"), std::string::npos);
    // The icon the names stand for: the program's own, the file installed with it.
    std::ifstream installed(std::string(SHELL_TEST_DIR) + "/../../src/shell/association/zevro-zmplayer.svg");
    // The empty braces stand for the end-of-stream iterator, so the whole file is read.
    const std::string icon((std::istreambuf_iterator<char>(installed)), {});
    // A file that could not be opened reads as empty; stopping here keeps the comparisons below
    // from passing on two empty texts.
    ASSERT_NE(icon.find("<svg"), std::string::npos);
    EXPECT_EQ(Read("data/icons/hicolor/scalable/apps/zevro-zmplayer.svg"), icon);
    EXPECT_EQ(Read("data/icons/hicolor/scalable/mimetypes/application-x-zevro-media-file.svg"), icon);
    // The list did not exist, so the section heading is written along with the entry.
    EXPECT_EQ(Read("config/mimeapps.list"),
              "[Default Applications]\napplication/x-zevro-media-file=zevro-zmplayer.desktop;\n");
    EXPECT_FALSE(association.IsForeign());

    // A second run changes nothing, not even the files' times.
    const std::vector<std::string> written = {"data/mime/packages/zevro-zmplayer.xml",
                                              "data/applications/zevro-zmplayer.desktop", "config/mimeapps.list",
                                              "data/icons/hicolor/scalable/apps/zevro-zmplayer.svg"};
    std::vector<int64_t> times;
    for (const std::string& file : written)
        times.push_back(ModifiedAt(file));
    // The same path again, so each text comes out equal to what the file already holds.
    ASSERT_TRUE(association.Register("/opt/zm player/zmplayer"));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(ModifiedAt(written[i]), times[i]) << written[i];
    // Another copy of the program takes the command over.
    ASSERT_TRUE(association.Register("/usr/bin/zmplayer"));
    EXPECT_NE(Read("data/applications/zevro-zmplayer.desktop").find("\nExec=\"/usr/bin/zmplayer\" %f\n"),
              std::string::npos);
    // No file is left half written beside the ones written.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.Path()))
        for (const char* name : {"zevro-zmplayer.xml.", "zevro-zmplayer.desktop.", "mimeapps.list.", ".svg."})
            EXPECT_EQ(entry.path().filename().string().find(name), std::string::npos) << entry.path();
}

TEST(FileAssociation, ExecLinesQuoteAndEscapeThePath)
{
    // Two rounds of escaping add up. Inside the quotes a dollar sign, backtick, quote or backslash
    // gets a backslash before it, and then each backslash is doubled: $x becomes \$x and then
    // \\$x, while a single backslash ends up as four. A percent sign is doubled so that it is not
    // read as a field code like the %f at the end. A path with a line break gives no line at all,
    // since it would split the entry.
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
    // The entry in question stands among others and below another section, so a rewrite that
    // dropped or moved a line would show.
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
    // A no also keeps the desktop entry from being written, not just the default.
    EXPECT_FALSE(std::filesystem::exists(m_Home.Of("data/applications/zevro-zmplayer.desktop")));
    ASSERT_EQ(backend.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(backend.GetMessageBoxes()[0].text.ToU16String(), kAssociateQuestion);
    EXPECT_EQ(backend.GetMessageBoxes()[0].style, MB_YESNO | MB_ICONQUESTION);

    // The same object asks again after a no; the earlier answer is not held against a later check.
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
    // The desktop file's name is compared without regard to case, so this entry counts as the
    // player's own.
    association.Check(backend, "/usr/bin/zmplayer");
    // One box from the no and one from the yes; the last check added none.
    EXPECT_EQ(backend.GetMessageBoxes().size(), 2u);
}

TEST(FileAssociation, OnlyTheUsersOwnFoldersAreUsed)
{
    // Copied into a string before the changes, since setenv may invalidate the pointer getenv
    // returned.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // A relative folder is passed over and the default below HOME is used instead, while the
    // absolute one for the configuration is taken as it stands.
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

// Runs the call as a user that file permissions bind: as root, on a thread
// of its own without the capabilities that pass over them.
void AsBoundUser(const std::function<void()>& call)
{
    // Permissions already bind an ordinary user, so the call can run on this thread.
    if (::geteuid() != 0) {
        call();
        return;
    }
    // Linux keeps capabilities per thread, and the raw system calls change only the calling one.
    // The loss ends with this thread, and the rest of the test runs with root's full rights.
    std::thread bound([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface spreads the sets over two 32-bit words, hence two entries.
        // The zero in the header above names the calling thread.
        __user_cap_data_struct data[2] = {};
        // The current sets are read first so that only the two bits change. If either system call
        // fails, the ASSERT leaves this lambda and the call is not run with root's rights.
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        // Capabilities 1 and 2 both lie in the first word, so the mask cleared here is 2 | 4 = 6.
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        call();
    });
    // The thread uses the call by reference, so it has to end before this function returns.
    bound.join();
}

// A list the program cannot read would have been replaced by its own section
// alone, losing the user's defaults: it stays as it is, and the reason is told.
TEST_F(FileAssociationTest, AListThatCannotBeReadIsLeftAsItIsAndTheReasonTold)
{
    const std::string list = "[Default Applications]\nimage/png=viewer.desktop;\n";
    std::filesystem::create_directories(m_Home.Of("config"));
    m_Home.Write("config/mimeapps.list", list);
    ::chmod(m_Home.Of("config/mimeapps.list").c_str(), 0);
    CFileAssociation association(Paths());
    CHeadlessWindowBackend backend;
    std::string problem;
    AsBoundUser([&] {
        // A list that cannot be read is not reported as foreign; the reason comes from Check
        // instead.
        EXPECT_FALSE(association.IsForeign());
        problem = association.Check(backend, "/usr/bin/zmplayer");
    });
    ::chmod(m_Home.Of("config/mimeapps.list").c_str(), 0644);
    // Readable again only because the mode was put back just before.
    EXPECT_EQ(Read("config/mimeapps.list"), list);
    EXPECT_NE(problem.find("cannot read " + m_Home.Of("config/mimeapps.list")), std::string::npos) << problem;
    EXPECT_TRUE(backend.GetMessageBoxes().empty());
    // Nothing else was written either.
    EXPECT_FALSE(std::filesystem::exists(m_Home.Of("data")));
}

// A list kept elsewhere and linked in stays linked: the default is written
// where the link leads, beside the user's other lines; a link to a list not
// made yet makes it there.
TEST_F(FileAssociationTest, ListsBehindLinksAreWrittenWhereTheLinksLead)
{
    std::filesystem::create_directories(m_Home.Of("dotfiles"));
    std::filesystem::create_directories(m_Home.Of("config"));
    m_Home.Write("dotfiles/mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop;\n");
    ::chmod(m_Home.Of("dotfiles/mimeapps.list").c_str(), 0640);
    // A relative target counts from the link's own folder, so this leads from config to the
    // dotfiles folder beside it.
    std::filesystem::create_symlink("../dotfiles/mimeapps.list", m_Home.Of("config/mimeapps.list"));
    CFileAssociation association(Paths());
    ASSERT_TRUE(association.Register("/usr/bin/zmplayer"));
    // Looks at the link itself, not at what it leads to: a new file renamed over this path would
    // have replaced the link.
    EXPECT_TRUE(std::filesystem::is_symlink(m_Home.Of("config/mimeapps.list")));
    EXPECT_EQ(Read("dotfiles/mimeapps.list"),
              "[Default Applications]\nimage/png=viewer.desktop;\n"
              "application/x-zevro-media-file=zevro-zmplayer.desktop;\n");
    // The mode was set to 0640 beforehand, unlike the common 0644, so a file made anew without
    // taking over the old mode would show.
    EXPECT_EQ(std::filesystem::status(m_Home.Of("dotfiles/mimeapps.list")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));

    std::filesystem::remove(m_Home.Of("config/mimeapps.list"));
    // This target's folder does not exist either, so Register has to make dotfiles/new before it
    // can write the list there.
    std::filesystem::create_symlink(m_Home.Of("dotfiles/new/mimeapps.list"), m_Home.Of("config/mimeapps.list"));
    ASSERT_TRUE(association.Register("/usr/bin/zmplayer"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_Home.Of("config/mimeapps.list")));
    EXPECT_EQ(Read("dotfiles/new/mimeapps.list"),
              "[Default Applications]\napplication/x-zevro-media-file=zevro-zmplayer.desktop;\n");
}

TEST_F(FileAssociationTest, OnlyAProgramNoOtherUserCanReplaceIsRegistered)
{
    // The three modes belong to outer, outer/bin and outer/bin/zmplayer. The refusal is a piece of
    // the expected reason, and an empty one means the program is accepted.
    struct Case {
        const char* name;
        mode_t outer;
        mode_t inner;
        mode_t program;
        bool temporary;
        const char* refusal;
    };
    // The sticky bit makes the difference between two of the cases. On a folder further up it is
    // enough, because other users cannot rename or remove the bin folder they do not own. On the
    // program's own folder it does not help, and 01777 is refused just as 0777 is.
    const Case cases[] = {
        {"a kept program", 0755, 0755, 0755, false, ""},
        {"one in a temporary folder", 0755, 0755, 0755, true, "temporary folder"},
        {"one whose folder all may write", 0755, 0777, 0755, false, "every user can write the folder"},
        {"one whose folder all may write, sticky", 0755, 01777, 0755, false, "every user can write the folder"},
        {"one below a folder all may write", 0777, 0755, 0755, false, "every user can write the folder"},
        {"one below a sticky folder", 01777, 0755, 0755, false, ""},
        {"one all may write", 0755, 0755, 0777, false, "every user can write the program file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path outer = m_Home.Path() / "outer";
        const std::filesystem::path program = outer / "bin" / "zmplayer";
        // Built anew for each case. The modes are set with chmod afterwards, because the process's
        // umask could take bits away from those asked for at creation.
        std::filesystem::create_directories(program.parent_path());
        m_Home.Write("outer/bin/zmplayer", "#!/bin/sh\n");
        ::chmod(program.c_str(), c.program);
        ::chmod(program.parent_path().c_str(), c.inner);
        ::chmod(outer.c_str(), c.outer);
        // The scratch folder itself lies in the system's temporary folder:
        // only the case that names it counts one.
        const std::vector<std::string> temporary =
            c.temporary ? std::vector<std::string>{outer.string()} : std::vector<std::string>{};
        const std::string refusal = WhyNotRegisterProgram(program.string(), temporary);
        if (*c.refusal == 0)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        // Removed so that the next case does not start with this one's modes.
        std::filesystem::remove_all(outer);
    }
}

// The program started from a temporary folder (a download being tried)
// leaves the user's association alone and says why.
TEST_F(FileAssociationTest, AProgramStartedFromATemporaryFolderIsNotRegistered)
{
    const std::string program = m_Home.Of("zmplayer");
    m_Home.Write("zmplayer", "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    // The test depends on the scratch folder lying in a temporary folder; if it did not, there
    // would be no refusal to see. The path is made canonical first, so links in it cannot hide
    // where the program lies.
    ASSERT_NE(WhyNotRegisterProgram(std::filesystem::canonical(program).string(), GetTemporaryFolders()), "");
    const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::string saved[3];
    for (int i = 0; i < 3; ++i)
        saved[i] = std::getenv(names[i]) ? std::getenv(names[i]) : "";
    setenv("XDG_DATA_HOME", m_Home.Of("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_Home.Of("config").c_str(), 1);
    // Switched on for this one call and off again right after it, so that no other test in the
    // process makes the offer.
    EnableFileAssociationOffer(true);
    CHeadlessWindowBackend backend;
    // The reason is told on standard error, so the capture has to start before the offer and be
    // collected before the checks.
    testing::internal::CaptureStderr();
    OfferFileAssociation(backend, program);
    const std::string said = testing::internal::GetCapturedStderr();
    EnableFileAssociationOffer(false);
    // Restored before the checks. A variable that was unset is removed again rather than left
    // behind as an empty one.
    for (int i = 0; i < 3; ++i)
        if (saved[i].empty())
            unsetenv(names[i]);
        else
            setenv(names[i], saved[i].c_str(), 1);
    // The two variables pointed here during the offer, so missing folders mean that neither the
    // desktop files nor the list were written.
    EXPECT_FALSE(std::filesystem::exists(m_Home.Of("data")));
    EXPECT_FALSE(std::filesystem::exists(m_Home.Of("config")));
    EXPECT_NE(said.find("are not associated with"), std::string::npos) << said;
    EXPECT_NE(said.find("temporary folder"), std::string::npos) << said;
}

}  // namespace

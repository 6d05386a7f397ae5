/*
 * Tests path handling in two layers: pure text work, such as splitting, combining and refusing
 * dangerous paths, and actions on real files. The file actions run inside a CScratchDirectory,
 * whose Of and TextOf give the full path of a name within it. Opening a document goes through a
 * launcher that only records its target, so no desktop is involved.
 */
#include "foundation/files/FilePath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "foundation/errors/IOException.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/files/TempFiles.h"

namespace {

namespace fs = std::filesystem;

// Gives a UTF-16 string that compares directly with the u"" literals in the tables.
std::u16string Text(const CString& s)
{
    return s.ToU16String();
}

TEST(FilePath, NameAndExtension)
{
    // Both kinds of slash separate, even mixed in one path. A path ending in a separator has an
    // empty file name.
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"C:\\a\\b.txt", u"b.txt"}, {u"C:/a\\b/c.txt", u"c.txt"}, {u"name.txt", u"name.txt"}, {u"/x/dir/", u""}};
    for (const auto& [path, name] : names)
        EXPECT_EQ(Text(CFilePath(path).GetFileName()), name);
    // The extension is whatever follows the last dot of the whole path, even when that dot sits in
    // a directory name, as the second row shows.
    const std::pair<const char16_t*, const char16_t*> extensions[] = {
        {u"a.b.c", u"c"}, {u"C:\\x.y\\z", u"y\\z"}, {u"abc", u""}};
    for (const auto& [path, extension] : extensions)
        EXPECT_EQ(Text(CFilePath(path).GetExtension()), extension);
}

TEST(FilePath, CombineUsesTheURLRules)
{
    // Each row holds base, relative path and result. A base without a trailing slash loses its
    // last part, as in a URL, so /a/b with c.zm gives /a/c.zm. Escapes are decoded in a file path,
    // and a rooted second path replaces the base.
    const char16_t* cases[][3] = {
        {u"/a/b/", u"c.zm", u"/a/b/c.zm"},
        {u"/a/b", u"c.zm", u"/a/c.zm"},
        {u"/a/b/", u"../c.zm", u"/a/c.zm"},
        {u"/a/b/", u"/x/y.zm", u"/x/y.zm"},
        {u"/a/b/", u"my%20file.zm", u"/a/b/my file.zm"},
        {u"rel/dir/", u"x", u"rel/dir/x"},
        {u"", u"name", u"name"},
        {u"http://h/d/", u"x y", u"http://h/d/x y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(CFilePath::Combine(CString(c[0]), CString(c[1]))), c[2]);
    EXPECT_EQ(Text(CFilePath(CString(u"/a/"), CString(u"b"))), u"/a/b");
    // An overlong result comes back empty instead of cut, so it cannot name some other file.
    EXPECT_TRUE(CFilePath::Combine(CString(u"/a/"), CString(std::u16string(1100, u'x'))).IsEmpty());
}

TEST(FilePath, QueriesAndFileActions)
{
    CScratchDirectory dir;
    dir.Write("data.bin", "12345");
    CFilePath data(dir.TextOf("data.bin"));
    CFilePath missing(dir.TextOf("missing"));
    CFilePath folder(dir.TextOf(""));

    EXPECT_TRUE(data.Exists());
    EXPECT_TRUE(data.IsFile());
    EXPECT_TRUE(data.IsWritable());
    EXPECT_EQ(data.GetFileSize(), 5);
    EXPECT_TRUE(folder.Exists());
    EXPECT_FALSE(folder.IsFile());
    // A directory and a missing file both give -1, which keeps them apart from an empty file's 0.
    EXPECT_EQ(folder.GetFileSize(), -1);
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.IsFile());
    EXPECT_FALSE(missing.IsWritable());
    EXPECT_EQ(missing.GetFileSize(), -1);

    data.SetReadOnly(true);
    EXPECT_FALSE(data.IsWritable());
    data.SetReadOnly(false);
    EXPECT_TRUE(data.IsWritable());

    // The target exists already and is longer than the source, so leftovers of the old contents
    // would show.
    dir.Write("target.bin", "old contents");
    data.CopyTo(dir.TextOf("target.bin"));
    EXPECT_EQ(dir.Read("target.bin"), "12345");
    EXPECT_THROW(missing.CopyTo(dir.TextOf("x")), CIOException);

    EXPECT_TRUE(CFilePath(dir.TextOf("target.bin")).MoveTo(dir.TextOf("moved.bin")));
    EXPECT_EQ(dir.Read("moved.bin"), "12345");
    EXPECT_FALSE(fs::exists(dir.Of("target.bin")));

    // Create empties an existing file and hands back an open descriptor, which the caller has to
    // close.
    int file = data.Create();
    ASSERT_GE(file, 0);
    ::close(file);
    EXPECT_EQ(data.GetFileSize(), 0);
    EXPECT_TRUE(data.Equals(dir.TextOf("data.bin")));
    EXPECT_FALSE(data.Equals(dir.TextOf("DATA.bin")));
}

TEST(FilePath, EnumeratesEntriesWithFullPaths)
{
    CScratchDirectory dir;
    dir.Write("a.txt", "a");
    dir.Write("b.txt", "b");
    fs::create_directory(dir.Of("sub"));

    // With and without a trailing separator the entries read the same.
    for (const CString& folder : {dir.TextOf(""), CString::FromAnsi(dir.Path().string().c_str())}) {
        CFileEnumerator entries = CFilePath(folder).EnumerateDirectory();
        EXPECT_EQ(entries.GetCount(), 3);
        // A set, because the file system promises no order for directory entries.
        std::set<std::string> seen;
        for (; !entries.IsDone(); entries.Next())
            seen.insert(entries.GetCurrent().ToUtf8());
        EXPECT_EQ(seen, (std::set<std::string>{dir.Of("a.txt"), dir.Of("b.txt"), dir.Of("sub")}));
        // Reading past the last entry throws, so a caller must ask IsDone first.
        EXPECT_THROW(entries.GetCurrent(), CZVExceptionClass);
    }
    CFileEnumerator skipping(dir.TextOf(""));
    // Two of the three entries are skipped, which leaves one. Skipping far more than remain just
    // stops at the end.
    skipping.Skip(2);
    EXPECT_FALSE(skipping.IsDone());
    skipping.Skip(50);
    EXPECT_TRUE(skipping.IsDone());
    EXPECT_EQ(CFileEnumerator(dir.TextOf("missing")).GetCount(), 0);
}

TEST(FilePath, DeleteRemovesTreesButNeverFollowsLinks)
{
    CScratchDirectory dir;
    fs::create_directories(dir.Of("tree/a/b"));
    dir.Write("tree/top.txt", "1");
    dir.Write("tree/a/b/deep.txt", "2");
    fs::create_directory(dir.Of("outside"));
    dir.Write("outside/keep.txt", "keep");
    // This link sits inside the tree and points out of it. Deleting the tree has to remove the
    // link itself and leave the folder behind it alone.
    fs::create_directory_symlink(dir.Of("outside"), dir.Of("tree/a/link"));
    fs::create_symlink(dir.Of("outside/keep.txt"), dir.Of("filelink"));

    EXPECT_TRUE(CFilePath(dir.TextOf("tree")).Delete());
    EXPECT_FALSE(fs::exists(dir.Of("tree")));
    EXPECT_EQ(dir.Read("outside/keep.txt"), "keep");

    EXPECT_TRUE(CFilePath(dir.TextOf("filelink")).Delete());
    // Asks about the link itself; exists would follow it to its target.
    EXPECT_FALSE(fs::is_symlink(dir.Of("filelink")));
    EXPECT_EQ(dir.Read("outside/keep.txt"), "keep");

    // The file goes first, so that the folder is empty for the next line.
    EXPECT_TRUE(CFilePath(dir.TextOf("outside/keep.txt")).Delete());
    EXPECT_TRUE(CFilePath(dir.TextOf("outside/")).Delete());  // an empty directory, trailing separator
    EXPECT_FALSE(fs::exists(dir.Of("outside")));
    EXPECT_FALSE(CFilePath(dir.TextOf("missing")).Delete());
    EXPECT_FALSE(CFilePath(CString()).Delete());
}

TEST(FilePath, DeleteRefusesTheRootAndTheEmptyPath)
{
    // Checked through the predicate: a faulty Delete("/") is not something to try.
    for (const char16_t* path : {u"", u"/", u"//", u"/tmp/..", u"/./", u".", u"a/..", u"a/b/../.."})
        EXPECT_TRUE(IsUndeletablePath(CString(path))) << CString(path).ToUtf8();
    // Dots alone do not forbid a path: /a/b/.. still leads to /a, and ../a ends at a named entry.
    for (const char16_t* path : {u"/tmp/x", u"a", u"a/b/", u"../a", u"/a/b/.."})
        EXPECT_FALSE(IsUndeletablePath(CString(path))) << CString(path).ToUtf8();
}

TEST(FilePath, DeleteForgetsTemporaryFiles)
{
    // Making the name also records it for later cleanup, and Delete must drop that record along
    // with the file.
    CString temp = MakeTempFileName();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_TRUE(CFilePath(temp).Delete());
    for (const CString& recorded : GetRecordedTempFiles())
        EXPECT_FALSE(recorded == temp);
}

TEST(FilePath, ProgramRelativePaths)
{
    CString program = GetProgramDirectory();
    ASSERT_FALSE(program.IsEmpty());
    // The trailing slash matters to callers that append a file name directly, as the next check
    // does.
    EXPECT_EQ(program.ToU16String().back(), u'/');
    EXPECT_TRUE(fs::exists(program.ToUtf8() + "foundation_tests"));

    // A leading ./ is dropped, with either slash, while ../ is kept behind the program directory.
    // An absolute path is left as it is.
    EXPECT_EQ(Text(CFilePath(u"./x.zm").ResolveFromProgram().GetURL()), u"file://" + Text(program) + u"x.zm");
    EXPECT_EQ(Text(CFilePath(u".\\x.zm").ResolveFromProgram().GetURL()), u"file://" + Text(program) + u"x.zm");
    EXPECT_EQ(Text(CFilePath(u"../x.zm").ResolveFromProgram().GetURL()), u"file://" + Text(program) + u"../x.zm");
    EXPECT_EQ(Text(CFilePath(u"/abs/x.zm").ResolveFromProgram().GetURL()), u"file:///abs/x.zm");
}

// Stands in for the desktop: it notes each target and reports success without opening anything.
class CRecordingLauncher : public IDesktopLauncher {
public:
    bool Open(const std::string& target) override
    {
        targets.push_back(target);
        return true;
    }
    std::vector<std::string> targets;
};

TEST(FilePath, ShellOpenHandsThePathToTheDesktop)
{
    CFilePath(u"/nowhere/caf\u00e9.zm").ShellOpen();  // no launcher installed: nothing happens
    // The test keeps its own reference, so the recorded targets can still be read after the
    // launcher is uninstalled.
    auto launcher = std::make_shared<CRecordingLauncher>();
    SetDesktopLauncher(launcher);
    CFilePath(u"/docs/caf\u00e9 & more.zm").ShellOpen();
    SetDesktopLauncher(nullptr);
    // The target arrives as plain UTF-8, with the blank and the ampersand neither quoted nor
    // escaped.
    EXPECT_EQ(launcher->targets, (std::vector<std::string>{"/docs/caf\xC3\xA9 & more.zm"}));
}

}  // namespace

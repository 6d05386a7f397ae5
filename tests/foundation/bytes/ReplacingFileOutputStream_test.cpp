/*
 * Tests an output stream that collects a new version of a file beside the old one and puts it in
 * place on Close. Until then the target keeps its old content, and a stream that is destroyed or
 * discarded without Close leaves neither a changed target nor an extra entry in the folder.
 * Further tests cover patching earlier bytes by seeking, keeping the file mode, writing through a
 * symbolic link, and targets refused at construction.
 */
#include "foundation/bytes/ReplacingFileOutputStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// Counts what is in the folder, which reveals a working file whatever its name is.
size_t EntryCount(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

void WriteText(COutputStream& out, const std::string& text)
{
    out.Write(text.data(), static_cast<int32_t>(text.size()));
}

TEST(ReplacingFileOutputStream, TargetChangesOnlyWhenClosed)
{
    CScratchDirectory dir;
    dir.Write("show.zm", "good old file");
    {
        CReplacingFileOutputStream out(dir.TextOf("show.zm"));
        WriteText(out, "new bytes");
        // Flush must not publish the new bytes. The folder now holds two entries, the target and
        // the unfinished version, and Close brings that back to one.
        out.Flush();
        EXPECT_EQ(dir.Read("show.zm"), "good old file");
        EXPECT_EQ(EntryCount(dir.Path()), 2u);
        out.Close();
        out.Close();  // a second close changes nothing
    }
    EXPECT_EQ(dir.Read("show.zm"), "new bytes");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(ReplacingFileOutputStream, AbandonedOrDiscardedWriteLeavesTheTargetAndNoLeftover)
{
    CScratchDirectory dir;
    dir.Write("show.zm", "good old file");
    {
        CReplacingFileOutputStream out(dir.TextOf("show.zm"));
        // No Close follows, so the destructor is what has to drop the half-written version.
        WriteText(out, "half a fi");
    }  // as when a save fails and unwinds
    {
        CReplacingFileOutputStream out(dir.TextOf("show.zm"));
        WriteText(out, "half a fi");
        out.Discard();
        EXPECT_FALSE(out.IsOpen());
        // A discarded stream must refuse further bytes, and the Close after it must not replace
        // the target.
        EXPECT_THROW(WriteText(out, "more"), CIOException);
        out.Close();  // nothing left to put in place
    }
    EXPECT_EQ(dir.Read("show.zm"), "good old file");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);

    // A new target appears only on close.
    {
        CReplacingFileOutputStream out(dir.TextOf("new.zm"));
        WriteText(out, "x");
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "new.zm"));
}

TEST(ReplacingFileOutputStream, SeekingBackPatchesBytesInsideAndBeyondTheBlock)
{
    CScratchDirectory dir;
    CReplacingFileOutputStream out(dir.TextOf("big.bin"));
    // Well past one block, so patches land both in written-out and held bytes.
    std::vector<uint8_t> expected(700 * 1024);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<uint8_t>(i * 7);
    out.Write(expected.data(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(out.Tell(), static_cast<int32_t>(expected.size()));
    // The offsets lie near the start, in the middle and 1 KiB before the end of the 716800 bytes.
    // The same patch goes into expected, so one comparison at the end covers them.
    for (int32_t at : {4, 300 * 1024, 699 * 1024}) {
        const uint8_t patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
        out.Seek(kSeekBegin, at);
        out.Write(patch, 4);
        std::copy(patch, patch + 4, expected.begin() + at);
        // Returning to the end must give the full length again, not the end of the patch.
        out.Seek(kSeekEnd, 0);
    }
    // A gap past the end reads as zeros.
    out.Seek(kSeekEnd, 3);
    // The seek went 3 bytes past 716800, so this byte lands at 716803 and the 3 skipped bytes must
    // read as zeros.
    const uint8_t last = 9;
    out.Write(&last, 1);
    expected.insert(expected.end(), {0, 0, 0, 9});
    EXPECT_THROW(out.Seek(kSeekBegin, -1), CIOException);
    out.Close();

    std::string written = dir.Read("big.bin");
    // The size must match first, since std::equal walks the length of expected and would run past
    // a shorter result.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(written.data())));
}

TEST(ReplacingFileOutputStream, KeepsTheReplacedFilesModeAndFollowsALink)
{
    CScratchDirectory dir;
    dir.Write("real.zm", "old");
    ::chmod(dir.Of("real.zm").c_str(), 0640);
    fs::create_symlink(dir.Path() / "real.zm", dir.Path() / "link.zm");
    {
        CReplacingFileOutputStream out(dir.TextOf("link.zm"));
        WriteText(out, "new");
        out.Close();
    }
    // The link must still be a link and the file behind it must hold the new text. Replacing the
    // link itself would leave real.zm old.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.zm"));
    EXPECT_EQ(dir.Read("real.zm"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(dir.Of("real.zm").c_str(), &info), 0);
    // The mask removes the file type from st_mode, leaving the permission bits together with the
    // set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplacingFileOutputStream, RefusesTargetsItCannotReplace)
{
    CScratchDirectory dir;
    fs::create_directory(dir.Path() / "folder");
    // The targets are an existing folder, a file whose parent does not exist, and a folder path
    // with a trailing slash.
    for (const std::string& target : {dir.Of("folder"), dir.Of("missing/x.zm"), dir.Of("folder") + "/"})
        EXPECT_THROW(CReplacingFileOutputStream{CString::FromAnsi(target.c_str())}, CIOException) << target;
    // A refused target must not leave a working file behind in the folder.
    EXPECT_EQ(EntryCount(dir.Path() / "folder"), 0u);

    // A file that may not be written stays as it is (unless the tests run
    // with rights that write anything).
    dir.Write("locked.zm", "keep");
    ::chmod(dir.Of("locked.zm").c_str(), 0444);
    if (::access(dir.Of("locked.zm").c_str(), W_OK) != 0) {
        // Renaming over a file needs write permission on its folder, not on the file, so the
        // system alone would not protect a read-only target. The refusal has to come from the
        // stream's constructor.
        EXPECT_THROW(CReplacingFileOutputStream{dir.TextOf("locked.zm")}, CIOException);
        EXPECT_EQ(dir.Read("locked.zm"), "keep");
    }
}

}  // namespace

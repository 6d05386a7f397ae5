/*
 * Tests temporary files from creation to cleanup. Each name handed out is also recorded, and
 * DeleteTemporaryFiles removes the recorded files and empties the record. The record is shared by
 * the whole process, so a test that leaves files behind would affect those that follow.
 */
#include "foundation/files/TempFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

bool IsRecorded(const CString& path)
{
    std::vector<CString> all = GetRecordedTempFiles();
    return std::find(all.begin(), all.end(), path) != all.end();
}

TEST(TempFiles, MadeExclusivelyInAPrivateFolder)
{
    CString folder = GetTempFilesFolder();
    ASSERT_FALSE(folder.IsEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(folder.GetAnsiText(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the permission bits are compared: full access for the owner and none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    CString first = MakeTempFileName();
    CString second = MakeTempFileName();
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_FALSE(first == second);
    fs::path path(first.ToUtf8());
    EXPECT_EQ(path.parent_path().string(), folder.ToUtf8());
    EXPECT_TRUE(path.filename().string().starts_with("~zv"));
    // The file exists already, empty, when its name is returned, which keeps another caller from
    // taking the same name.
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(IsRecorded(first));

    DeleteTemporaryFiles();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(second.ToUtf8()));
    EXPECT_TRUE(GetRecordedTempFiles().empty());
}

TEST(TempFiles, NamedFileIsClearedEachTime)
{
    CString path = MakeNamedTempFile(CString(u"x"));
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(fs::path(path.ToUtf8()).filename().string(), "Zevro.x");
    EXPECT_FALSE(fs::exists(path.ToUtf8()));
    // Puts a file under the returned name, to show that the next request for that name removes it
    // again.
    std::ofstream(path.ToUtf8()) << "made in between";
    EXPECT_TRUE(MakeNamedTempFile(CString(u"x")) == path);
    EXPECT_FALSE(fs::exists(path.ToUtf8()));
    EXPECT_TRUE(IsRecorded(path));
    DeleteTemporaryFiles();
}

TEST(TempFiles, NamedFileStaysInsideTheFolder)
{
    // The victim lies just outside the folder, where a name with ../ in it would reach. Such names
    // are refused with an empty path.
    fs::path victim = fs::path(GetTempFilesFolder().ToUtf8()).parent_path() / "zm-temp-victim";
    std::ofstream(victim) << "keep";
    CString name = CString::FromAnsi(("../../" + victim.string()).c_str());
    EXPECT_TRUE(MakeNamedTempFile(name).IsEmpty());
    EXPECT_TRUE(MakeNamedTempFile(CString(u"../zm-temp-victim")).IsEmpty());
    EXPECT_TRUE(fs::exists(victim));
    fs::remove(victim);
}

}  // namespace

/*
 * Checks the file format and the storage of cached script code, along with the key that signs it.
 * The first test works on bytes in memory: code is packed with a build name and a key, and
 * unpacking must give nothing once any part differs. The second writes to a real folder and
 * changes modes, owners and file kinds around it, expecting a refusal each time and a good read
 * after the change is undone. The last one follows the key file through creation, reuse and
 * replacement. Refusal shows as an empty result, not as an exception.
 */
#include "script/engine/CodeCacheFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = "0123abcd";
const CCodeCacheKey kKey = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Uses lstat, so a link is judged itself and not its target. The mask drops the file type and
// keeps the permission bits; a path that cannot be examined gives 0.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<uint8_t> Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is closed when the statement ends and a chmod that
// follows finds it complete.
void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every change to a file is refused whole, a digest made again included: only
// the key's holder signs.
TEST(CodeCacheFile, AFileGivesBackItsCodeOnlyWhenEveryPartChecksOut)
{
    const std::vector<uint8_t> code = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> file = CodeCacheFileBytes(code, kBuild, kKey);
    EXPECT_EQ(CodeOfCodeCacheFile(file, kBuild, kKey), code);

    CCodeCacheKey otherKey = kKey;
    otherKey[0] ^= 1;
    std::vector<uint8_t> changedCode = code;
    changedCode[4] ^= 1;
    // The code sits directly before the 32 bytes of signature that end the file. With 9 bytes of
    // code, it begins 41 bytes before the end.
    const size_t codeAt = file.size() - 32 - code.size();
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Several rows start as the good file and are altered below by their index, so a row added in
    // the middle shifts those indexes.
    std::vector<Case> cases = {{"empty", {}},
                               {"cut in its signature", std::vector<uint8_t>(file.begin(), file.end() - 1)},
                               {"longer", file},
                               {"another mark", file},
                               {"another format", file},
                               {"another build", CodeCacheFileBytes(code, "0123abce", kKey)},
                               {"a changed code byte", file},
                               {"a changed signature", file},
                               {"signed again without the key", CodeCacheFileBytes(changedCode, kBuild, otherKey)},
                               {"no code", CodeCacheFileBytes({}, kBuild, kKey)}};
    cases[2].file.push_back(0);
    cases[3].file[0] ^= 1;
    cases[4].file[4] ^= 1;
    // This is the same code byte that changedCode alters, but here the old signature stays in
    // place; in the row signed with otherKey the signature fits the code and only the key is
    // wrong.
    cases[6].file[codeAt + 4] ^= 1;
    cases[7].file.back() ^= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result means refusal, so a correctly signed file without code cannot be told
        // from a refused one.
        EXPECT_TRUE(CodeOfCodeCacheFile(c.file, kBuild, kKey).empty());
    }
}

// What was written reads back from a private folder of the user's own; a
// file or folder someone else could have written is passed over.
TEST(CodeCacheFile, OnlyAPrivateFileOfTheUsersOwnIsRead)
{
    CScratchDirectory scratch;
    const fs::path folder = scratch.Path() / "cache";
    const std::vector<uint8_t> code(5000, 7);
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);  // an earlier version's folder
    // Writing also tightens a folder that already exists: it goes from 0755 to 0700, which the
    // next check confirms.
    ASSERT_TRUE(WriteCodeCacheFile(folder.string(), "code", code, kBuild, kKey));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder / "code"), 0600u);
    EXPECT_EQ(ReadCodeCacheFile(folder.string(), "code", kBuild, kKey), code);
    const std::vector<uint8_t> good = Read(folder / "code");

    // The link's target gets good bytes and private modes in a private folder, so a refusal can
    // only come from the link itself.
    const fs::path elsewhere = scratch.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    Write(elsewhere / "code", good);
    ::chmod((elsewhere / "code").c_str(), 0600);
    // Only root can give a file to another user.
    const bool asRoot = ::getuid() == 0;
    // Each row makes one change and can take it back. Rows run one after another on the same
    // folder, so an undo must restore it fully for the next.
    const struct {
        const char* name;
        bool applies;
        std::function<void()> make;
        std::function<void()> undo;
    } cases[] = {
        {"a file others may write", true, [&] { ::chmod((folder / "code").c_str(), 0622); },
         [&] { ::chmod((folder / "code").c_str(), 0600); }},
        {"a folder others may write", true, [&] { ::chmod(folder.c_str(), 0733); },
         [&] { ::chmod(folder.c_str(), 0700); }},
        {"a link in place of the file", true,
         [&] {
             // Renaming keeps the original file with its contents and mode, so the undo only has
             // to move it back.
             fs::rename(folder / "code", folder / "kept");
             fs::create_symlink(elsewhere / "code", folder / "code");
         },
         [&] {
             fs::remove(folder / "code");
             fs::rename(folder / "kept", folder / "code");
         }},
        {"a pipe in place of the file", true,
         [&] {
             // Opening a pipe for reading normally waits for a writer, and none ever comes here,
             // so a reader that simply opened the path would hang the test.
             fs::rename(folder / "code", folder / "kept");
             ::mkfifo((folder / "code").c_str(), 0600);
         },
         [&] {
             fs::remove(folder / "code");
             fs::rename(folder / "kept", folder / "code");
         }},
        {"another's file", asRoot, [&] { EXPECT_EQ(::chown((folder / "code").c_str(), 65534, 65534), 0); },
         [&] { EXPECT_EQ(::chown((folder / "code").c_str(), 0, 0), 0); }},
    };
    for (const auto& c : cases) {
        if (!c.applies)
            continue;
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_TRUE(ReadCodeCacheFile(folder.string(), "code", kBuild, kKey).empty());
        c.undo();
        // The good read after the undo proves that the change alone caused the refusal.
        EXPECT_EQ(ReadCodeCacheFile(folder.string(), "code", kBuild, kKey), code);
    }
    // A folder reached through a link is not the folder.
    fs::create_symlink(folder, scratch.Path() / "linked");
    // The folder itself has just passed its last check, so only the link in the path is left as a
    // reason to refuse.
    EXPECT_TRUE(ReadCodeCacheFile((scratch.Path() / "linked").string(), "code", kBuild, kKey).empty());
}

// The key is made once, random and private, and kept; one that others could
// read is no secret and is replaced.
TEST(CodeCacheFile, TheKeyIsTheUsersOwnAndKeptPrivate)
{
    CScratchDirectory scratch;
    // Neither level of this path exists yet, so loading the key has to create both.
    const fs::path folder = scratch.Path() / "state" / "zmplayer";
    const std::optional<CCodeCacheKey> first = LoadCodeCacheKey(folder.string());
    ASSERT_TRUE(first);
    EXPECT_NE(*first, CCodeCacheKey{});
    EXPECT_EQ(ModeOf(folder), 0700u);
    const fs::path file = CodeCacheKeyFile(folder.string());
    EXPECT_EQ(ModeOf(file), 0600u);
    // The second load must find the stored key. A new one on each call would make every earlier
    // cache file unreadable.
    EXPECT_EQ(LoadCodeCacheKey(folder.string()), first);

    ::chmod(file.c_str(), 0644);
    // Mode 0644 lets others read the key, so loading makes a new one and puts the file back to
    // 0600. Code files signed with the first key are refused from then on.
    const std::optional<CCodeCacheKey> second = LoadCodeCacheKey(folder.string());
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(LoadCodeCacheKey(folder.string()), second);
}

}  // namespace

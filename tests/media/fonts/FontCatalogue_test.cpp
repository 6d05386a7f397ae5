/*
 * Runs the font catalogue over a folder the fixture fills, and tells a folder scan from a read of
 * the stored index by whether the count of font opens rises. A scan writes its records to the
 * settings store, where a later catalogue object picks them up as long as the version and the
 * number of files still agree. Some tests alter the stored values or the folder between two loads
 * to choose which path is taken. Names the index lacks go on to the fixture's system lookup. The
 * remaining tests cover default fonts, the process-wide catalogue and the environment variables
 * that place the folder.
 */
#include "media/fonts/FontCatalogue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "media/fonts/FontsFolder.h"
#include "media/fonts/FontsFolderFixture.h"

namespace {

using FontCatalogueTest = fonttest::FontsFolderTest;

// The folder holds three fonts and a readme. The readme counts as a file but gives no record,
// hence four files and three entries in the stored index.
TEST_F(FontCatalogueTest, RebuildFilesEveryFaceByFamilyAndStyleAndStoresTheIndex)
{
    CFontCatalogue catalogue;
    EXPECT_EQ(catalogue.GetEntryCount(), 0);
    EXPECT_FALSE(catalogue.IsLoaded());
    const int64_t opens = Opens();
    catalogue.Load();
    EXPECT_GT(Opens(), opens);
    EXPECT_TRUE(catalogue.IsLoaded());
    ASSERT_EQ(catalogue.GetEntryCount(), 3);

    const struct {
        const char16_t* name;
        const char* file;  // null: not found
    } cases[] = {
        {u"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
        {u"dejavu sans bold", "DejaVuSans-Bold.ttf"},
        {u"DEJAVU SANS BOLD", "DejaVuSans-Bold.ttf"},
        {u"DejaVu Sans Book", "DejaVuSans.ttf"},
        {u"DejaVu Sans Mono Book", "DejaVuSansMono.ttf"},
        {u"DejaVu Sans", nullptr},  // no face is filed by its family alone unless its style is regular
        {u"readme.txt", nullptr},
        {u"D\u00C9JAVU SANS BOLD", nullptr},  // only A to Z fold
    };
    for (const auto& c : cases) {
        // Path and index start with leftover values, so a miss passes only if FindFontFile clears
        // them to an empty path and 0.
        CString path(u"stale");
        int32_t index = 7;
        EXPECT_EQ(catalogue.FindFontFile(CString(c.name), path, index), c.file != nullptr) << CString(c.name).ToUtf8();
        EXPECT_EQ(path.ToUtf8(), c.file ? folder.Of(c.file) : "") << CString(c.name).ToUtf8();
        EXPECT_EQ(index, 0);
    }

    CRegistrySettings cache = Cache();
    EXPECT_EQ(cache.GetDWORD(CString(u"ZEVRO_FONTINFO_VERSION"), 0), 8u);
    EXPECT_EQ(cache.GetDWORD(CString(u"ZEVRO_FONTINFO_NUMFONTFILES"), 0), 4u);  // the fonts and the readme
    EXPECT_EQ(cache.GetDWORD(CString(u"ZEVRO_FONTINFO_NUMFONTENTRIES"), 0), 3u);
    // Entries are expected in the order of their file names: '-' sorts before '.', and '.' before
    // 'M', so the bold face is entry 0 and the mono face entry 2.
    EXPECT_EQ(cache.GetString(CString(u"ZEVRO_FONTINFO0"), CString()).ToU16String(),
              u"DejaVuSans-Bold.ttf,DejaVu Sans Bold,Bold,0,false,true,");
    EXPECT_EQ(cache.GetString(CString(u"ZEVRO_FONTINFO2"), CString()).ToU16String(),
              u"DejaVuSansMono.ttf,DejaVu Sans Mono Book,Book,0,false,false,");
}

TEST_F(FontCatalogueTest, UnchangedFolderReadsTheStoredIndexWithoutOpeningAFont)
{
    CFontCatalogue first;
    first.Load();
    // Taken after the first scan, so any rise from here on belongs to one of the later catalogues.
    const int64_t opens = Opens();
    CFontCatalogue second;  // as the next process would
    second.Load();
    EXPECT_EQ(Opens(), opens);
    EXPECT_EQ(second.GetRecords(), first.GetRecords());
    second.Load();  // loaded already: nothing to do
    EXPECT_EQ(Opens(), opens);

    // Any file added, font or not, makes the next load scan the folder again.
    folder.Write("notes.txt", "still not a font");
    CFontCatalogue third;
    third.Load();
    EXPECT_GT(Opens(), opens);
    // The added file only forces a scan; being no font, it leaves the records as they were.
    EXPECT_EQ(third.GetRecords(), first.GetRecords());

    // So does another version of the stored index.
    Cache().SetDWORD(CString(u"ZEVRO_FONTINFO_VERSION"), 7);
    // Taken again after the third catalogue's scan, so that only opens made by the fourth can
    // raise it.
    const int64_t before = Opens();
    CFontCatalogue fourth;
    fourth.Load();
    EXPECT_GT(Opens(), before);
}

TEST_F(FontCatalogueTest, NamesHoldingCommasReadBackWhole)
{
    // The file name holds both a comma and a backslash, the two characters the stored entry has to
    // escape. Without that the entry would split in the wrong place and the path below would be
    // cut.
    AddFont("DejaVuSerif.ttf", "Serif, copy\\1.ttf");
    CFontCatalogue scanned;
    scanned.Load();
    CFontCatalogue stored;
    const int64_t opens = Opens();
    stored.Load();
    // No font was opened, so the path found below can only have come from the stored text.
    EXPECT_EQ(Opens(), opens);
    CString path;
    int32_t index = -1;
    ASSERT_TRUE(stored.FindFontFile(CString(u"DejaVu Serif Book"), path, index));
    EXPECT_EQ(path.ToUtf8(), folder.Of("Serif, copy\\1.ttf"));
    EXPECT_EQ(stored.GetRecords(), scanned.GetRecords());
}

TEST_F(FontCatalogueTest, FirstFileOfANameWinsAndOddFilesAreSkipped)
{
    // This copy carries the same face name as DejaVuSans-Bold.ttf, and '0' sorts before 'D', so it
    // is reached first and keeps the name. The later file adds no record, which leaves the count
    // at three.
    AddFont("DejaVuSans-Bold.ttf", "0-first.ttf");
    folder.Write("broken.ttf", std::string(2000, 'x'));
    folder.Write("empty.ttf", "");
    ASSERT_EQ(::mkfifo(folder.Of("pipe.ttf").c_str(), 0600), 0);  // opening it would never end
    CFontCatalogue catalogue;
    catalogue.Load();
    EXPECT_EQ(catalogue.GetEntryCount(), 3);
    CString path;
    int32_t index = -1;
    ASSERT_TRUE(catalogue.FindFontFile(CString(u"DejaVu Sans Bold"), path, index));
    EXPECT_EQ(path.ToUtf8(), folder.Of("0-first.ttf"));
    // The fixture's four files, 0-first.ttf, broken.ttf and empty.ttf make seven. Files that yield
    // no face are counted too, but the pipe is not.
    EXPECT_EQ(CountFontFiles(), 7);
}

TEST_F(FontCatalogueTest, StoredEntriesThatDoNotReadBackAreSkipped)
{
    CFontCatalogue scanned;
    scanned.Load();
    // Each case spoils only entry 1 of three. A stored count far too high must not keep the load
    // going past the entries that exist, and one bad entry must not cost its neighbours.
    const struct {
        const char* what;
        std::u16string entry1;
        uint32_t count;
    } cases[] = {
        {"no file, and a count far above the entries", u",,,,,,", 0xFFFFFFFFu},
        {"longer than the store gives back", std::u16string(600, u'x') + u",Long Face,,0,false,false,", 3},
    };
    for (const auto& c : cases) {
        // The version and the number of files are left untouched, so the index still passes as
        // current and the load reads it instead of scanning; the unchanged open count confirms
        // this.
        CRegistrySettings cache = Cache();
        cache.SetDWORD(CString(u"ZEVRO_FONTINFO_NUMFONTENTRIES"), c.count);
        cache.SetString(CString(u"ZEVRO_FONTINFO1"), CString(c.entry1));
        CFontCatalogue stored;
        const int64_t opens = Opens();
        stored.Load();
        EXPECT_EQ(Opens(), opens) << c.what;
        EXPECT_EQ(stored.GetEntryCount(), 2) << c.what;  // the entries before and after it
    }
}

TEST_F(FontCatalogueTest, NamesTheIndexLacksAreAskedOfTheSystemLookup)
{
    lookup->faces["Elsewhere Sans"] = "/fonts/elsewhere.ttf";
    CFontCatalogue catalogue;
    catalogue.Load();
    CString path;
    int32_t index = -1;
    EXPECT_TRUE(catalogue.FindFontFile(CString(u"Elsewhere Sans"), path, index));
    EXPECT_EQ(path.ToUtf8(), "/fonts/elsewhere.ttf");
    EXPECT_FALSE(catalogue.FindFontFile(CString(u"Nowhere Sans"), path, index));
    // The path still held the earlier hit, so the failed lookup has to empty it.
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(FontCatalogueTest, DefaultFontsComeFromTheFolderThenTheCatalogue)
{
    CFontCatalogue catalogue;
    // The fixture's own fonts satisfy none of these: its sans face is filed as "DejaVu Sans Book",
    // not "DejaVu Sans", so the first case finds nothing. The files added as Arial.ttf and
    // COUR.TTF hold a DejaVu face and can be matched only by file name.
    const struct {
        const char* what;
        const char* folderFile;  // added to the fonts folder
        const char* lookupFace;  // known to the system lookup
        EDefaultFont font;
        const char* expected;  // a file in the fonts folder, or the lookup's path
    } cases[] = {
        {"nothing", nullptr, nullptr, EDefaultFont::Default, nullptr},
        {"family fallback", nullptr, "DejaVu Sans", EDefaultFont::Default, "/fonts/DejaVu Sans"},
        {"mono fallback", nullptr, "DejaVu Sans Mono", EDefaultFont::Courier, "/fonts/DejaVu Sans Mono"},
        {"named face", nullptr, "Arial", EDefaultFont::Default, "/fonts/Arial"},
        {"named courier", nullptr, "Courier New", EDefaultFont::Courier, "/fonts/Courier New"},
        {"file in the folder", "Arial.ttf", nullptr, EDefaultFont::Default, "Arial.ttf"},
        {"courier file", "COUR.TTF", nullptr, EDefaultFont::Courier, "COUR.TTF"},
    };
    for (const auto& c : cases) {
        lookup->faces.clear();
        // An unrelated face keeps the lookup from being empty, so the "nothing" case must fail by
        // name.
        lookup->faces["Fallback only when asked"] = "/unused";
        if (c.lookupFace)
            lookup->faces[c.lookupFace] = std::string("/fonts/") + c.lookupFace;
        if (c.folderFile)
            AddFont("DejaVuSans.ttf", c.folderFile);
        CString path;
        int32_t index = -1;
        EXPECT_EQ(FindDefaultFontFile(catalogue, c.font, path, index), c.expected != nullptr) << c.what;
        // A folder file is expected with the folder's path in front, a lookup result exactly as
        // the lookup gave it, and a miss as an empty path.
        const std::string expected =
            !c.expected ? "" : (c.folderFile ? folder.Of(c.expected) : std::string(c.expected));
        EXPECT_EQ(path.ToUtf8(), expected) << c.what;
        // Removed so that a default file from one case cannot answer a later one.
        if (c.folderFile)
            std::filesystem::remove(folder.Path() / c.folderFile);
    }
}

TEST_F(FontCatalogueTest, PlayersThreadsShareTheProcessWideCatalogue)
{
    std::vector<std::thread> threads;
    // Atomic because all four threads add to it; path and index are local to each thread.
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            CString path;
            int32_t index = 0;
            found += FindCatalogueFontFile(CString(u"DejaVu Sans Bold"), path, index) ? 1 : 0;
            found += GetFontCatalogue().FindFontFile(CString(u"dejavu sans book"), path, index) ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with two lookups each make eight hits, half through the free function and half
    // through the catalogue object it shares.
    EXPECT_EQ(found.load(), 8);
    EXPECT_EQ(GetFontCatalogue().GetEntryCount(), 3);
}

TEST(FontsFolder, ComesFromTheEnvironment)
{
    const char* home = std::getenv("HOME");
    // Copied before setenv runs, since changing the variable can invalidate the pointer getenv
    // returned.
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", "/home/someone", 1);
    // ZM_FONTS_DIR is taken as it is, then XDG_DATA_HOME with "/fonts" added, then a path under
    // HOME. An empty ZM_FONTS_DIR counts as unset.
    const struct {
        const char* fontsDir;
        const char* dataHome;
        const char* expected;
    } cases[] = {
        {"/tmp/fonts", "/data", "/tmp/fonts"},
        {nullptr, "/data", "/data/fonts"},
        {"", "/data", "/data/fonts"},
        {nullptr, nullptr, "/home/someone/.local/share/fonts"},
    };
    for (const auto& c : cases) {
        // A null in the table removes the variable, while "" leaves it set but empty; the two are
        // separate cases.
        c.fontsDir ? ::setenv("ZM_FONTS_DIR", c.fontsDir, 1) : ::unsetenv("ZM_FONTS_DIR");
        c.dataHome ? ::setenv("XDG_DATA_HOME", c.dataHome, 1) : ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(GetFontsFolder().ToUtf8(), c.expected);
    }
    ::unsetenv("ZM_FONTS_DIR");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

/*
 * Exercises the font cache on a fonts folder filled by the fixture, with a catalogue supplying
 * whatever the folder's default files do not. Constructing a cache already loads the two defaults,
 * so entry counts in these tests start from two unless the files were removed. Names are matched
 * without regard to case, and an entry stays as long as its uses outnumber its releases. The count
 * of font opens and the catalogue's loaded flag show when a lookup had to scan the folder.
 */
#include "media/fonts/FontCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontsFolderFixture.h"

namespace {

// Puts both default files in place under the file names the cache looks for, while their contents
// are DejaVu faces. The copies must exist before a test constructs its cache, because the
// constructor reads them.
class FontCacheTest : public fonttest::FontsFolderTest {
protected:
    void SetUp() override
    {
        FontsFolderTest::SetUp();
        AddFont("DejaVuSans.ttf", "Arial.ttf");
        AddFont("DejaVuSansMono.ttf", "COUR.TTF");
    }
    static int64_t FileSize(const std::string& path) { return int64_t(std::filesystem::file_size(path)); }
};

TEST_F(FontCacheTest, DefaultsComeFromTheFontsFolderInAnyCase)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    EXPECT_EQ(cache.GetEntryCount(), 2);
    EXPECT_FALSE(catalogue.IsLoaded()) << "the defaults need no scan";
    for (const char16_t* name : {u"Default", u"DEFAULT", u"courier new", u"Courier NEW"}) {
        // Starting from -1 shows that Find itself writes the index, since a collection index of 0
        // is expected back.
        int32_t index = -1;
        EXPECT_NE(cache.Find(CString(name), index, false), nullptr) << CString(name).ToUtf8();
        EXPECT_EQ(index, 0);
    }
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    int32_t index = -1;
    ASSERT_TRUE(cache.GetDefaultFontBytes(bytes, count, index));
    EXPECT_EQ(count, FileSize(folder.Of("Arial.ttf")));
    // The total is exact: the bytes of both files plus 48. A change to what the cache counts per
    // entry has to be matched here.
    EXPECT_EQ(cache.GetMemorySize(), FileSize(folder.Of("Arial.ttf")) + FileSize(folder.Of("COUR.TTF")) + 48);
}

TEST_F(FontCacheTest, EmbeddedDefaultLeavesTheSystemDefaultInPlace)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    const std::vector<uint8_t> embedded(100, 7);
    // The name is already taken by the file loaded in the constructor, so these 100 bytes must not
    // replace it; the count below still equals the size of Arial.ttf.
    cache.AddFontData(std::make_unique<CFontFileData>(CString(u"Default"), embedded.data(), 100, 0));
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    int32_t index = -1;
    ASSERT_TRUE(cache.GetDefaultFontBytes(bytes, count, index));
    EXPECT_EQ(count, FileSize(folder.Of("Arial.ttf")));
    // Another embedded font joins under its own name.
    cache.AddFontData(std::make_unique<CFontFileData>(CString(u"Embedded Face"), embedded.data(), 100, 2));
    // Size and face index come back as given to CFontFileData, 100 and 2, which also shows that
    // the index is kept rather than reset to 0.
    ASSERT_TRUE(cache.GetFontBytes(CString(u"embedded face"), bytes, count, index));
    EXPECT_EQ(count, 100);
    EXPECT_EQ(index, 2);
}

TEST_F(FontCacheTest, EntriesLiveUntilTheirLastUseIsReleased)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    int32_t index = 0;
    cache.Release(CString(u"Courier New"));  // the defaults start with one use
    EXPECT_EQ(cache.Find(CString(u"Courier New"), index, false), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 1);

    const std::vector<uint8_t> bytes(64, 1);
    // Two adds whose names differ only in case make one entry with two uses, and Acquire brings it
    // to three. The loop then finds the entry at 3, 2 and 1 uses, and the third release removes
    // it.
    cache.AddFromMemory(CString(u"Memory Face"), bytes.data(), 64, 1);
    cache.AddFromMemory(CString(u"MEMORY FACE"), bytes.data(), 64, 1);
    cache.Acquire(CString(u"memory face"), 1);
    for (int uses = 3; uses > 0; --uses) {
        EXPECT_NE(cache.Find(CString(u"Memory Face"), index, false), nullptr) << uses;
        cache.Release(CString(u"Memory Face"));
    }
    EXPECT_EQ(cache.Find(CString(u"Memory Face"), index, false), nullptr);
    // Releasing a name that has no entry must leave the others alone.
    cache.Release(CString(u"Never Cached"));

    cache.LoadDefaults();  // adds a use to the cached default, reads Courier New again
    EXPECT_EQ(cache.GetEntryCount(), 2);
    // LoadDefaults raised this entry from one use to two, so a single release leaves one and the
    // entry survives.
    cache.Release(CString(u"Default"));
    EXPECT_NE(cache.Find(CString(u"Default"), index, false), nullptr);
}

TEST_F(FontCacheTest, InstalledFacesAreReadThroughTheCatalogue)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    int32_t index = -1;
    // With false as the last argument Find returns only what is cached, yet the miss still loads
    // the catalogue, as the next check shows.
    EXPECT_EQ(cache.Find(CString(u"DejaVu Sans Bold"), index, false), nullptr) << "not without loading";
    EXPECT_TRUE(catalogue.IsLoaded());
    CFontFileData* bold = cache.Find(CString(u"DejaVu Sans Bold"), index, true);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetSize(), FileSize(folder.Of("DejaVuSans-Bold.ttf")));
    // The entry's name is stored in lower case, which is how a lookup in other casing reaches the
    // same object below.
    EXPECT_EQ(bold->GetName().ToU16String(), u"dejavu sans bold");
    EXPECT_EQ(cache.Find(CString(u"dejavu SANS bold"), index, true), bold);

    // A face the catalogue knows through the system lookup, whose file is gone.
    lookup->faces["Vanished Face"] = folder.Of("vanished.ttf");
    // The catalogue gives a path, but reading the file fails. The result is null and no entry
    // stays behind, which the count at the end confirms.
    EXPECT_EQ(cache.Find(CString(u"Vanished Face"), index, true), nullptr);
    cache.Acquire(CString(u"DejaVu Sans Mono Book"), 0);
    // Four entries: the two defaults, the bold face, and the mono face that Acquire read in by
    // itself.
    EXPECT_EQ(cache.GetEntryCount(), 4);
}

TEST_F(FontCacheTest, UnknownFaceLoadsTheCatalogueOnceAndGivesNull)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    int32_t index = -1;
    const int64_t before = Opens();
    EXPECT_EQ(cache.Find(CString(u"No Such Face"), index, true), nullptr);
    // The first miss pays for the folder scan. The count is taken again here so that the later
    // misses, one by Find and one by GetFontBytes, can be shown to open nothing more.
    const int64_t afterFirst = Opens();
    EXPECT_GT(afterFirst, before);
    EXPECT_EQ(cache.Find(CString(u"No Such Face"), index, true), nullptr);
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(cache.GetFontBytes(CString(u"Other Missing Face"), bytes, count, index));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(Opens(), afterFirst);
}

TEST_F(FontCacheTest, MissingDefaultFilesLeaveTheirEntriesOut)
{
    std::filesystem::remove(folder.Path() / "Arial.ttf");
    std::filesystem::remove(folder.Path() / "COUR.TTF");
    // Both caches below use this one catalogue, so faces added to the lookup between them must be
    // found without making a new catalogue.
    CFontCatalogue catalogue;
    {
        // The scope ends this cache before the lookup gets its faces; a cache loads its defaults
        // when constructed, so a second one is needed to see them.
        CFontCache cache(catalogue);
        EXPECT_EQ(cache.GetEntryCount(), 0);
        const uint8_t* bytes = nullptr;
        int32_t count = 0;
        int32_t index = -1;
        EXPECT_FALSE(cache.GetDefaultFontBytes(bytes, count, index));
    }
    // The system's own faces stand in.
    lookup->faces["DejaVu Sans"] = fonttest::kDejaVuFolder + "DejaVuSans.ttf";
    lookup->faces["DejaVu Sans Mono"] = fonttest::kDejaVuFolder + "DejaVuSansMono.ttf";
    CFontCache cache(catalogue);
    EXPECT_EQ(cache.GetEntryCount(), 2);
}

}  // namespace

/*
 * Checks the typed preferences and version records kept in the registry store, the text forms and
 * order of module versions, and the version read from an executable's own section. The preference
 * functions take no store as an argument; they use the one given to SetRegistryStore, which the
 * fixture sets up anew for each test. The tests outside the fixture need no store: they work on
 * texts, on small ELF images written to a scratch directory and on the running program itself.
 */
#include "shell/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "shell/builtin/BuiltInPresentation.h"
#include "shell/prefs/FileVersion.h"
#include "shell/projector/ElfFixture.h"

namespace {

class PreferencesTest : public testing::Test {
protected:
    // The store is shared by the whole process, so it is installed before each test and taken out
    // after it; otherwise values would reach the next test.
    void SetUp() override { SetRegistryStore(m_Store); }
    void TearDown() override { SetRegistryStore(nullptr); }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
};

TEST_F(PreferencesTest, ValuesComeBackWithTheirTypes)
{
    // Starts at 7 to show that a failed read sets the number to 0 and doesn't leave the old value
    // behind.
    uint32_t number = 7;
    CString text(u"left");
    EXPECT_FALSE(GetPreferenceDWORD(kPrefDebugMode, number));
    EXPECT_EQ(number, 0u);
    EXPECT_FALSE(GetPreferenceString("Skin", text));

    ASSERT_TRUE(SetPreferenceDWORD(kPrefDebugMode, 1));
    // The highest 32-bit value is an ordinary one: whether a preference exists is told by the
    // return value, not by a reserved number.
    ASSERT_TRUE(SetPreferenceDWORD(kPrefDeprecatedPresentationWarning, 0xffffffffu));
    ASSERT_TRUE(SetPreferenceString("Skin", CString(u"dark")));
    EXPECT_TRUE(GetPreferenceDWORD(kPrefDebugMode, number));
    EXPECT_EQ(number, 1u);
    EXPECT_TRUE(GetPreferenceDWORD(kPrefDeprecatedPresentationWarning, number));
    EXPECT_EQ(number, 0xffffffffu);
    EXPECT_TRUE(GetPreferenceString("Skin", text));
    EXPECT_EQ(text.ToUtf8(), "dark");
    // Each kind read as the other is absent.
    EXPECT_FALSE(GetPreferenceString(kPrefDebugMode, text));
    EXPECT_FALSE(GetPreferenceDWORD("Skin", number));
    EXPECT_EQ(number, 0u);

    EXPECT_TRUE(DeletePreference(kPrefDebugMode));
    EXPECT_FALSE(GetPreferenceDWORD(kPrefDebugMode, number));
    // The first call removed the value, so there is nothing left to delete and the result is
    // false.
    EXPECT_FALSE(DeletePreference(kPrefDebugMode));
}

TEST_F(PreferencesTest, ADebugModeStoredAsTextIsAbsent)
{
    // Goes past SetPreferenceDWORD and writes to the registry directly, to get a text under a name
    // that is read as a number. The text "1" isn't converted.
    ASSERT_TRUE(RegistryWriteString(CString(kPreferencesKey), CString(kPrefDebugMode), CString(u"1")));
    uint32_t value = 5;
    EXPECT_FALSE(GetPreferenceDWORD(kPrefDebugMode, value));
    EXPECT_EQ(value, 0u);
}

TEST_F(PreferencesTest, WithoutAStoreEverythingFails)
{
    // Takes out the store that SetUp installed; from here the functions can report the lack of one
    // only through their results.
    SetRegistryStore(nullptr);
    uint32_t value = 0;
    CString text;
    EXPECT_FALSE(SetPreferenceDWORD(kPrefDebugMode, 1));
    EXPECT_FALSE(GetPreferenceDWORD(kPrefDebugMode, value));
    EXPECT_FALSE(SetCurrentVersion(CString(u"3.0.1.2")));
    EXPECT_FALSE(GetCurrentVersion(text));
    CString latest;
    std::vector<std::pair<std::string, CString>> components;
    EXPECT_FALSE(ReadLatestVersions(latest, components));
}

TEST_F(PreferencesTest, LatestVersionsOnlyRise)
{
    ASSERT_TRUE(SetCurrentVersion(CString(u"3.0.1.2")));
    CString current;
    EXPECT_TRUE(GetCurrentVersion(current));
    EXPECT_EQ(current.ToUtf8(), "3.0.1.2");

    UpdateLatestVersions(CModuleVersion(3, 0, 0, 1), {{"Render", CModuleVersion(1, 9, 9, 9)}, {"Sound", {2, 0, 0, 0}}});
    // A lower version of one component and a higher one of the other.
    UpdateLatestVersions(CModuleVersion(3, 0, 0, 2),
                         {{"Render", CModuleVersion(1, 10, 0, 0)}, {"Sound", CModuleVersion(1, 99, 0, 0)}});
    CString latest;
    std::vector<std::pair<std::string, CString>> components;
    ASSERT_TRUE(ReadLatestVersions(latest, components));
    EXPECT_EQ(latest.ToUtf8(), "3.0.0.2");
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].first, "Render");
    EXPECT_EQ(components[0].second.ToUtf8(), "1.10.0.0");
    EXPECT_EQ(components[1].first, "Sound");
    EXPECT_EQ(components[1].second.ToUtf8(), "2.0.0.0");
}

TEST(ModuleVersion, TextFormsAndOrder)
{
    // SetFromText takes any of these texts: an empty or non-numeric part counts as 0 but keeps its
    // place, missing parts are 0, and what follows the fourth part is dropped.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{{"1.2.3.4", "1.2.3.4"},
                                                                                         {"1..3", "1.0.3.0"},
                                                                                         {"7", "7.0.0.0"},
                                                                                         {"", "0.0.0.0"},
                                                                                         {"1.2.3.4.5", "1.2.3.4"},
                                                                                         {"x.2", "0.2.0.0"}}) {
        CModuleVersion version;
        version.SetFromText(text);
        EXPECT_EQ(version.ToString().ToUtf8(), expected) << text;
    }
    CModuleVersion high;
    CModuleVersion low;
    high.SetFromText("1.10.0.0");
    low.SetFromText("1.9.9.9");
    // The parts are compared as numbers, 10 above 9; compared as text, "1.10" would come before
    // "1.9".
    EXPECT_TRUE(low.IsLess(high));
    EXPECT_FALSE(high.IsLess(low));
    EXPECT_TRUE(high.IsDifferent(low));
    EXPECT_FALSE(high.IsDifferent(CModuleVersion(1, 10, 0, 0)));
    // Unsigned: a number past 2^31 is higher, not negative.
    EXPECT_TRUE(CModuleVersion(1, 0, 0, 0).IsLess(CModuleVersion(0x80000000u, 0, 0, 0)));
}

TEST(ModuleVersion, VersionTextsWithDotsOrCommas)
{
    uint32_t n[4] = {};
    EXPECT_TRUE(ParseVersionText("1.2.3.4", n[0], n[1], n[2], n[3]));
    EXPECT_EQ((std::vector<uint32_t>(n, n + 4)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(ParseVersionText("5, 6, 7, 8", n[0], n[1], n[2], n[3]));
    EXPECT_EQ((std::vector<uint32_t>(n, n + 4)), (std::vector<uint32_t>{5, 6, 7, 8}));
    // Stricter than SetFromText, which fills gaps with zeros: here too few numbers, mixed
    // separators, an empty text and letters all fail.
    for (const char* bad : {"1.2.3", "1,2.3,4", "", "a.b.c.d"})
        EXPECT_FALSE(ParseVersionText(bad, n[0], n[1], n[2], n[3])) << bad;
}

TEST(FileVersion, ReadFromTheExecutablesOwnRecord)
{
    CScratchDirectory directory;
    // Two little-endian 32-bit values, 0x00030002 and 0x00040005; their halves, high one first,
    // are 3, 2 and 4, 5. The length 8 is given because the text would otherwise end at the first
    // zero byte.
    const std::string record = std::string("\x02\x00\x03\x00\x05\x00\x04\x00", 8);
    directory.Write("versioned", MakeElfImage({{".text", "code"}, {kVersionSectionName, record}}));
    directory.Write("plain", MakeElfImage({{".text", "code"}}));
    directory.Write("short", MakeElfImage({{kVersionSectionName, "1234"}}));
    std::string text;
    // High half first: 3.2.4.5.
    EXPECT_TRUE(GetFileVersionString(directory.Of("versioned"), text));
    EXPECT_EQ(text, "3.2.4.5");
    EXPECT_EQ(GetFileVersion(directory.Of("versioned")).ToString().ToUtf8(), "3.2.4.5");
    for (const char* name : {"plain", "short", "missing"}) {
        EXPECT_FALSE(GetFileVersionString(directory.Of(name), text)) << name;
        EXPECT_EQ(GetFileVersion(directory.Of(name)).ToString().ToUtf8(), "0.0.0.0") << name;
    }
    // The test program carries the record of this build.
    EXPECT_EQ(GetProgramVersion().ToString().ToUtf8(), ZM_PROGRAM_VERSION);
}

TEST(FileVersion, TheBuiltInPresentationNamesTheProgramsOwnVersion)
{
    const CModuleVersion version = GetProgramVersion();
    const std::string line =
        "ZMPlayer " + std::to_string(version.GetMajor()) + "." + std::to_string(version.GetMinor());
    // Its title line is stored as UTF-16.
    std::vector<uint8_t> text;
    // The line is plain ASCII, so each character becomes its byte followed by a zero: "Z" gives 5a
    // 00.
    for (char c : line) {
        text.push_back(static_cast<uint8_t>(c));
        text.push_back(0);
    }
    const std::vector<uint8_t> presentation = GetBuiltInPresentation();
    // Compares raw bytes, so the title is found only if the presentation stores it uncompressed.
    EXPECT_NE(std::search(presentation.begin(), presentation.end(), text.begin(), text.end()), presentation.end())
        << line;
}

}  // namespace

/*
 * Tests CRegistrySettings and the free registry functions against an in-memory store installed as
 * the process-wide one. The fixture sets store and base path before each test and clears both
 * afterwards. Tests write through one side and look from the other: Stored reads the raw bytes
 * that a setter left, and Put plants raw bytes for a getter to judge. Getters fall back to the
 * caller's default, whereas the free functions report success and reset their output on failure.
 */
#include "foundation/settings/RegistrySettings.h"

#include <gtest/gtest.h>

#include "foundation/settings/MemoryRegistryStore.h"

namespace {

// Installs a fresh in-memory store and the player's base path for one test.
class RegistrySettingsTest : public ::testing::Test {
protected:
    // Both settings are global, so they must be in place before a test opens its first key.
    // GoogleTest builds a new fixture for every test, which gives each one an empty store.
    void SetUp() override
    {
        SetRegistryStore(m_Store);
        CRegistrySettings::SetRootPath(CString(u"Software\\Zevro\\Client\\3.0"));
    }
    void TearDown() override
    {
        SetRegistryStore(nullptr);
        CRegistrySettings::SetRootPath(CString());
    }

    // Goes past CRegistrySettings to the store, so type and bytes are seen exactly as saved. If
    // the value is missing, the failure is recorded and a default value is returned.
    CRegistryValue Stored(const std::string& path, const std::string& name,
                          ERegistryHive hive = ERegistryHive::CurrentUser)
    {
        CRegistryValue value;
        EXPECT_EQ(m_Store->QueryValue(hive, path, name, value), kRegSuccess) << path << " " << name;
        return value;
    }
    // The bytes are stored as given, so a string needs its terminator spelled out by the caller. A
    // failed ASSERT returns from this helper only and does not stop the calling test.
    void Put(const std::string& path, const std::string& name, uint32_t type, const std::string& bytes)
    {
        // The store refuses a value whose key does not exist, so the key comes first.
        ASSERT_EQ(m_Store->CreateKey(ERegistryHive::CurrentUser, path), kRegSuccess);
        CRegistryValue value{type, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        ASSERT_EQ(m_Store->SetValue(ERegistryHive::CurrentUser, path, name, value), kRegSuccess);
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
};

// Must match the base path set in SetUp followed by Preferences, because tests write through one
// and read through the other.
const std::string kPrefs = "Software\\Zevro\\Client\\3.0\\Preferences";

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST_F(RegistrySettingsTest, TypedValuesAreStoredAsTheRegistryStoresThem)
{
    CRegistrySettings prefs = CRegistrySettings::ForCurrentUserSubKey(CString(u"Preferences"));
    ASSERT_TRUE(prefs.IsOpen());
    ASSERT_TRUE(prefs.IsWritable());
    prefs.SetString(CString(u"ClientRenderer"), CString(u"caf\u00e9"));
    prefs.SetDWORD(CString(u"DisableGL"), 7);
    // True is stored with all 32 bits set, not as 1.
    EXPECT_EQ(prefs.SetBool(CString(u"EnableScriptDebugger"), true), kRegSuccess);
    EXPECT_EQ(prefs.SetBool(CString(u"DisableSW"), false), kRegSuccess);
    const uint8_t blob[] = {0, 1, 0xFF};
    EXPECT_EQ(prefs.SetBinary(CString(u"Blob"), blob, 3), kRegSuccess);
    // 1.5 fits the two decimals kept in the text, so it reads back exactly.
    prefs.SetDouble(CString(u"Scale"), 1.5);

    // The text is saved as UTF-8 with its terminator. The accented letter takes two bytes, so four
    // characters become 3 + 2 + 1 = 6 bytes.
    EXPECT_EQ(Stored(kPrefs, "ClientRenderer"), (CRegistryValue{kRegSz, Bytes(std::string("caf\xC3\xA9", 6))}));
    EXPECT_EQ(Stored(kPrefs, "DisableGL"), (CRegistryValue{kRegDword, {7, 0, 0, 0}}));
    EXPECT_EQ(Stored(kPrefs, "EnableScriptDebugger"), (CRegistryValue{kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(Stored(kPrefs, "DisableSW"), (CRegistryValue{kRegDword, {0, 0, 0, 0}}));
    EXPECT_EQ(Stored(kPrefs, "Blob"), (CRegistryValue{kRegBinary, {0, 1, 0xFF}}));
    // Sixteen spaces, then 1.50, and the terminator.
    EXPECT_EQ(Stored(kPrefs, "Scale"), (CRegistryValue{kRegSz, Bytes(std::string(16, ' ') + "1.50" + '\0')}));

    EXPECT_EQ(prefs.GetString(CString(u"ClientRenderer"), CString()).ToU16String(), u"caf\u00e9");
    EXPECT_EQ(prefs.GetDWORD(CString(u"DisableGL"), 0), 7u);
    EXPECT_TRUE(prefs.GetBool(CString(u"EnableScriptDebugger"), false));
    EXPECT_FALSE(prefs.GetBool(CString(u"DisableSW"), true));
    EXPECT_DOUBLE_EQ(prefs.GetDouble(CString(u"Scale"), 0.0), 1.5);
    uint8_t back[8] = {};
    // Goes in as the buffer's capacity, 8, and comes back as the number of bytes read, 3.
    uint32_t count = sizeof back;
    EXPECT_TRUE(prefs.GetBinary(CString(u"Blob"), back, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(back[2], 0xFF);
}

TEST_F(RegistrySettingsTest, MissingOrMistypedValuesReadAsTheDefault)
{
    // A length of 3 takes in the terminator of the literal. The entries below use the same device
    // wherever the count is one more than the visible text.
    Put(kPrefs, "Text", kRegSz, std::string("12", 3));
    Put(kPrefs, "Number", kRegDword, std::string("\x01\0\0\0", 4));
    Put(kPrefs, "One", kRegDword, std::string("\x01\0\0\0", 4));
    Put(kPrefs, "Short", kRegDword, std::string("\x01\0", 2));
    Put(kPrefs, "Blob", kRegBinary, "\x05\x06");
    Put(kPrefs, "Unterminated", kRegSz, "abc");
    Put(kPrefs, "Expand", kRegExpandSz, std::string("%HOME%", 7));
    Put(kPrefs, "Empty", kRegSz, std::string(1, '\0'));
    Put(kPrefs, "Word", kRegSz, std::string("abc", 4));
    CRegistrySettings prefs(CRegistryKey::CurrentUser(), CString(kPrefs.c_str()));

    EXPECT_EQ(prefs.GetDWORD(CString(u"Missing"), 9), 9u);
    EXPECT_EQ(prefs.GetDWORD(CString(u"Text"), 9), 9u);
    EXPECT_EQ(prefs.GetDWORD(CString(u"Blob"), 9), 9u);
    // The type is right here, but only two bytes are stored. GetDWORD wants all four.
    EXPECT_EQ(prefs.GetDWORD(CString(u"Short"), 9), 9u);
    EXPECT_TRUE(prefs.GetBool(CString(u"One"), false));  // 1 is true as well
    // Asked with both defaults, to show that the text is not turned into a truth value: each call
    // returns its own default.
    EXPECT_TRUE(prefs.GetBool(CString(u"Text"), true));
    EXPECT_FALSE(prefs.GetBool(CString(u"Text"), false));
    EXPECT_EQ(prefs.GetString(CString(u"Number"), CString(u"d")).ToU16String(), u"d");
    // A string without its terminator counts as unreadable.
    EXPECT_EQ(prefs.GetString(CString(u"Unterminated"), CString(u"d")).ToU16String(), u"d");
    // The expandable type is accepted as a string, but the variable in it is returned as written.
    EXPECT_EQ(prefs.GetString(CString(u"Expand"), CString(u"d")).ToU16String(), u"%HOME%");
    // An empty string is a stored value and does not give way to the default. GetDouble below does
    // use its default for it, because there is no number to parse.
    EXPECT_EQ(prefs.GetString(CString(u"Empty"), CString(u"d")).ToU16String(), u"");
    EXPECT_DOUBLE_EQ(prefs.GetDouble(CString(u"Text"), 4.0), 12.0);
    EXPECT_DOUBLE_EQ(prefs.GetDouble(CString(u"Empty"), 4.0), 4.0);
    EXPECT_DOUBLE_EQ(prefs.GetDouble(CString(u"Word"), 4.0), 4.0);
    EXPECT_DOUBLE_EQ(prefs.GetDouble(CString(u"Number"), 4.0), 4.0);

    uint8_t buffer[4] = {};
    uint32_t count = sizeof buffer;
    EXPECT_FALSE(prefs.GetBinary(CString(u"Text"), buffer, count));
    // A wrong type leaves the count alone, unlike the too-small buffer below, which changes it to
    // the size needed and copies nothing.
    EXPECT_EQ(count, 4u);
    count = 1;
    EXPECT_FALSE(prefs.GetBinary(CString(u"Blob"), buffer, count));  // does not fit: the size it needs
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buffer[0], 0);
}

// The limit includes the terminator: 511 characters and one more byte make 512 and are read, while
// 512 characters make 513 and give the default.
TEST_F(RegistrySettingsTest, StringsUpTo512BytesWithTheirTerminatorAreRead)
{
    Put(kPrefs, "Fits", kRegSz, std::string(511, 'a') + '\0');
    Put(kPrefs, "TooLong", kRegSz, std::string(512, 'a') + '\0');
    CRegistrySettings prefs(CRegistryKey::CurrentUser(), CString(kPrefs.c_str()));
    EXPECT_EQ(prefs.GetString(CString(u"Fits"), CString(u"d")).GetLength(), 511);
    EXPECT_EQ(prefs.GetString(CString(u"TooLong"), CString(u"d")).ToU16String(), u"d");
}

TEST_F(RegistrySettingsTest, ColoursAreThreeNumbersTakenToTheirLowBits)
{
    // Each number keeps its low eight bits: 256 becomes 0, while -1 and 511 both become 255. Where
    // read is false the three components are not used, since the test then expects the fallback.
    const struct {
        const char* text;
        bool read;
        uint8_t r, g, b;
    } cases[] = {
        {"255 128 0", true, 255, 128, 0}, {"256 -1 511", true, 0, 255, 255},
        {"10 20", false, 0, 0, 0},        {"", false, 0, 0, 0},
        {"red", false, 0, 0, 0},
    };
    CRegistrySettings prefs = CRegistrySettings::ForCurrentUser();
    // Three different small numbers, so a component taken from the text by mistake, or swapped
    // with another, would show.
    const CHLSColor fallback(1, 2, 3);
    for (const auto& c : cases) {
        prefs.SetString(CString(u"Colour"), CString::FromAnsi(c.text));
        CHLSColor colour = prefs.GetColor(CString(u"Colour"), fallback);
        EXPECT_EQ(colour.GetRed(), c.read ? c.r : 1) << c.text;
        EXPECT_EQ(colour.GetGreen(), c.read ? c.g : 2) << c.text;
        EXPECT_EQ(colour.GetBlue(), c.read ? c.b : 3) << c.text;
    }
    EXPECT_EQ(prefs.GetColor(CString(u"Missing"), fallback).GetPacked(), fallback.GetPacked());
}

TEST_F(RegistrySettingsTest, AKeyThatCannotOpenGivesDefaultsAndIgnoresWrites)
{
    // With no store installed the key cannot open, yet the object can still be used: getters
    // return their defaults and writes do nothing.
    SetRegistryStore(nullptr);
    CRegistrySettings closed = CRegistrySettings::ForCurrentUser();
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(closed.GetKey().path.ToUtf8(), "Software\\Zevro\\Client\\3.0");  // still names its key
    closed.SetDWORD(CString(u"A"), 1);
    closed.SetString(CString(u"B"), CString(u"x"));
    EXPECT_EQ(closed.SetBool(CString(u"C"), true), kRegInvalidHandle);  // not reported as success
    EXPECT_EQ(closed.SetBinary(CString(u"D"), "x", 1), kRegInvalidHandle);
    EXPECT_EQ(closed.DeleteValue(CString(u"A")), kRegInvalidHandle);
    EXPECT_EQ(closed.GetDWORD(CString(u"A"), 5), 5u);
    EXPECT_EQ(closed.GetString(CString(u"B"), CString(u"d")).ToU16String(), u"d");
    EXPECT_TRUE(closed.GetBool(CString(u"C"), true));
    EXPECT_FALSE(closed.HasSubKey(CString(u"X")));
    EXPECT_EQ(closed.ReadPathDWORD(), 0u);

    // A hive that cannot be written still opens an existing key for reading.
    SetRegistryStore(m_Store);
    // Has to come before SetReadOnly, because Put itself writes to the store.
    Put(kPrefs, "DisableGL", kRegDword, std::string("\x01\0\0\0", 4));
    m_Store->SetReadOnly(true);
    // Opening for writing is refused, so the object settles for read access. That works only
    // because the key exists.
    CRegistrySettings readOnly = CRegistrySettings::ForCurrentUserSubKey(CString(u"Preferences"));
    EXPECT_TRUE(readOnly.IsOpen());
    EXPECT_FALSE(readOnly.IsWritable());
    EXPECT_EQ(readOnly.GetDWORD(CString(u"DisableGL"), 0), 1u);
    EXPECT_EQ(readOnly.SetBool(CString(u"DisableGL"), false), kRegAccessDenied);
    EXPECT_EQ(readOnly.GetDWORD(CString(u"DisableGL"), 0), 1u);
    // A missing key would have to be created, which a read-only store refuses, so nothing opens.
    EXPECT_FALSE(CRegistrySettings::ForCurrentUserSubKey(CString(u"Absent")).IsOpen());
}

TEST_F(RegistrySettingsTest, DeleteKeyTakesItsOwnTreeAndRefusesAnEmptyPath)
{
    CRegistrySettings fonts = CRegistrySettings::ForCurrentUserSubKey(CString(u"ZEVRO_FONTINFO"));
    fonts.SetDWORD(CString(u"ZEVRO_FONTINFO_VERSION"), 8);
    // Opens a key below the one fonts holds, creating it, so the later delete has a real subtree
    // to take along.
    CRegistrySettings(fonts.GetKey(), CString(u"Inner")).SetDWORD(CString(u"X"), 1);
    CRegistrySettings prefs = CRegistrySettings::ForCurrentUserSubKey(CString(u"Preferences"));
    prefs.SetDWORD(CString(u"DisableGL"), 1);
    EXPECT_TRUE(fonts.HasSubKey(CString(u"inner")));
    EXPECT_FALSE(fonts.HasSubKey(CString(u"Other")));

    // These spellings all come down to the root of the hive, where a delete would take every
    // setting with it.
    for (const char16_t* root : {u"", u"\\", u"\\\\"}) {
        CRegistrySettings whole(CRegistryKey::CurrentUser(), CString(root));
        EXPECT_EQ(whole.DeleteKey(), kRegInvalidParameter);
    }
    // The base key names a real subkey here, but the object's own path is empty. That alone is
    // enough for a refusal, so a forgotten name cannot delete the base key.
    EXPECT_EQ(CRegistrySettings(fonts.GetKey(), CString()).DeleteKey(), kRegInvalidParameter);
    EXPECT_EQ(prefs.GetDWORD(CString(u"DisableGL"), 0), 1u);

    EXPECT_EQ(fonts.DeleteKey(), kRegSuccess);
    EXPECT_EQ(fonts.GetDWORD(CString(u"ZEVRO_FONTINFO_VERSION"), 0), 0u);
    // Asks the store directly, because opening Inner through CRegistrySettings would create it
    // again.
    EXPECT_EQ(
        m_Store->OpenKey(ERegistryHive::CurrentUser, "Software\\Zevro\\Client\\3.0\\ZEVRO_FONTINFO\\Inner", false),
        kRegFileNotFound);
    EXPECT_EQ(prefs.GetDWORD(CString(u"DisableGL"), 0), 1u);
    // The deleted key stays deleted for its old holder.
    fonts.SetDWORD(CString(u"Late"), 1);
    // The write must not bring the key back, so reading gives the default.
    EXPECT_EQ(fonts.GetDWORD(CString(u"Late"), 0), 0u);
}

// A copy opens the same key for itself. An assignment first has to open the other key for writing,
// and if that fails the target keeps both its open key and its path.
TEST_F(RegistrySettingsTest, CopiesReopenAndAFailedAssignmentKeepsTheOldKey)
{
    CRegistrySettings prefs = CRegistrySettings::ForCurrentUserSubKey(CString(u"Preferences"));
    prefs.SetDWORD(CString(u"A"), 1);
    CRegistrySettings copy(prefs);
    EXPECT_EQ(copy.GetDWORD(CString(u"A"), 0), 1u);

    CRegistrySettings other = CRegistrySettings::ForCurrentUserSubKey(CString(u"Other"));
    other.SetDWORD(CString(u"A"), 2);
    copy = other;
    EXPECT_EQ(copy.GetDWORD(CString(u"A"), 0), 2u);

    m_Store->SetReadOnly(true);  // assignment needs a writable key
    copy = prefs;
    // Still 2 from Other. A value of 1 would mean that the assignment had gone through.
    EXPECT_EQ(copy.GetDWORD(CString(u"A"), 0), 2u);
    EXPECT_EQ(copy.GetKey().path.ToUtf8(), "Software\\Zevro\\Client\\3.0\\Other");
}

// The path given to the object serves here as the name of a value in the base key. Up to four
// bytes are read with the lowest first: 0x61, 0x62 and 0 give 0x6261, the missing fourth byte
// counting as 0. Five bytes are too many and give 0, as a missing value does.
TEST_F(RegistrySettingsTest, ReadPathDWORDReadsTheValueNamedByThePathInTheRoot)
{
    Put("Software\\Zevro", "Client", kRegSz, std::string("ab", 3));
    Put("Software\\Zevro", "Long", kRegSz, "abcde");
    CRegistryKey zevro{ERegistryHive::CurrentUser, CString(u"Software\\Zevro")};
    EXPECT_EQ(CRegistrySettings(zevro, CString(u"Client")).ReadPathDWORD(), 0x6261u);  // "ab\0": any type
    EXPECT_EQ(CRegistrySettings(zevro, CString(u"Long")).ReadPathDWORD(), 0u);
    EXPECT_EQ(CRegistrySettings(zevro, CString(u"Missing")).ReadPathDWORD(), 0u);
}

TEST_F(RegistrySettingsTest, FreeFunctionsReadAndWriteOneValue)
{
    // The full path below the hive, since the free functions do not use the base path set in
    // SetUp.
    const CString sub(u"Software\\Zevro\\Client\\3.0\\Preferences");
    EXPECT_TRUE(RegistryWriteDWORD(sub, CString(u"DisableDX7"), 1));
    EXPECT_TRUE(RegistryWriteString(sub, CString(u"CurrentVersion"), CString(u"3.0.1")));
    // Written with a trailing backslash and read back below without one, so both spellings must
    // reach the same key.
    EXPECT_TRUE(RegistryWriteDWORD(CString(u"Software\\Zevro\\ZMPlayer\\"), CString(u"MaxFPS"), 60,
                                   CRegistryKey::LocalMachine()));
    Put(kPrefs, "Long", kRegSz, std::string("abcdefgh", 9));
    // The free function's limit is 260 bytes with the terminator, less than the 512 of GetString:
    // 259 characters are read and 260 are refused.
    Put(kPrefs, "Big", kRegSz, std::string(259, 'x') + '\0');
    Put(kPrefs, "Huge", kRegSz, std::string(260, 'x') + '\0');
    Put(kPrefs, "Latin", kRegSz, std::string("\xE9", 2));

    // A marker that no stored value matches. It is set again before the failing reads that follow,
    // to show that failure writes 0 instead of leaving the old number.
    uint32_t number = 77;
    EXPECT_TRUE(RegistryReadDWORD(sub, CString(u"DisableDX7"), number));
    EXPECT_EQ(number, 1u);
    number = 77;
    EXPECT_FALSE(RegistryReadDWORD(sub, CString(u"Long"), number));
    EXPECT_EQ(number, 0u);
    number = 77;
    EXPECT_FALSE(RegistryReadDWORD(sub, CString(u"CurrentVersion"), number));  // 6 bytes: too long
    EXPECT_EQ(number, 0u);
    number = 77;
    EXPECT_FALSE(RegistryReadDWORD(CString(u"Software\\Nowhere"), CString(u"DisableDX7"), number));
    EXPECT_EQ(number, 0u);
    // The value was written under the local machine, and without a root argument the current user
    // is searched.
    EXPECT_FALSE(RegistryReadDWORD(CString(u"Software\\Zevro\\ZMPlayer"), CString(u"MaxFPS"), number));
    EXPECT_TRUE(RegistryReadDWORD(CString(u"Software\\Zevro\\ZMPlayer"), CString(u"MaxFPS"), number,
                                  CRegistryKey::LocalMachine()));
    EXPECT_EQ(number, 60u);

    CString text(u"stale");
    EXPECT_TRUE(RegistryReadString(sub, CString(u"CurrentVersion"), text));
    EXPECT_EQ(text.ToU16String(), u"3.0.1");
    EXPECT_TRUE(RegistryReadString(sub, CString(u"Big"), text));
    EXPECT_EQ(text.GetLength(), 259);
    // The text still holds the 259 characters of the read before, so the check below proves that a
    // failed read empties it.
    EXPECT_FALSE(RegistryReadString(sub, CString(u"Huge"), text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(RegistryReadString(sub, CString(u"DisableDX7"), text));
    EXPECT_TRUE(RegistryReadString(sub, CString(u"Latin"), text));  // widened byte by byte
    // The byte 0xE9 is widened as a signed number: -23 in 16 bits is 0xFFE9, not 0x00E9. Only
    // characters above 0x7F are affected.
    EXPECT_EQ(text.ToU16String(), u"\uFFE9");

    m_Store->SetReadOnly(true);
    EXPECT_FALSE(RegistryWriteDWORD(sub, CString(u"DisableDX7"), 0));
    // Fails one step earlier than the write above: this key does not exist and cannot be created
    // in a read-only store.
    EXPECT_FALSE(RegistryWriteString(CString(u"Software\\New"), CString(u"A"), CString(u"b")));
}

}  // namespace

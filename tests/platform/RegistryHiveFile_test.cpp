/*
 * Checks the text form of a CRegistryHive in both directions. SerializeRegistryHive is compared
 * with an exact expected text, then its output goes through ParseRegistryHive into a second hive
 * that must equal the first. The remaining tests feed the parser hand-written text, separating
 * single lines that are dropped from whole texts that are refused. Each value is built by Value as
 * a type and raw bytes, so terminators and byte order are part of what is compared.
 */
#include "platform/RegistryHiveFile.h"

#include <gtest/gtest.h>

namespace {

// The string carries its own length. Bytes with a zero inside must come as std::string with a
// count, since a bare literal would stop at the first zero.
CRegistryValue Value(uint32_t type, const std::string& bytes)
{
    return {type, {bytes.begin(), bytes.end()}};
}

TEST(RegistryHiveFile, WritesKeysInOrderWithOneValuePerLine)
{
    CRegistryHive hive;
    // Only the deepest path is created here. The expected text also lists Software and
    // Software\Zevro, so CreateKey makes the parents as well.
    ASSERT_EQ(hive.CreateKey("Software\\Zevro\\ZMPlayer\\Recent Document List"), kRegSuccess);
    ASSERT_EQ(hive.CreateKey("Software\\Zevro\\Client\\3.0\\Preferences"), kRegSuccess);
    const std::string prefs = "Software\\Zevro\\Client\\3.0\\Preferences";
    // The bytes 01 02 00 00 are read lowest first, which gives 00000201 in the text.
    hive.SetValue(prefs, "DisableGL", Value(kRegDword, std::string("\x01\x02\0\0", 4)));
    // The eleven bytes are ten characters and the closing zero. The quoted form leaves that zero
    // out, while the expandable string below is written as hex with its 00 shown.
    hive.SetValue(prefs, "ClientRenderer", Value(kRegSz, std::string("say \"hi\"\\\n", 11)));
    hive.SetValue(prefs, "Blob", Value(kRegBinary, "\x0a\xff"));
    hive.SetValue(prefs, "Path", Value(kRegExpandSz, std::string("%A%", 4)));
    // The root key, named by the empty string, takes values without being created first.
    hive.SetValue("", "", Value(kRegBinary, ""));

    EXPECT_EQ(SerializeRegistryHive(hive),
              "ZMPLAYER SETTINGS HIVE 1\n"
              "\n[]\n"
              "\"\"=hex:\n"
              "\n[Software]\n"
              "\n[Software\\Zevro]\n"
              "\n[Software\\Zevro\\Client]\n"
              "\n[Software\\Zevro\\Client\\3.0]\n"
              "\n[Software\\Zevro\\Client\\3.0\\Preferences]\n"
              "\"Blob\"=hex:0a,ff\n"
              "\"ClientRenderer\"=\"say \\\"hi\\\"\\\\\\x0a\"\n"
              "\"DisableGL\"=dword:00000201\n"
              "\"Path\"=hex(2):25,41,25,00\n"
              "\n[Software\\Zevro\\ZMPlayer]\n"
              "\n[Software\\Zevro\\ZMPlayer\\Recent Document List]\n");
}

TEST(RegistryHiveFile, EveryValueAndNameReadsBackAsWritten)
{
    CRegistryHive hive;
    // Brackets inside the names make sure that a key line isn't cut at its first closing bracket.
    const std::string key = "a]b\\[c d\\\xC3\xA9";
    ASSERT_EQ(hive.CreateKey(key), kRegSuccess);
    ASSERT_EQ(hive.CreateKey("Other"), kRegSuccess);
    // Several of these don't fit the plain form of their type: text without a closing zero, text
    // with a zero inside, a dword of one byte. They must still come back with the same type and
    // bytes, not repaired.
    const std::pair<std::string, CRegistryValue> values[] = {
        {"plain", Value(kRegSz, std::string("caf\xC3\xA9 \t\x7f\x01\"\\", 12))},
        {"empty text", Value(kRegSz, std::string(1, '\0'))},
        {"no terminator", Value(kRegSz, "abc")},
        {"inner zero", Value(kRegSz, std::string("a\0b", 4))},
        {"no bytes", Value(kRegSz, "")},
        {"short dword", Value(kRegDword, "\x01")},
        {"dword", Value(kRegDword, std::string("\xff\xff\xff\xff", 4))},
        {"qword", Value(kRegQword, std::string("\x01\0\0\0\0\0\0\x80", 8))},
        {"multi", Value(kRegMultiSz, std::string("a\0b\0\0", 5))},
        {"odd type", Value(0xFFFFFFFFu, "x")},
        {"empty binary", Value(kRegBinary, "")},
        {"", Value(kRegNone, "")},
        {"name \"with\"\n\\ all", Value(kRegDword, std::string(4, '\0'))},
    };
    for (const auto& [name, value] : values)
        ASSERT_EQ(hive.SetValue(key, name, value), kRegSuccess) << name;

    std::string text = SerializeRegistryHive(hive);
    CRegistryHive back;
    ASSERT_TRUE(ParseRegistryHive(text, back));
    EXPECT_EQ(back, hive) << text;
    // Writing the parsed hive again must give the same text, so loading and saving changes
    // nothing.
    EXPECT_EQ(SerializeRegistryHive(back), text);
}

TEST(RegistryHiveFile, LinesThatDoNotReadArePassedOver)
{
    // Only the two dword lines for "a" and "A" count. Digits must number exactly eight, and \x
    // takes exactly two. After the unreadable [Bad key] line, "lost" must not fall into the key
    // before it.
    const std::string text =
        "ZMPLAYER SETTINGS HIVE 1\r\n"
        "\"before any key\"=dword:00000001\n"
        "; a comment\n"
        "[Good]\r\n"
        "\"a\"=dword:0000000a\r\n"
        "\"short\"=dword:0000001\n"
        "\"long\"=dword:000000001\n"
        "\"bad hex\"=hex:0g\n"
        "\"bad list\"=hex:01,,02\n"
        "\"trailing comma\"=hex:01,\n"
        "\"bad type\"=hex(zz):01\n"
        "\"unterminated=\"x\"\n"
        "\"bad escape\"=\"\\q\"\n"
        "\"text after\"=\"x\" y\n"
        "\"no equals\" \"x\"\n"
        "\"kind\"=word:1\n"
        " [Indented]\n"
        "[Bad\tkey]\n"
        "\"lost\"=dword:00000002\n"
        "[Good]\n"
        "\"b\"=\"\\x41\\x0\"\n"
        "\"c\"=\"x\\x\"\n"
        "\"A\"=dword:0000000b\n"
        "[unclosed\n";
    CRegistryHive hive;
    ASSERT_TRUE(ParseRegistryHive(text, hive));
    ASSERT_EQ(hive.GetKeys().size(), 1u);
    // The text says [Good], yet the lookup is in lower case: key names match whatever their case,
    // as value names do.
    const CRegistryHive::CKey& good = hive.GetKeys().at("good");
    ASSERT_EQ(good.values.size(), 1u);
    EXPECT_EQ(good.values.at("a").first, "a");  // a later duplicate replaces the value, not the name
    EXPECT_EQ(good.values.at("a").second, Value(kRegDword, std::string("\x0b\0\0\0", 4)));
}

TEST(RegistryHiveFile, OnlyTextsWithTheHeaderAreHives)
{
    CRegistryHive hive;
    hive.CreateKey("stale");
    // Empty text counts as an empty hive, and parsing drops what the hive held before, here the
    // "stale" key.
    EXPECT_TRUE(ParseRegistryHive("", hive));
    EXPECT_TRUE(hive.GetKeys().empty());
    EXPECT_TRUE(ParseRegistryHive("ZMPLAYER SETTINGS HIVE 1", hive));
    // A lone newline is already foreign, unlike empty text, and so is the right header behind a
    // byte order mark.
    for (const char* foreign :
         {"ZMPLAYER SETTINGS HIVE 2\n[a]\n", "\n", "[a]\n", "\xEF\xBB\xBFZMPLAYER SETTINGS HIVE 1\n", "REGEDIT4\n"}) {
        EXPECT_FALSE(ParseRegistryHive(foreign, hive)) << foreign;
        EXPECT_TRUE(hive.GetKeys().empty()) << foreign;
    }
}

}  // namespace

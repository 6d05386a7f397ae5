// The media-file fuzz target's seed corpus and dictionary are made here, by
// the test-side builder. With ZM_WRITE_FUZZ_SEEDS=1 the test (re)writes them
// under fuzz/; otherwise it checks that the committed files are exactly what
// the builder makes, so no seed can come from anywhere else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "zmfile/FuzzSeedCorpus.h"
#include "zmfile/ParseSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/TagTables.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each block fills its own builder and stores the bytes under the seed's name. The calls must give
// the same bytes on each run, because one test compares them with committed files.
std::map<std::string, Bytes> MakeSeeds()
{
    std::map<std::string, Bytes> seeds;
    {
        // The root's count says 2 while five records lie directly inside it: the walk goes by
        // lengths and merely reports the count. Tag 9999 is unknown and 12000 is empty.
        CZmFileBuilder f;
        f.Header().OpenCounted(2517, 2).Vector3(5001, 1, 2, 3);
        f.Open(4000).Text(4001, u"speed").Open(4003).I8(5).I32(0).Close().Long(4005, 1).Close();
        f.Open(9999).Fill(3).Close().Record(12000, 0);
        f.OpenCounted(2507, 0).Long(12001, 3).Close().Close();
        seeds["walk"] = f.Data();
    }
    {
        // Parser kind 2 stores object ids as 4-byte numbers. Number 3 stands under 3009 and again
        // under 13000, so both must come out as one GUID; number 1 is the null id.
        CZmFileBuilder f;
        f.Header(2, 6).OpenCounted(2517, 3).OpenCounted(2507, 0).Text(12000, u"Show").Color(12002, 0, 0.5f, 1, 1);
        f.Long(3019, 640).Long(3020, 480).Close();
        f.OpenCounted(2504, 1).OpenCounted(2505, 2).NumberId(3009, 3).NumberId(3005, 1).Long(3006, 0x2000001);
        f.Vector3(5001, 0, 0, -600).Vector3(5002, 0, 1, 0).Bool(5006, -1).Float(7000, 100);
        f.OpenCounted(2518, 1).OpenCounted(2506, 0).Long(12500, 1).Float(12503, 1).Text(12502, u"Main").Close();
        f.Close().Close().Close();
        f.OpenCounted(2519, 1).NumberId(13000, 3).OpenCounted(2520, 1).Long(13500, 0).Bool(13502, 0);
        f.OpenCounted(2521, 0).Open(14000).I32(2).Open(5).I32(1).Close().Open(7).Units(u"go").Close().Close();
        f.Close().Close().Close().Close();
        seeds["numbered-ids"] = f.Data();
    }
    {
        CZmFileBuilder f;
        f.Header(1, 3).OpenCounted(2517, 2);
        // The id record holds 16 bytes but says 4, as happens below revision 4, so the component
        // and the root are closed 12 short as well.
        f.OpenCounted(2505, 0).Open(3009).Guid(CGUID(1, 2, 3, 4)).CloseAs(4).Long(3019, 8);
        f.CloseAs(f.LengthSoFar() - 12);
        // Three longs take 30 bytes and the count 4, yet the length says 28. Below revision 4, a
        // 2511 with 24 bytes after its count is read as 30, which brings the walk to the right
        // end.
        f.OpenCounted(2511, 0).Long(3006, 1).Long(3007, 2).Long(3008, 3).CloseAs(28);
        f.Long(5500, 12).Bool(3004, u'4');
        f.CloseAs(f.LengthSoFar() - 12);
        seeds["old-revision"] = f.Data();
    }
    {
        CZmFileBuilder f;
        f.Header(1, 6).OpenCounted(2517, 2);
        f.OpenCounted(2511, 0).Long(3006, 0x1000020).Open(3500).BufferHeader(16, 2).Fill(8, 0x11).Close().Close();
        f.OpenCounted(2525, 0).Open(3501).BufferHeader(1024, 1).U8(3).Fill(11, 0x22).Close().Close();
        f.Close();
        seeds["payloads"] = f.Data();
    }
    {
        CZmFileBuilder f;
        f.Header(1, 6).OpenCounted(2517, 1).OpenCounted(2505, 0);
        f.Open(4004).SizedText(u"speed").SizedText(u"Speed").SizedText(u"How fast");
        // The value's length covers its kind byte and float, 5 bytes. The closing level 4 replaces
        // the 3 held in the flags 0x31.
        f.OpenLength().I8(4).F32(2.5f).Close().F32(0).F32(10).U8(1).I32(0).U8(0x31).I32(4).Close();
        f.Open(4004).SizedText(u"target").SizedText(u"").SizedText(u"");
        // The record ends at the animatable byte, so the fields after it take their defaults.
        // Parser kind 1 makes the id 16 bytes.
        f.OpenLength().I8(8).Guid(CGUID(5, 6, 7, 8)).Close().F32(0).F32(0).U8(0).Close();
        // A string's stored length is one more than its units: 3 before "ab", 2 before "c".
        f.Open(4003).I8(11).I16(1).I32(2).I32(3).Units(u"ab").I32(2).Units(u"c").Close();
        f.Open(16004).I32(1).Open(15).I32(1).Open(17).F32(1).F32(2).Close().Close().Close();
        f.Close().Close();
        seeds["parameters"] = f.Data();
    }
    {
        CZmFileBuilder f;
        f.Header(2, 5, 2, 77).OpenCounted(2517, 1).Long(3019, 1).Close();
        seeds["extra-header-record"] = f.Data();
    }
    return seeds;
}

// Low byte first, as the file stores tags: 2517 is 0x09D5 and becomes \xD5\x09.
std::string Escape(uint16_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "\\x%02X\\x%02X", value & 0xFF, value >> 8);
    return text;
}

// Every tag the reader knows, as its two little-endian bytes, and the magic.
std::string MakeDictionary()
{
    // The set keeps tags unique and sorted, so the text is the same on each run and can be
    // compared whole.
    std::set<uint16_t> tags = {kTagMagic, kTagFlags, kTagParserKind, kTagRevision, kTagHeaderExtra,
                               2000,      2001,      2002,           2003,         3999};
    // The counter is 32 bits wide because a 16-bit one would wrap after 0xFFFF and the loop would
    // not end.
    for (uint32_t tag = 0; tag <= 0xFFFF; ++tag)
        if (GetTagKind(static_cast<uint16_t>(tag)) != kKindUnknown)
            tags.insert(static_cast<uint16_t>(tag));
    // The tables add tags that the classifier gives no kind, such as 15502 here and 2527 among the
    // containers.
    for (const CPropertyTagRow& row : GetPropertyTagTable())
        tags.insert(row.tag);
    for (const CContainerTagRow& row : GetContainerTagTable())
        tags.insert(row.tag);
    std::string dictionary = "# Made by tests/zmfile/MediaFileFuzzSeeds_test.cpp: record tags, little-endian.\n";
    for (uint16_t tag : tags)
        dictionary += "tag_" + std::to_string(tag) + "=\"" + Escape(tag) + "\"\n";
    dictionary += "magic=\"Z\\x00E\\x00V\\x00R\\x00O\\x00\"\n";
    return dictionary;
}

TEST(MediaFileFuzzSeeds, EverySeedWalks)
{
    for (auto& [name, bytes] : MakeSeeds()) {
        CRecordingCallback callback;
        EXPECT_EQ(ParseOutcome(bytes, callback), "ok") << name;
        EXPECT_LT(bytes.size(), 1024u) << name;
    }
}

TEST(MediaFileFuzzSeeds, CommittedCorpusIsWhatTheBuilderMakes)
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ZM_TEST_SOURCE_DIR is not set";
    const std::filesystem::path fuzz = std::filesystem::path(root) / "fuzz";
    const std::filesystem::path corpus = fuzz / "corpus" / "zmfile_parse";
    fuzzseeds::CheckOrWriteCorpus(corpus, MakeSeeds());
    // Writing comes before the comparison, so a run that rewrites the dictionary also reads it
    // back.
    if (fuzzseeds::WritingSeeds())
        fuzzseeds::WriteFile(fuzz / "zmfile_parse.dict", MakeDictionary());
    EXPECT_EQ(fuzzseeds::ReadFile(fuzz / "zmfile_parse.dict"), MakeDictionary());
}

}  // namespace

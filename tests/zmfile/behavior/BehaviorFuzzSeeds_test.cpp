// The seed corpus of the behaviour description fuzz target
// (fuzz/corpus/behavior_xml/) is made here: a buffer body, the same
// description as one-byte and as UTF-16LE text, a hand-written description,
// one with values of every kind and a damaged one. Run with
// ZM_WRITE_FUZZ_SEEDS=1 to write it again; otherwise the stored seeds are
// checked to read as what they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "zmfile/BehaviorTestSupport.h"
#include "zmfile/behavior/BehaviorXmlReader.h"
#include "zmfile/behavior/BehaviorXmlWriter.h"
#include "zmfile/behavior/ScriptBufferPayload.h"

namespace {

using behaviortest::Describe;
using behaviortest::MakeParam;

// Builds the node behind the body and the two written seeds. The test compares what those seeds
// read as with this node itself, so it may hold only what a write and a read give back unchanged:
// a lone LF in the script, for example, would come back as CRLF.
CCFScriptBufferNode SeedNode()
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"Orbit & \"spin\"");
    node.SetVersion(2);
    // The "]]>" inside the text makes the writer split its CDATA section, so the written seeds
    // carry two sections that the reader has to join again.
    node.m_ScriptText = CCFWideString(u"function go(n) {\r\n  return n > 1 ? ']]>' : n;\r\n}");
    node.AllocParams(3);
    *node.GetParam(0) = MakeParam(u"speed", CCFValue::NewFloat(2.5f));
    node.GetParam(0)->m_Min = -1.0f;
    node.GetParam(0)->m_Max = 10.0f;
    node.GetParam(0)->m_Animatable = 1;
    *node.GetParam(1) = MakeParam(u"target", CCFValue::NewString(CCFWideString(u"{0}")));
    node.GetParam(1)->m_Subtype = kParamSubtypeObject;
    node.GetParam(1)->m_PublishLevel = kPublishAdvanced;
    *node.GetParam(2) = MakeParam(u"axis", CCFValue::NewVector3(CVector3(0.0f, 1.0f, 0.0f)));
    node.AllocActions(1);
    CCFActionRecord& action = *node.GetAction(0);
    action.m_FormalName = CCFWideString(u"Go");
    action.m_Function = CCFWideString(u"go");
    action.m_Category = CCFWideString(u"Motion");
    action.m_Params.push_back(MakeParam(u"n", CCFValue::NewLong(3)));
    node.AllocEvents(1);
    node.GetEvent(0)->m_Name = CCFWideString(u"onDone");
    node.GetEvent(0)->m_Help = CCFWideString(u"After <n> turns");
    return node;
}

std::vector<uint8_t> Narrow(const std::u16string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());  // every unit here is below 0x80
}

// Low byte first with no byte order mark, whatever the byte order of the machine: '<' (0x3C)
// becomes 3C 00. The Utf16 case of the test puts the pairs together the same way.
std::vector<uint8_t> Utf16Le(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// Tells the test how to turn the stored bytes back into a description and what to compare it with.
enum class SeedForm { Body, Narrow, Utf16 };

struct Seed {
    // Also the file name in the corpus folder, so a renamed seed needs a new write and leaves its
    // old file behind.
    std::string name;
    SeedForm form;
    std::u16string document;  // empty for a body
    std::vector<uint8_t> bytes;
};

std::vector<Seed> MakeSeeds()
{
    const std::u16string written = ScriptBufferWriter::Write(SeedNode());
    // Covers what the writer does not produce: a version with a leading blank, a parameter under
    // DOCUMENTATION that is skipped, an ACTION without FUNCTION whose parameter goes to the outer
    // one, loose text before the CDATA, and "a]]" joined with ">b" into "a]]>b".
    const std::u16string handWritten =
        u"<?xml version=\"1.0\"?>\n<BEHAVIOR NAME=\"h&#10;w\" VERSION=\" 4\">\n<HEADER>\n"
        u"<DOCUMENTATION><PARAM NAME=\"doc\" TYPE=\"LONG\"/></DOCUMENTATION>\n"
        u"<PARAM NAME=\"list\" TYPE=\"list\" VALUE=\"a,b;1\" PUBLISHLEVEL=\"HIDDEN\" READONLY=\"yes\"/>\n"
        u"<PARAM NAME=\"tint\" TYPE=\"COLOR\" VALUE=\"255 0 0 255\"/>\n"
        u"<ACTION FUNCTION=\"outer\"><ACTION FORMALNAME=\"dropped\"><PARAM FORMALNAME=\"Arg\" TYPE=\"MULTILINE\" "
        u"VALUE=\"x\"/></ACTION></ACTION>\n<EVENT NAME=\"e\" CATEGORY=\"&lt;&amp;&gt;\"/>\n</HEADER>\n"
        u"<SCRIPT TYPE=\"JavaScript\">ignored<![CDATA[a]]]]><![CDATA[>b\nc]]></SCRIPT>\n</BEHAVIOR>\n";
    // Values at or past their limits: 1e39 is beyond a float, -2147483648 is the lowest 32-bit
    // number, VECTOR2 has one component of two and COLOR two of four. The test only asks that the
    // stored bytes read like this text, so no particular result is fixed for them here.
    const std::u16string values =
        u"<BEHAVIOR><HEADER><PARAM NAME=\"f\" TYPE=\"FLOAT\" VALUE=\"1e39\" MIN=\"-0.0000001\" MAX=\"3e38\"/>"
        u"<PARAM NAME=\"b\" TYPE=\"BOOLEAN\" VALUE=\"-7\"/><PARAM NAME=\"l\" TYPE=\"LONG\" VALUE=\"-2147483648\"/>"
        u"<PARAM NAME=\"v\" TYPE=\"VECTOR2\" VALUE=\"1.25\"/><PARAM NAME=\"r\" TYPE=\"ROTATION\" VALUE=\"1 2 3\"/>"
        u"<PARAM NAME=\"c\" TYPE=\"COLOR\" VALUE=\"300 -1\"/><PARAM NAME=\"s\" TYPE=\"LIST\" VALUE=\"x,,y;-1\"/>"
        u"<PARAM NAME=\"t\" TYPE=\"STRING\" VALUE=\"a&#13;&#10;b&#9;&quot;\"/></HEADER></BEHAVIOR>";
    const std::u16string damaged = u"<BEHAVIOR NAME=\"d\"><SCRIPT><![CDATA[x */ y]]></SCRIPT><oops>";
    return {
        {"body", SeedForm::Body, u"", behaviortest::WrittenBody(SeedNode())},
        {"written", SeedForm::Narrow, written, Narrow(written)},
        {"written-utf16", SeedForm::Utf16, written, Utf16Le(written)},
        {"hand-written", SeedForm::Narrow, handWritten, Narrow(handWritten)},
        {"values", SeedForm::Narrow, values, Narrow(values)},
        {"damaged", SeedForm::Narrow, damaged, Narrow(damaged)},
    };
}

// The size is counted in 16-bit units, not bytes. A damaged document still gives a description,
// but a value the reader refuses with an exception would end the test.
std::string DescribeDocument(const std::u16string& document)
{
    CCFScriptBufferNode node;
    ParseBehaviorXml(document.data(), static_cast<int32_t>(document.size()), node);
    return Describe(node);
}

std::filesystem::path CorpusFolder()
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    // Without the variable the path is relative to the current directory, so the test must then be
    // run from the source root.
    return std::filesystem::path(root ? root : ".") / "fuzz" / "corpus" / "behavior_xml";
}

TEST(BehaviorFuzzSeeds, StoredSeedsReadAsMade)
{
    // Only the presence of the variable counts: a value of 0 writes the seeds too. A writing run
    // goes on to read and check what it wrote.
    const bool write = std::getenv("ZM_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : MakeSeeds()) {
        SCOPED_TRACE(seed.name);
        const std::filesystem::path path = CorpusFolder() / seed.name;
        if (write) {
            std::filesystem::create_directories(path.parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before it is opened again for reading below.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()),
                       static_cast<std::streamsize>(seed.bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run with ZM_WRITE_FUZZ_SEEDS=1";
        std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string read;
        std::string expected;
        switch (seed.form) {
            case SeedForm::Body: {
                CFixedByteBuffer buffer;
                CByteBufferInputStream stream(&buffer);
                stream.SetData(stored.data(), static_cast<int32_t>(stored.size()));
                CDataInputStream data(&stream);
                read = Describe(*ReadScriptBufferBody(data, static_cast<int32_t>(stored.size())));
                // Descriptions are compared, not bytes, so a stored body stays valid when the
                // compressor packs the same document differently.
                expected = Describe(SeedNode());
                break;
            }
            case SeedForm::Narrow:
                read = DescribeDocument(std::u16string(stored.begin(), stored.end()));
                expected = DescribeDocument(seed.document);
                break;
            case SeedForm::Utf16: {
                // An odd last byte would be dropped by the division. Each pair is low byte then
                // high byte, so 3C 00 gives 0x003C.
                std::u16string units(stored.size() / 2, u'\0');
                for (size_t i = 0; i < units.size(); ++i)
                    units[i] = static_cast<char16_t>(stored[2 * i] | stored[2 * i + 1] << 8);
                read = DescribeDocument(units);
                // Compared with the node and not with the parsed text, so this seed also proves
                // that writing and reading lose nothing of it.
                expected = Describe(SeedNode());
                break;
            }
        }
        EXPECT_EQ(read, expected);
    }
}

}  // namespace

/*
 * Checks the binary body that carries a behaviour description: 22 bytes of framing followed by the
 * compressed one-byte text. WrittenBody gives the writer's own bytes, whose fields are checked one
 * by one, while Packed and Frame build bodies by hand so that a single field can be wrong.
 * ReadBody passes the bytes and a claimed length to ReadScriptBufferBody, which returns a node or
 * throws CZVExceptionClass. The check of the header's revision is tested apart from the body.
 */
#include "zmfile/behavior/ScriptBufferPayload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/ZCompress.h"
#include "zmfile/BehaviorTestSupport.h"
#include "zmfile/behavior/BehaviorXmlWriter.h"

namespace {

using behaviortest::Describe;
using behaviortest::Utf8;
using behaviortest::WrittenBody;

// Reads a body in place; bodyBytes defaults to all the bytes.
std::unique_ptr<CCFScriptBufferNode> ReadBody(std::vector<uint8_t> bytes, int64_t bodyBytes = -1)
{
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream(&buffer);
    stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CDataInputStream in(&stream);
    // Since -1 stands for the whole size here, a test of a negative length has to use another
    // number.
    return ReadScriptBufferBody(in, bodyBytes == -1 ? static_cast<int64_t>(bytes.size()) : bodyBytes);
}

std::vector<uint8_t> Packed(const std::string& document)
{
    // Goes in as the room available and comes out as the bytes used, to which the buffer is then
    // cut.
    uint32_t length = ZCompressBound(static_cast<uint32_t>(document.size()));
    std::vector<uint8_t> packed(length);
    EXPECT_TRUE(ZCompress(static_cast<uint32_t>(document.size()), document.data(), length, packed.data()));
    packed.resize(length);
    return packed;
}

// Low byte first, so 22 is stored as 16 00 00 00.
void PutWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Record 6000 framed by hand around compressed data.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& packed, uint32_t size, uint16_t tag = 6000,
                           uint32_t firstWord = 0)
{
    // The fields start at 0 (tag), 2 (size + 22), 6 (first word), 10 (mark), 14 (zero) and 18
    // (size), and the data at 22. The size is that of the document before compression. For
    // 0xFFFFFFFF the sum wraps to 21, and such a body is still expected to read.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(tag & 0xFF), static_cast<uint8_t>(tag >> 8)};
    PutWord(bytes, size + 22);
    PutWord(bytes, firstWord);
    bytes.insert(bytes.end(), {'Z', 'V', 'R', 'O'});
    PutWord(bytes, 0);
    PutWord(bytes, size);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    return bytes;
}

// Uses at() so that a body that is too short throws instead of being read past its end.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{bytes.at(at + i)} << (8 * i);
    return value;
}

CCFScriptBufferNode SampleNode()
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"Say \"hi\"");
    node.SetVersion(2);
    node.m_ScriptText = CCFWideString(u"x = ']]>';\r\ny();");
    node.AllocParams(1);
    *node.GetParam(0) = behaviortest::MakeParam(u"speed", CCFValue::NewFloat(0.25f));
    node.AllocActions(1);
    node.GetAction(0)->m_Function = CCFWideString(u"go");
    node.GetAction(0)->m_Category = CCFWideString(u"A & B");
    node.AllocEvents(1);
    node.GetEvent(0)->m_Name = CCFWideString(u"done");
    return node;
}

TEST(ScriptBufferPayload, WrittenBodyReadsBackWithItsFraming)
{
    const CCFScriptBufferNode node = SampleNode();
    const std::vector<uint8_t> bytes = WrittenBody(node);
    // The document is stored with one byte for each character, so its character count is the size
    // before compression. The word at 2 is built from that count, not from the length of the
    // packed body.
    const uint32_t n = static_cast<uint32_t>(ScriptBufferWriter::Write(node).size());
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 6000);
    EXPECT_EQ(WordAt(bytes, 2), n + 22);
    EXPECT_EQ(WordAt(bytes, 6), 0u);
    EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 14), "ZVRO");
    EXPECT_EQ(WordAt(bytes, 14), 0u);
    EXPECT_EQ(WordAt(bytes, 18), n);
    EXPECT_EQ(Describe(*ReadBody(bytes)), Describe(node));
}

TEST(ScriptBufferPayload, CharactersBeyondLatin1KeepTheirLowByte)
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"caf\u00E9 \u20AC");
    node.m_ScriptText = CCFWideString(u"\u0141");
    // The body keeps one byte for each character: U+20AC is left as 0xAC and U+0141 as 0x41, the
    // letter A, while U+00E9 fits and survives.
    const auto back = ReadBody(WrittenBody(node));
    EXPECT_EQ(back->m_BehaviorName.ToText(), u"caf\u00E9 \u00AC");
    EXPECT_EQ(back->m_ScriptText.ToText(), u"A");
}

TEST(ScriptBufferPayload, SizeWordBoundsTheDocument)
{
    const std::string document = "<BEHAVIOR NAME=\"x\" VERSION=\"4\"/>";
    // The tail is not XML, so reading past the size word would make the document damaged and lose
    // the match.
    const std::vector<uint8_t> longer = Packed(document + "<<< not part of it");
    // Only the first n bytes are the document.
    EXPECT_EQ(Utf8(ReadBody(Frame(longer, static_cast<uint32_t>(document.size())))->m_BehaviorName), "x");
    // A size word beyond the data gives what the data holds, and claiming
    // four gigabytes allocates no more than the data can give.
    for (uint32_t size : {static_cast<uint32_t>(document.size()) + 1000, 0xFFFFFFFFu}) {
        const auto node = ReadBody(Frame(Packed(document), size));
        EXPECT_EQ(node->GetVersion(), 4);
        // No script text also means that the reader did not take its fallback for damaged
        // documents.
        EXPECT_TRUE(node->m_ScriptText.HasNoText());
    }
}

TEST(ScriptBufferPayload, BadBodiesAreRefused)
{
    const std::string document = "<BEHAVIOR NAME=\"x\"/>";
    const std::vector<uint8_t> packed = Packed(document);
    const uint32_t n = static_cast<uint32_t>(document.size());
    std::vector<uint8_t> corrupt = Frame(packed, n);
    corrupt.back() ^= 0x55;  // the stream's checksum
    std::vector<uint8_t> random(70000);
    // The fixed seed gives the same bytes on each run.
    std::mt19937 generator(7);
    for (uint8_t& b : random)
        b = static_cast<uint8_t>(generator());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t bodyBytes;
    };
    // 21 is one byte less than the framing, and -40 avoids the -1 that ReadBody replaces. The low
    // 32 bits of 1 << 33 are zero, so a length cut to 32 bits would look like 0. The packed size
    // plus 40 claims 18 bytes more than there are.
    const Case cases[] = {
        {"another record", Frame(packed, n, 6001), -1},
        {"an uncompressed document", Frame(packed, n, 6000, 0x6D783F3Cu), -1},  // "<?xm"
        {"no room for the framing", Frame(packed, n), 21},
        {"a negative body", Frame(packed, n), -40},
        {"a body beyond 32 bits", Frame(packed, n), int64_t{1} << 33},
        {"data shorter than the body", Frame(packed, n), static_cast<int32_t>(packed.size()) + 40},
        {"a stream that stops short", Frame({packed.begin(), packed.begin() + 8}, n), -1},
        {"a corrupt stream", corrupt, -1},
        {"a document over the cap", Frame(random, 100u << 20), -1},
    };
    for (const Case& c : cases)
        EXPECT_THROW(ReadBody(c.bytes, c.bodyBytes), CZVExceptionClass) << c.what;
}

TEST(ScriptBufferPayload, HeaderMustAnnounceAKnownBehaviourRevision)
{
    for (int32_t revision : {0, 1, 2})
        EXPECT_NO_THROW(CheckScriptBufferHeader(2, revision));
    EXPECT_THROW(CheckScriptBufferHeader(2, 3), CZVExceptionClass);
    // Revision 2 passes above, so the refusal here comes from the first number alone.
    EXPECT_THROW(CheckScriptBufferHeader(1, 2), CZVExceptionClass);
}

}  // namespace

/*
 * Feeds hand-built byte streams to ZVBDecoder::ReadBody and checks either the text it returns or
 * the error code it throws. A stream opens with header records and goes on with a body record
 * tagged 6000, compressed or plain. A bad header, a missing body tag and a bad body give different
 * codes, so the cases are grouped by how far into the stream the decoder gets.
 */
#include "loading/interpreters/ZVBDecoder.h"

#include <gtest/gtest.h>

#include "BehaviorStreamFixture.h"
#include "foundation/ThrownCode.h"
#include "loading/interpreters/BehaviorStreamErrors.h"

namespace {

const std::string kDocument = "<?xml version=\"1.0\"?>\r\n\r\n<BEHAVIOR NAME=\"b\" VERSION=\"1\"></BEHAVIOR>";

uint32_t FailureOf(const CStreamBytes& stream)
{
    CBytesInput input(stream.Bytes());
    return ThrownCode([&] { ZVBDecoder::ReadBody(input.In()); });
}

std::string Read(const CStreamBytes& stream)
{
    CBytesInput input(stream.Bytes());
    return ZVBDecoder::ReadBody(input.In());
}

TEST(ZVBDecoder, HeadersNotAsWrittenAreRefused)
{
    struct Case {
        const char* what;
        CStreamBytes stream;
    };
    // The streams that stop early matter as much as the wrong values: the cut magic declares 10
    // bytes but holds three units, 6 bytes, and must end in the header error too.
    Case cases[] = {
        {"version 3", CStreamBytes().Header(3)},
        {"lower-case magic", CStreamBytes().Header(2, u"zevro")},
        {"first tag", CStreamBytes().U16(2001).U32(10).Units(u"ZEVRO")},
        {"flags tag", CStreamBytes().U16(2000).U32(10).Units(u"ZEVRO").U16(2002).U32(4).U32(2)},
        {"cut in the magic", CStreamBytes().U16(2000).U32(10).Units(u"ZEV")},
        {"empty", CStreamBytes()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureOf(c.stream), kErrorBehaviorHeader) << c.what;
}

TEST(ZVBDecoder, BodiesThatDoNotGiveTheirDocumentAreRefused)
{
    const uint32_t n = static_cast<uint32_t>(kDocument.size());
    struct Case {
        const char* what;
        CStreamBytes stream;
        uint32_t code;
    };
    // The header is sound in these cases, so the code tells where the body fails:
    // kErrorBehaviorDecode when no record tagged 6000 follows, kErrorBehaviorBody once that tag
    // was found. In the last case deflate's limit of about 1032 to one lets two bytes give some
    // 2064 bytes at most, short of the declared 5000.
    Case cases[] = {
        {"other body tag", CStreamBytes().Header().U16(6001).U32(0).U32(0), kErrorBehaviorDecode},
        {"no body", CStreamBytes().Header(), kErrorBehaviorDecode},
        {"declared larger", CStreamBytes().Header().CompressedBody(kDocument, n + 1, 0), kErrorBehaviorBody},
        {"declared smaller", CStreamBytes().Header().CompressedBody(kDocument, n - 1, 0), kErrorBehaviorBody},
        {"no magic", CStreamBytes().Header().U16(6000).U32(0).U32(0).Text("ZVRX").U32(0).U32(4), kErrorBehaviorBody},
        {"cut before the size", CStreamBytes().Header().U16(6000).U32(0).U32(0).Text("ZVRO"), kErrorBehaviorBody},
        {"damaged data",
         CStreamBytes().Header().U16(6000).U32(0).U32(0).Text("ZVRO").U32(0).U32(8).Text("not zlib data"),
         kErrorBehaviorBody},
        // Sizes refused before memory is taken for them.
        {"size above the cap",
         CStreamBytes().Header().U16(6000).U32(0).U32(0).Text("ZVRO").U32(0).U32(0xFFFFFFFFu).Text("xx"),
         kErrorBehaviorBody},
        {"size the data cannot give",
         CStreamBytes().Header().U16(6000).U32(0).U32(0).Text("ZVRO").U32(0).U32(5000).Text("xx"), kErrorBehaviorBody},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureOf(c.stream), c.code) << c.what;
}

TEST(ZVBDecoder, CompressedAndPlainBodiesGiveTheDocument)
{
    // The document has 67 bytes, so the stored form declares 89. Lengths of 0 are read just as
    // well, so the length must not be used to find the body's end. A plain body has its text right
    // after the length, where a compressed one has a zero word.
    const uint32_t n = static_cast<uint32_t>(kDocument.size());
    // As the interpreter writes it, with the end record.
    EXPECT_EQ(Read(CStreamBytes().Header().CompressedBody(kDocument, n, 0).U16(7999).U32(0)), kDocument);
    // As stored in presentations: length U + 22 and no end record.
    EXPECT_EQ(Read(CStreamBytes().Header().CompressedBody(kDocument, n, n + 22)), kDocument);
    // Plain: the body is the document itself.
    const std::string plain = Read(CStreamBytes().Header().U16(6000).U32(0).Text(kDocument));
    EXPECT_EQ(plain, kDocument);
    EXPECT_EQ(plain.c_str()[plain.size()], '\0');
    EXPECT_EQ(Read(CStreamBytes().Header().CompressedBody("", 0, 0)), "");
}

}  // namespace

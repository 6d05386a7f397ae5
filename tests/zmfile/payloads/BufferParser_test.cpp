/*
 * Checks the header that opens a buffer payload in both directions: headers made by
 * BufferParser::WriteHeader are compared with bytes from CZmFileBuilder and read back, and
 * hand-built variants are given to ReadHeader. Reads go through ReadHeaderOf, which returns the
 * outcome text and the bytes consumed while the parsed fields land in the caller's Header. A
 * header is a run of tagged records ending with 2003, and its byte count must equal what the
 * reader took from the stream.
 */
#include "zmfile/payloads/BufferParser.h"

#include <gtest/gtest.h>

#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"

namespace {

using namespace payloadtest;

using Header = BufferParser::CBufferHeader;

CReadResult ReadHeaderOf(const Bytes& bytes, Header& header)
{
    return ReadPayload(bytes, [&](CRecordInput& in, int32_t) { header = BufferParser::ReadHeader(in); });
}

TEST(BufferParser, WrittenHeaderReadsBack)
{
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    EXPECT_EQ(magic.ToU16String(), u"ZEVRO");
    EXPECT_EQ(flags, 2);
    // A record here takes 6 bytes before its data, so five UTF-16 units make 16 bytes and the
    // three 4-byte values 10 each: 16 + 30 = 46.
    int32_t written = 0;
    Bytes bytes =
        Written([&](CDataOutputStream& out) { written = BufferParser::WriteHeader(out, magic, flags, 4, 2); });
    CZmFileBuilder expected;
    expected.BufferHeader(4, 2);
    EXPECT_EQ(bytes, expected.Data());
    EXPECT_EQ(written, 46);

    Header header;
    EXPECT_EQ(ReadHeaderOf(bytes, header).outcome, "ok");
    EXPECT_EQ(header.magic.ToU16String(), u"ZEVRO");
    EXPECT_EQ(header.flags, 2);
    EXPECT_EQ(header.kind, 4);
    EXPECT_EQ(header.revision, 2);
    EXPECT_EQ(header.bytes, 46);

    // An empty magic still has its 2000 record, with no data: 6 + 30 = 36. Leaving the record out
    // altogether gives the 30 bytes of the "no magic" case below.
    Bytes empty =
        Written([&](CDataOutputStream& out) { written = BufferParser::WriteHeader(out, CString(), 2, 8, 1); });
    EXPECT_EQ(written, 36);
    EXPECT_EQ(empty.size(), 36u);
}

TEST(BufferParser, HeaderVariantsFromFiles)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* outcome;
        int32_t revision;
        int64_t total;
    };
    auto build = [](auto fill) {
        CZmFileBuilder f;
        fill(f);
        return f.Data();
    };
    // The totals are sums of record sizes: the unknown record adds 6 + 5 to the usual 46, giving
    // 57, and the odd magic is 6 + 5 bytes, giving 41. Two records ahead of 2003 are enough, as
    // "no magic" shows, while one is refused.
    const Case cases[] = {
        {"flags without the revision bit: any 4 bytes give revision 1",
         build([](CZmFileBuilder& f) { f.BufferHeader(32, 77, 0); }), "ok", 1, 46},
        {"no magic", build([](CZmFileBuilder& f) { f.Long(2001, 2).Long(2002, 4).Long(2003, 2); }), "ok", 2, 30},
        {"other magic", build([](CZmFileBuilder& f) { f.BufferHeader(4, 2, 2, u"XY"); }), "ok", 2, 40},
        {"unknown record counted", build([](CZmFileBuilder& f) {
             f.Text(2000, u"ZEVRO").Long(2001, 2).Open(9).Fill(5).Close().Long(2002, 4).Long(2003, 2);
         }),
         "ok", 2, 57},
        {"odd magic length taken whole", build([](CZmFileBuilder& f) {
             f.Open(2000).Units(u"ZE").U8(1).Close().Long(2001, 2).Long(2002, 1).Long(2003, 3);
         }),
         "ok", 3, 41},
        {"only kind and revision", build([](CZmFileBuilder& f) { f.Long(2002, 4).Long(2003, 2); }),
         "0x80004005: a buffer header with too few records before 2003", 0, 0},
        {"ends before 2003", build([](CZmFileBuilder& f) { f.Text(2000, u"ZEVRO").Long(2001, 2).Long(2002, 4); }), "io",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header header;
        CReadResult result = ReadHeaderOf(c.bytes, header);
        EXPECT_EQ(result.outcome, c.outcome);
        // After a failure the header fields mean nothing, so the 0 revision and total in the
        // failing cases are fillers.
        if (result.outcome == "ok") {
            EXPECT_EQ(header.revision, c.revision);
            EXPECT_EQ(header.bytes, c.total);
            EXPECT_EQ(result.consumed, c.bytes.size());
        }
    }
}

}  // namespace

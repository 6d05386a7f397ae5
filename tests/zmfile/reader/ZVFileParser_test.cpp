/*
 * Checks how the parser treats the records that precede a media file's root container. Both tests
 * walk a table whose entries write a header into a fresh builder; a small body is then added, the
 * bytes are parsed, and the outcome text is compared. The first table covers headers that must be
 * refused, each with its exact error. The second covers headers that must pass, and also compares
 * the parser's getters and the callback's events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zmfile/ParseSupport.h"
#include "zmfile/ZmFileBuilder.h"

namespace {

// A root with one long after whatever header the builder was given.
std::vector<uint8_t> WithBody(CZmFileBuilder& file)
{
    // Appends to the caller's builder, so the header must already be in it and a second call would
    // add a second root.
    file.OpenCounted(2517, 1).Long(3019, 640).Close();
    return file.Data();
}

TEST(ZVFileParser, EachHeaderFaultHasItsCode)
{
    struct Case {
        const char* name;
        std::function<void(CZmFileBuilder&)> header;
        std::string expected;
        // Cleared where the body's bytes would otherwise be read as the rest of a cut-off header.
        bool withBody = true;
    };
    // The table's lambdas hold this by reference, so they must run before the test body returns.
    auto record = [](CZmFileBuilder& f, uint16_t tag, uint32_t value) { f.Open(tag).U32(value).Close(); };
    const std::string badMagic = "0x80044288: a magic text other than the media file's";
    const std::string misplaced = "0x80044288: a header record out of its place";
    // The limit lies between 6, which the other table accepts, and 7.
    const std::string newer = "0x80044294: a revision newer than this reader";
    const Case cases[] = {
        {"bad magic", [](CZmFileBuilder& f) { f.Header(2, 6, 0, 0, u"ZEVRA"); }, badMagic},
        {"magic in lower case", [](CZmFileBuilder& f) { f.Header(2, 6, 0, 0, u"zevro"); }, badMagic},
        {"magic with a sixth letter", [](CZmFileBuilder& f) { f.Header(2, 6, 0, 0, u"ZEVROS"); }, badMagic},
        {"empty magic", [](CZmFileBuilder& f) { f.Header(2, 6, 0, 0, u""); }, badMagic},
        {"revision 7", [](CZmFileBuilder& f) { f.Header(2, 7); }, newer},
        {"revision far ahead", [](CZmFileBuilder& f) { f.Header(2, 0xFFFFFFFF); }, newer},
        {"no magic record",
         [&](CZmFileBuilder& f) {
             record(f, 3014, 0);
             record(f, 3012, 2);
             record(f, 3013, 6);
         },
         misplaced},
        {"flags missing",
         [&](CZmFileBuilder& f) {
             f.Text(3011, u"ZEVRO");
             record(f, 3012, 2);
             record(f, 3013, 6);
         },
         misplaced},
        {"parser kind missing",
         [&](CZmFileBuilder& f) {
             f.Text(3011, u"ZEVRO");
             record(f, 3014, 0);
             record(f, 3013, 6);
         },
         misplaced},
        {"revision missing",
         [&](CZmFileBuilder& f) {
             // With 3013 left out, the parser meets the body's tag 2517 where the revision should
             // stand, so the fault is one of order and not of a short file.
             f.Text(3011, u"ZEVRO");
             record(f, 3014, 0);
             record(f, 3012, 2);
         },
         misplaced},
        {"flags announce a record that is missing",
         [&](CZmFileBuilder& f) {
             f.Text(3011, u"ZEVRO");
             // Flags of 2 promise the extra record, as in the accepted header that carries 77.
             record(f, 3014, 2);
             record(f, 3012, 2);
             record(f, 3013, 6);
         },
         misplaced},
        {"an unannounced extra record is taken for the root",
         [&](CZmFileBuilder& f) {
             // The default header has no extra record announced, so it is already complete when
             // 3015 arrives.
             f.Header();
             record(f, 3015, 9);
         },
         "0x80004005: a body that does not open with a counted container"},
        {"file ends inside the header", [](CZmFileBuilder& f) { f.Text(3011, u"ZEVRO").U16(3014); }, "io", false},
        {"magic longer than the file", [](CZmFileBuilder& f) { f.Open(3011).Units(u"ZEVRO").CloseAs(0xFFFFFFFE); },
         "io"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZmFileBuilder file;
        c.header(file);
        CRecordingCallback callback;
        EXPECT_EQ(ParseOutcome(c.withBody ? WithBody(file) : file.Data(), callback), c.expected);
    }
}

TEST(ZVFileParser, AcceptedHeaders)
{
    struct Case {
        const char* name;
        std::function<void(CZmFileBuilder&)> header;
        uint32_t parserKind;
        uint32_t revision;
        uint32_t extra;
        // Four for a plain header, five when the extra record is present.
        int32_t records;
    };
    const Case cases[] = {
        {"the writer's header", [](CZmFileBuilder& f) { f.Header(); }, 2, 6, 0, 4},
        {"GUID ids, oldest revision", [](CZmFileBuilder& f) { f.Header(1, 0); }, 1, 0, 0, 4},
        {"announced extra record", [](CZmFileBuilder& f) { f.Header(2, 5, 2, 77); }, 2, 5, 77, 5},
        {"magic ended by a NUL",
         [](CZmFileBuilder& f) {
             // The explicit length 6 keeps the NUL in the text; a view made from the bare literal
             // would stop before it.
             f.Text(3011, std::u16string_view(u"ZEVRO\0", 6));
             f.Open(3014).U32(0).Close().Open(3012).U32(2).Close().Open(3013).U32(6).Close();
         },
         2, 6, 0, 4},
        {"values are uint32 whatever the lengths say",
         [](CZmFileBuilder& f) {
             f.Text(3011, u"ZEVRO");
             // The stated lengths 0, 99 and 2 are all wrong for a four-byte value, yet kind 1 and
             // revision 3 must still come out.
             f.Open(3014).U32(0).CloseAs(0).Open(3012).U32(1).CloseAs(99).Open(3013).U32(3).CloseAs(2);
         },
         1, 3, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZmFileBuilder file;
        c.header(file);
        CRecordingCallback callback;
        ZVFileParser parser;
        // The parser is passed in so that its getters can be asked afterwards. A failure here ends
        // the whole test, leaving later cases unrun.
        ASSERT_EQ(ParseOutcome(WithBody(file), callback, false, &parser), "ok");
        EXPECT_EQ(parser.GetParserKind(), c.parserKind);
        EXPECT_EQ(parser.GetRevision(), c.revision);
        EXPECT_EQ(parser.GetHeaderExtra(), c.extra);
        EXPECT_EQ(parser.GetHeaderRecordCount(), c.records);
        // Header records raise no events: the first one is the root's begin.
        EXPECT_EQ(callback.events,
                  (std::vector<std::string>{"begin 2517 1", "value 3019 long 640", "end 2517", "complete"}));
    }
}

}  // namespace

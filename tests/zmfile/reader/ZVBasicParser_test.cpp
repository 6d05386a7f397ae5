/*
 * Checks how the parser walks a file: which events it sends to a callback, which error ends a
 * broken file and how far it reads. The tests build files in memory, record by record, and run
 * them through ParseOutcome or through Walk, which parses twice and compares the runs. A recording
 * callback turns the events into text that is matched with an expected list. FileWith puts the
 * header and the root around a test's records, and Inside takes the root's own events off again;
 * tests that need false lengths build the whole file themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/values/GuidGenerator.h"
#include "zmfile/AllocationWatch.h"
#include "zmfile/ParseSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/reader/ZVBasicParser.h"

namespace {

using Events = std::vector<std::string>;

// The first four are counted containers, whose contents open with a 4-byte count. A group has no
// count and is reported with 0, as in "begin 4000 0".
constexpr uint16_t kRoot = 2517;
constexpr uint16_t kSettings = 2507;
constexpr uint16_t kComponent = 2505;
constexpr uint16_t kBuffer = 2511;
constexpr uint16_t kGroup = 4000;

// The progress value for a number of root bytes read, by the rule that the
// reader reports: the fraction read, in float, times 30000, truncated.
int32_t ProgressAt(uint32_t consumed, uint32_t rootLength)
{
    // The subtraction is done on integers and then again in float, so rounding follows the
    // reader's rule step by step. With 50 of 100 bytes read this gives 0.5 and so 15000. The bytes
    // read include the root's count and must not exceed the root's length, or the unsigned
    // difference wraps.
    auto total = static_cast<float>(rootLength);
    float fraction = (total - static_cast<float>(rootLength - consumed)) / total;
    return static_cast<int32_t>(fraction * 30000.0f);
}

std::string Progress(uint32_t consumed, uint32_t rootLength)
{
    return "progress " + std::to_string(ProgressAt(consumed, rootLength));
}

// Parses through a memory source and through a source that gives one byte
// per read; both must tell the same story.
Events Walk(const std::vector<uint8_t>& bytes, std::string* outcome = nullptr,
            const CRecordingCallback::PayloadReader& reader = CRecordingCallback::ReadWholePayload)
{
    // Both callbacks get the same payload reader, so a reader that captures variables runs once in
    // each pass and leaves the values of the second.
    CRecordingCallback whole, trickled;
    whole.payloadReader = trickled.payloadReader = reader;
    std::string ended = ParseOutcome(bytes, whole);
    EXPECT_EQ(ended, ParseOutcome(bytes, trickled, true));
    EXPECT_EQ(whole.events, trickled.events);
    EXPECT_EQ(whole.progress, trickled.progress);
    // A caller that passes no outcome expects success, and that is checked here; a caller that
    // passes one must check it.
    if (outcome)
        *outcome = ended;
    else
        EXPECT_EQ(ended, "ok");
    return whole.events;
}

// A file of the given header whose root holds what fill appends.
std::vector<uint8_t> FileWith(const std::function<void(CZmFileBuilder&)>& fill, uint32_t parserKind = 2,
                              uint32_t revision = 6)
{
    // The fill function must leave the root open, since the Close below is the one that ends it
    // and sets its length.
    CZmFileBuilder file;
    file.Header(parserKind, revision).OpenCounted(kRoot, 1);
    fill(file);
    file.Close();
    return file.Data();
}

// The events between the root's begin and end, without complete.
Events Inside(const Events& events)
{
    // Lists of fewer than three events come back whole, because cutting one from the front and two
    // from the back would cross the iterators. The cut assumes a parse that ended well: the last
    // two events are the root's end and "complete".
    if (events.size() < 3)
        return events;
    return Events(events.begin() + 1, events.end() - 2);
}

TEST(ZVBasicParser, WalksHeaderContainersValuesGroupsUnknownAndEmptyRecords)
{
    CZmFileBuilder file;
    file.Header();
    // The header's size is pinned here; the root's length below counts from the byte after the
    // root's own tag and length.
    ASSERT_EQ(file.Size(), 46u);
    file.OpenCounted(kRoot, 2)
        .Vector3(5001, 1, 2, 3)
        .Open(kGroup)
        .Text(4001, u"speed")
        .Open(4003)
        .I8(5)
        .I32(0)
        .Close()
        .Long(4005, 1)
        .Close()
        .Open(9999)
        .Fill(3)
        .Close()
        .Record(12000, 0)
        .OpenCounted(kSettings, 0)
        .Long(12001, 3)
        .Close()
        .Close();

    CRecordingCallback callback;
    // Progress enters the event list when this is set, which lets the test check its place between
    // the other events and not just its values.
    callback.recordProgress = true;
    ASSERT_EQ(ParseOutcome(file.Data(), callback), "ok");
    // The positions are running sums of these sizes: 4 + 18 = 22 after the vector, 22 + 6 = 28
    // inside the group. The unknown record moves progress from 65 to 74. The empty record ends at
    // 80 without a report, and the next one comes at 90, after the header and count of the
    // settings.
    const uint32_t root = 100;  // count 4, vector 18, group 6+16+11+10, unknown 9, empty 6, settings 10+10
    EXPECT_EQ(callback.events, (Events{
                                   "progress 0",
                                   "begin 2517 2",
                                   "value 5001 vector3 1 2 3",
                                   Progress(22, root),
                                   "begin 4000 0",
                                   Progress(28, root),
                                   "value 4001 text \"speed\"",
                                   Progress(44, root),
                                   "value 4003 long 0",
                                   Progress(55, root),
                                   "value 4005 long 1",
                                   Progress(65, root),
                                   "end 4000",
                                   Progress(74, root),
                                   "begin 2507 0",
                                   Progress(90, root),
                                   "value 12001 long 3",
                                   "progress 30000",
                                   "end 2507",
                                   "end 2517",
                                   "complete",
                               }));
}

TEST(ZVBasicParser, ReadsEveryValueKind)
{
    // A case may write several records; its expected text then joins their value events with a
    // bar.
    struct Case {
        const char* name;
        std::function<void(CZmFileBuilder&)> record;
        std::string expected;
    };
    const CGUID id(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
    // Colour channels are multiplied by 255 and cut to an integer, of which one byte is kept: 0.5
    // gives 127, and 1.5 gives 382, which is 0x17E and leaves 0x7E, or 126. In the string list, a
    // stored length is one more than the units that follow, so 3 goes with "ab" and 1 with an
    // empty string.
    const Case cases[] = {
        {"colour channels scale to bytes, low 8 bits kept",
         [](CZmFileBuilder& f) { f.Color(8001, 0.5f, 1.0f, 0.0f, 1.5f); }, "value 8001 color 127 255 0 126"},
        {"rotation keeps the stored angles", [](CZmFileBuilder& f) { f.Vector3(5002, 0.5f, 1, 2); },
         "value 5002 rotation 0.5 1 2"},
        {"float", [](CZmFileBuilder& f) { f.Float(6502, 45.5f); }, "value 6502 float 45.5"},
        {"long", [](CZmFileBuilder& f) { f.Long(3019, -640); }, "value 3019 long -640"},
        {"boolean -1 is true", [](CZmFileBuilder& f) { f.Bool(5006, -1); }, "value 5006 bool 1"},
        {"boolean 1 is true", [](CZmFileBuilder& f) { f.Bool(5006, 1); }, "value 5006 bool 1"},
        {"boolean 0 is false", [](CZmFileBuilder& f) { f.Bool(5006, 0); }, "value 5006 bool 0"},
        {"text", [](CZmFileBuilder& f) { f.Text(4500, u"Camera 1"); }, "value 4500 text \"Camera 1\""},
        {"object number 1 is the null id", [](CZmFileBuilder& f) { f.NumberId(3009, 1); },
         "value 3009 guid {00000000-0000-0000-0000-000000000000}"},
        {"object number 2 is the all-ones id", [](CZmFileBuilder& f) { f.NumberId(3009, 2); },
         "value 3009 guid {FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        {"typed value of kind vector2", [](CZmFileBuilder& f) { f.Open(4003).I8(17).F32(1).F32(2).Close(); },
         "value 4003 vector2 1 2"},
        {"typed value of kind text", [](CZmFileBuilder& f) { f.Open(4003).I8(7).Units(u"abc").Close(); },
         "value 4003 text \"abc\""},
        {"typed value of an object id becomes its text", [](CZmFileBuilder& f) { f.Open(4003).I8(8).I32(2).Close(); },
         "value 4003 text \"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}\""},
        {"typed value of a string list",
         [](CZmFileBuilder& f) { f.Open(4003).I8(11).I16(1).I32(2).I32(3).Units(u"ab").I32(1).Close(); },
         "value 4003 strings 1 [\"ab\", \"\"]"},
        {"value list of mixed items",
         [](CZmFileBuilder& f) {
             // The list starts with its item count, and each item is a record whose tag is the
             // value's kind: 5 long, 7 text, 8 object id, 15 another list. An id stays a GUID
             // here, whereas in a 4003 record it becomes text.
             f.Open(14000).I32(4);
             f.Open(5).I32(7).Close();
             f.Open(7).Units(u"hi").Close();
             f.Open(8).I32(1).Close();
             f.Open(15).I32(1).Open(4).F32(0.25f).Close().Close();
             f.Close();
         },
         "value 14000 list [long 7; text \"hi\"; guid {00000000-0000-0000-0000-000000000000}; list [float 0.25]]"},
        {"fixed kinds skip what their record holds beyond the value",
         [](CZmFileBuilder& f) { f.Open(3019).I32(5).Fill(3, 0xEE).Close().Long(3020, 6); },
         "value 3019 long 5|value 3020 long 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events inside = Inside(Walk(FileWith(c.record)));
        std::string joined;
        // Containers would add begin and end events, so the joined text takes in just those that
        // start with "value".
        for (const std::string& event : inside)
            if (event.rfind("value", 0) == 0)
                joined += (joined.empty() ? "" : "|") + event;
        EXPECT_EQ(joined, c.expected);
    }
    // The GUID form: 16 bytes, in files of any parser kind but 2.
    for (uint32_t kind : {0u, 1u, 3u}) {
        // The GUID is built from four 32-bit words stored low byte first. 0x55667788 lies in the
        // file as 88 77 66 55, which reads as the two 16-bit fields 7788 and 5566; the last two
        // words show byte by byte as CCBB and AA9900FFEEDD.
        Events inside = Inside(Walk(FileWith([&](CZmFileBuilder& f) { f.GuidId(3009, id); }, kind)));
        EXPECT_EQ(inside.at(0), "value 3009 guid {11223344-7788-5566-CCBB-AA9900FFEEDD}") << "parser kind " << kind;
    }
}

// A number stands for one GUID throughout a file, whichever tag carries it and also inside a value
// list.
TEST(ZVBasicParser, NumberedIdsAreFileLocalGuids)
{
    CSequentialGuidGenerator generator(0xABCD);
    // The generator is declared first so that it outlives the object that installs it. With a
    // fixed start, the GUIDs made for numbers are the same on each run.
    CScopedGuidGenerator installed(generator);
    CRecordingCallback callback;
    // Parsed once and not through Walk: a second parse would draw further GUIDs from the same
    // generator, and the two event lists would differ.
    ASSERT_EQ(ParseOutcome(FileWith([](CZmFileBuilder& f) {
                               f.NumberId(3009, 7).NumberId(3005, 9).NumberId(3003, 7);
                               f.Open(14000).I32(1).Open(8).I32(9).Close().Close();
                           }),
                           callback),
              "ok");
    Events inside = Inside(callback.events);
    ASSERT_EQ(inside.size(), 4u);
    // Cutting the text at "guid" drops the tag, so ids from different tags can be compared.
    std::string first = inside[0].substr(inside[0].find("guid"));
    std::string second = inside[1].substr(inside[1].find("guid"));
    EXPECT_NE(first, second);
    EXPECT_EQ(inside[2], "value 3003 " + first);
    EXPECT_EQ(inside[3], "value 14000 list [" + second + "]");
}

TEST(ZVBasicParser, ANumberKeepsItsGuidWhereverItLiesAndHoweverManyComeBetween)
{
    // 5000 and -5 lie outside the numbers met so far when first seen; then
    // enough numbers arrive that 5000 falls inside them.
    CSequentialGuidGenerator generator(0xABCD);
    CScopedGuidGenerator installed(generator);
    CRecordingCallback callback;
    ASSERT_EQ(ParseOutcome(FileWith([](CZmFileBuilder& f) {
                               f.NumberId(3009, 5000).NumberId(3009, -5).NumberId(3009, INT32_MAX);
                               // Numbers 1 and 2 stand for fixed ids, so the run starts at 3. It
                               // adds 1997 numbers to the three before it.
                               for (int32_t n = 3; n < 2000; ++n)
                                   f.NumberId(3005, n);
                               f.NumberId(3009, 5000).NumberId(3009, -5).NumberId(3009, INT32_MAX);
                           }),
                           callback),
              "ok");
    Events inside = Inside(callback.events);
    // 3 + 1997 + 3 values. The last three repeat the first three with the same tag, so 2000
    // different texts remain if each number kept its GUID.
    ASSERT_EQ(inside.size(), 2003u);
    std::set<std::string> distinct(inside.begin(), inside.end());
    EXPECT_EQ(distinct.size(), 2000u) << "one GUID per number";
    // The repeats stand at 2000 to 2002, in the order of the first three.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(inside[i], inside[2000 + i]) << i;
}

TEST(ZVBasicParser, OlderRevisionsFollowTheirOwnRules)
{
    // Each case closes the root itself, because some must give it a length that differs from the
    // bytes it holds.
    struct Case {
        const char* name;
        uint32_t parserKind;
        uint32_t revision;
        std::function<void(CZmFileBuilder&)> records;  // ends by closing the root
        Events expected;
        std::string outcome = "ok";
    };
    auto closeRoot = [](CZmFileBuilder& f) { f.Close(); };
    // A 2511 whose length after the count says 24 but which holds 30 bytes.
    auto shortBuffer = [](CZmFileBuilder& f) {
        // Three longs of 10 bytes make 30, and the stored 28 is the 4-byte count plus 24. The root
        // is closed with its true length, so the parser has to read on to 30 to find 3020 where it
        // begins.
        f.OpenCounted(kBuffer, 0).Long(3006, 1).Long(3007, 2).Long(3008, 3).CloseAs(28);
        f.Long(3020, 5).Close();
    };
    // A 2511 that holds exactly 24 bytes.
    auto exactBuffer = [](CZmFileBuilder& f) {
        // The long takes 10 bytes and the text 6 + 8, which makes 24 with nothing missing.
        f.OpenCounted(kBuffer, 0).Long(3006, 1).Text(4500, u"abcd").Close();
        f.Long(3020, 5).Close();
    };
    // A 3004 record gives its character less the digit zero: '7' is 7, and a space is 0x20 - 0x30
    // = -16. Where the exact 24 bytes are stretched to 30, the six extra bytes are the tag and
    // length of the 3020 record. Its four bytes of value then lie outside the container, so the
    // read fails.
    const Case cases[] = {
        {"3004 holds one UTF-16 digit",
         2,
         6,
         [&](CZmFileBuilder& f) { closeRoot(f.Bool(3004, u'7')); },
         {"value 3004 long 7"}},
        {"3004 below the digits goes negative",
         2,
         6,
         [&](CZmFileBuilder& f) { closeRoot(f.Bool(3004, u' ')); },
         {"value 3004 long -16"}},
        {"5500 is an int32 below revision 2",
         2,
         1,
         [&](CZmFileBuilder& f) { closeRoot(f.Long(5500, 12)); },
         {"value 5500 float 12"}},
        {"5501 is a float from revision 2",
         2,
         2,
         [&](CZmFileBuilder& f) { closeRoot(f.Float(5501, 1.5f)); },
         {"value 5501 float 1.5"}},
        {"2511 of length 24 is read as 30 below revision 4",
         2,
         3,
         shortBuffer,
         {"begin 2511 0", "value 3006 long 1", "value 3007 long 2", "value 3008 long 3", "end 2511",
          "value 3020 long 5"}},
        {"2511 of length 24 is read as 24 from revision 4",
         2,
         4,
         exactBuffer,
         {"begin 2511 0", "value 3006 long 1", "value 4500 text \"abcd\"", "end 2511", "value 3020 long 5"}},
        {"the same 24 bytes below revision 4 take in the next record's header",
         2,
         3,
         exactBuffer,
         {"begin 2511 0", "value 3006 long 1", "value 4500 text \"abcd\"", "abort"},
         "io"},
        {"16-byte ids counted as 4 bytes below revision 4",
         1,
         3,
         [](CZmFileBuilder& f) {
             // The id says 4 bytes and holds 16, so the lengths around it are 12 too small as
             // well. The component holds 4 + 22 + 10 = 36 bytes and says 24. The parser has to add
             // the 12 to both containers, or the records 3019 and 3020 would fall past their ends.
             f.OpenCounted(kComponent, 0).Open(3009).Guid(CGUID(1, 2, 3, 4)).CloseAs(4).Long(3019, 8);
             f.CloseAs(f.LengthSoFar() - 12).Long(3020, 9);
             f.CloseAs(f.LengthSoFar() - 12);
         },
         {"begin 2505 0", "value 3009 guid {00000001-0002-0000-0300-000004000000}", "value 3019 long 8", "end 2505",
          "value 3020 long 9"}},
        {"numbered ids need no correction",
         2,
         3,
         [&](CZmFileBuilder& f) { closeRoot(f.NumberId(3009, 1).Long(3019, 8)); },
         {"value 3009 guid {00000000-0000-0000-0000-000000000000}", "value 3019 long 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZmFileBuilder file;
        file.Header(c.parserKind, c.revision).OpenCounted(kRoot, 1);
        c.records(file);
        std::string outcome;
        Events all = Walk(file.Data(), &outcome);
        EXPECT_EQ(outcome, c.outcome);
        // After a failure the root has no end event, so just its begin is cut off and the closing
        // "abort" stays in the list.
        Events inside(all.begin() + 1, all.end() - (outcome == "ok" ? 2 : 0));
        EXPECT_EQ(inside, c.expected);
    }
}

TEST(ZVBasicParser, ZeroLengthRecordsAreNothingWhateverTheirTag)
{
    // With a length of zero, the component has no room for its count and the parameter none for
    // its fields, yet neither is an error and no begin or end is sent. The long at the end shows
    // that the walk goes on at the right byte.
    Events inside = Inside(Walk(FileWith([](CZmFileBuilder& f) {
        f.Record(kComponent, 0).Record(kGroup, 0).Record(4500, 0).Record(4004, 0).Record(3500, 0).Long(3019, 1);
    })));
    EXPECT_EQ(inside, (Events{"value 3019 long 1"}));
}

TEST(ZVBasicParser, ReadsParameterRecordsWithTheFieldsTheyHold)
{
    // Builds a parameter record up to its animatable byte and lets the case add what follows. The
    // fields after that byte are optional, and the record's length tells which are there.
    auto record = [](std::function<void(CZmFileBuilder&)> tail) {
        return FileWith([tail](CZmFileBuilder& f) {
            f.Open(4004).SizedText(u"speed").SizedText(u"Speed").SizedText(u"How fast");
            // The default value carries its own length, here 5: one kind byte and a float.
            f.OpenLength().I8(4).F32(2.5f).Close();
            f.F32(0).F32(10).U8(1);
            tail(f);
            f.Close();
        });
    };
    const std::string head = "param \"speed\" \"Speed\" \"How fast\" float 2.5 min 0 max 10 anim 1 ";
    struct Case {
        const char* name;
        std::function<void(CZmFileBuilder&)> tail;
        std::string expected;
    };
    // Missing fields read as subtype 0, level 2 and not read-only. The level sits in the high four
    // bits of the flags, so 0x31 gives 3, while 0x01 gives 0 and leaves the default of 2. A level
    // after the flags wins over both.
    const Case cases[] = {
        {"ends after the animatable byte", [](CZmFileBuilder&) {}, "subtype 0 level 2 readonly 0"},
        {"subtype only", [](CZmFileBuilder& f) { f.I32(3); }, "subtype 3 level 2 readonly 0"},
        {"flags 0x31: level 3, read-only not taken", [](CZmFileBuilder& f) { f.I32(1).U8(0x31); },
         "subtype 1 level 3 readonly 0"},
        {"flags with a zero level keep the default", [](CZmFileBuilder& f) { f.I32(1).U8(0x01); },
         "subtype 1 level 2 readonly 0"},
        {"a trailing level replaces the flags' level", [](CZmFileBuilder& f) { f.I32(1).U8(0x31).I32(5); },
         "subtype 1 level 5 readonly 0"},
        {"bytes after the last field are skipped", [](CZmFileBuilder& f) { f.I32(1).U8(0x20).I32(4).Fill(5); },
         "subtype 1 level 4 readonly 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events inside = Inside(Walk(record(c.tail)));
        ASSERT_FALSE(inside.empty());
        EXPECT_EQ(inside[0], head + c.expected);
    }
}

TEST(ZVBasicParser, PayloadReadersGetExactlyTheirRecord)
{
    // The long after the buffer is the check on position: it reads correctly if the walk resumes
    // at the end of the payload.
    auto fileWithPayload = [](uint16_t tag) {
        return FileWith([tag](CZmFileBuilder& f) {
            f.OpenCounted(kBuffer, 0).Long(3006, 0x1000020).Open(tag).BufferHeader(16, 2).Fill(10, 0xAB).Close();
            f.Close().Long(3019, 1);
        });
    };
    // BufferHeader writes 46 bytes, and the filling adds 10. The reader is given this record
    // length, without the tag and length in front.
    const int32_t payload = 46 + 10;

    // Exactly the payload: fine, for buffers and fonts alike.
    for (uint16_t tag : {uint16_t{3500}, uint16_t{3501}}) {
        // Events 0 and 1 are the buffer's begin and its 3006 value, so the payload is event 2.
        Events inside = Inside(Walk(fileWithPayload(tag)));
        EXPECT_EQ(inside.at(2), (tag == 3500 ? "payload " : "font ") + std::to_string(payload));
        EXPECT_EQ(inside.back(), "value 3019 long 1");
    }

    // The stream ends at the payload: asking for more gives what is there.
    std::string outcome;
    int32_t delivered = -1;
    // Asks for 156 bytes where 56 belong to the record. The plain read stops at the payload's end,
    // though the file goes on with another record.
    Walk(fileWithPayload(3500), &outcome, [&](CDataInputStream& stream, int32_t length) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length) + 100);
        delivered = stream.Read(bytes.data(), length + 100);
    });
    EXPECT_EQ(outcome, "ok");
    EXPECT_EQ(delivered, payload);

    // Too little, or an exact read past the end, fails.
    Walk(fileWithPayload(3500), &outcome, [](CDataInputStream& stream, int32_t length) {
        // One byte stays unread. The reader itself succeeds; it is the parser that finds the rest
        // and ends the parse.
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        stream.ReadExact(bytes.data(), length - 1);
    });
    EXPECT_EQ(outcome, "0x80004005: a payload not read to its exact length");
    // Here the failure comes from the stream inside the reader, which is why the outcome is "io"
    // and not the parser's own error.
    Walk(fileWithPayload(3501), &outcome, [](CDataInputStream& stream, int32_t length) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
        stream.ReadExact(bytes.data(), length + 1);
    });
    EXPECT_EQ(outcome, "io");

    // A payload longer than its container: its reader is never asked.
    bool asked = false;
    // The record holds 8 bytes and claims 0x7FFFFF00, while its container is closed with its true
    // length. The claim is compared with the container before the reader is called, so the reader
    // cannot size a block by it.
    Events events = Walk(FileWith([](CZmFileBuilder& f) {
                             f.OpenCounted(kBuffer, 0).Long(3006, 1).Open(3500).Fill(8).CloseAs(0x7FFFFF00).Close();
                         }),
                         &outcome, [&](CDataInputStream&, int32_t) { asked = true; });
    EXPECT_EQ(outcome, "0x80004005: a payload that runs past its container");
    EXPECT_FALSE(asked);
}

TEST(ZVBasicParser, BrokenFilesEndInTheirErrors)
{
    struct Case {
        const char* name;
        std::function<void(CZmFileBuilder&)> body;  // everything after the header
        std::string expected;
    };
    // Close stores the true length and CloseAs a chosen one, so each case is wrong in a known
    // place. In the last case the lengths agree with each other, 4 + 6 + 100 = 110, and just the
    // end of the file is left to stop the walk. Reads that run out of bytes give "io"; contents
    // that break a rule give an error with a text.
    const Case cases[] = {
        {"root is not a counted container", [](CZmFileBuilder& f) { f.Open(kGroup).Long(3019, 1).Close(); },
         "0x80004005: a body that does not open with a counted container"},
        {"root holds only its count", [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 0).Close(); }, "io"},
        {"root too short for its count", [](CZmFileBuilder& f) { f.Open(kRoot).U16(0).Close(); }, "io"},
        {"counted container too short for its count",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(kComponent).U16(0).Close().Close(); }, "io"},
        {"text overruns its container",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(4500).Units(u"ab").CloseAs(40).Close(); }, "io"},
        {"fixed value shorter than its kind",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(3019).I16(1).Close().Long(3020, 1).Close(); }, "io"},
        {"text longer than the file",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(4500).Units(u"ab").CloseAs(0xFFFFFFF0).Close(); }, "io"},
        {"root longer than the file",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Long(3019, 1).CloseAs(0xFFFFFFFF); }, "io"},
        {"huge text in a root longer than the file",
         [](CZmFileBuilder& f) {
             // Both the text and the root claim more than the file holds, so the root's bound does
             // not stop the text and the parser runs into the end of the data.
             f.OpenCounted(kRoot, 1).Open(4500).Units(u"ab").CloseAs(0x7FFFFFF0).CloseAs(0xFFFFFFFF);
         },
         "io"},
        {"string list count beyond its record",
         [](CZmFileBuilder& f) {
             f.OpenCounted(kRoot, 1).Open(4003).I8(11).I16(0).I32(0x7FFFFFFF).I32(2).Units(u"a").Close().Close();
         },
         "io"},
        {"string length beyond its record",
         [](CZmFileBuilder& f) {
             f.OpenCounted(kRoot, 1).Open(4003).I8(11).I16(0).I32(1).I32(0x7FFFFFFF).Units(u"a").Close().Close();
         },
         "io"},
        {"value list count beyond its record",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(14000).I32(0x40000000).Close().Close(); }, "io"},
        {"value list item kind that is no value",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(14000).I32(1).Open(10).I32(0).Close().Close().Close(); },
         "0x80004005: a value of a kind that holds no value"},
        {"typed value of a negative kind",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(4003).I8(-3).I32(0).Close().Close(); },
         "0x80004005: a value of a kind that holds no value"},
        {"parameter text size beyond its record",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(4004).I32(0x7FFFFFFE).Units(u"ab").Close().Close(); },
         "io"},
        {"negative parameter text size",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(4004).I32(-2).Fill(40).Close().Close(); }, "io"},
        {"parameter value length without its kind byte",
         [](CZmFileBuilder& f) {
             // Three empty texts are followed by a value length of 0. The bytes after it do not
             // help: the kind byte has to lie within the value's own length.
             f.OpenCounted(kRoot, 1).Open(4004).I32(0).I32(0).I32(0).I32(0).I8(5).Fill(20).Close().Close();
         },
         "io"},
        {"unknown record cut by the end of the file",
         [](CZmFileBuilder& f) { f.OpenCounted(kRoot, 1).Open(9999).Fill(4).CloseAs(100).CloseAs(110); }, "io"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZmFileBuilder file;
        file.Header();
        c.body(file);
        std::string outcome;
        // Starts after the file is built, so the builder's own blocks are not measured. It covers
        // both parses that Walk makes.
        CAllocationWatch watch;
        Events events = Walk(file.Data(), &outcome);
        EXPECT_EQ(outcome, c.expected);
        // Sizes from the file never become blocks: the largest is the
        // read-ahead window, or in proportion to the data actually read.
        EXPECT_LE(watch.Largest(), std::max<size_t>(CRecordInput::kWindowBytes, 16 * file.Size()));
        // A file that fails before its root is reported may leave no events. Once there are some,
        // the callback must hear of the failure last.
        if (!events.empty()) {
            EXPECT_EQ(events.back(), "abort");
        }
    }
}

TEST(ZVBasicParser, EveryTruncationOfAFileFails)
{
    // Parser kind 1 gives 16-byte ids, so cuts also fall inside a GUID. The file mixes containers,
    // plain values, a full parameter, a payload and a value list, to put cuts inside each of them.
    CZmFileBuilder file;
    file.Header(1).OpenCounted(kRoot, 3).GuidId(3009, CGUID(1, 2, 3, 4)).Text(4500, u"Name");
    file.Open(kGroup).Text(4001, u"p").Open(4003).I8(4).F32(1).Close().Close();
    file.Open(4004).SizedText(u"q").SizedText(u"").SizedText(u"").OpenLength().I8(5).I32(3).Close();
    file.F32(0).F32(0).U8(0).I32(0).U8(0x20).Close();
    file.OpenCounted(kBuffer, 0).Long(3006, 1).Open(3500).BufferHeader(16, 2).Close().Close();
    file.Open(14000).I32(2).Open(5).I32(1).Close().Open(7).Units(u"x").Close().Close();
    // The unknown record comes last, so the final cuts fall in bytes that are merely skipped. A
    // skip past the end of the data has to fail like a read.
    file.Record(9999, 2).U16(0).Close();
    const std::vector<uint8_t>& whole = file.Data();
    // The whole file must parse first; otherwise the failures below would say nothing about the
    // cuts.
    ASSERT_EQ(Walk(whole).back(), "complete");
    // Starts at the empty file and stops one byte short of the whole. The stored lengths stay
    // true, so a cut shows up as missing data and not as a broken rule.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        std::string outcome;
        Walk(part, &outcome);
        EXPECT_EQ(outcome, "io") << "cut at " << cut;
    }
}

TEST(ZVBasicParser, NestingDepth)
{
    // Containers: any depth, with no recursion.
    const int kDeep = 100000;
    CZmFileBuilder deep;
    deep.Header().OpenCounted(kRoot, 1);
    for (int i = 0; i < kDeep; ++i)
        deep.Open(kGroup);
    deep.Long(3019, 1);
    for (int i = 0; i < kDeep; ++i)
        deep.Close();
    deep.Close();
    CRecordingCallback callback;
    ASSERT_EQ(ParseOutcome(deep.Data(), callback), "ok");
    // A begin and an end for each group, and four more: the root's begin and end, the long and
    // "complete".
    EXPECT_EQ(callback.events.size(), 2u * kDeep + 4);

    // Values that contain values: up to a fixed depth.
    auto nestedLists = [](int depth) {
        // The 14000 record is the first list, and each turn adds a count of 1 and a list inside
        // it. The innermost has count 0. Depth 3 thus writes two inner lists, which the second
        // loop closes before the outer record and the root.
        CZmFileBuilder f;
        f.Header().OpenCounted(kRoot, 1).Open(14000);
        for (int i = 1; i < depth; ++i)
            f.I32(1).Open(15);
        f.I32(0);
        for (int i = 1; i < depth; ++i)
            f.Close();
        f.Close().Close();
        return f.Data();
    };
    auto nestedTyped = [](int depth) {
        // Kind 9 holds another typed value, with no length between them, so each level costs one
        // byte. Depth 3 writes the kinds 9, 9 and 5 and then the long.
        CZmFileBuilder f;
        f.Header().OpenCounted(kRoot, 1).Open(4003);
        for (int i = 1; i < depth; ++i)
            f.I8(9);
        f.I8(5).I32(1).Close().Close();
        return f.Data();
    };
    std::string outcome;
    // The limit itself must pass and one more must fail, which fixes the exact bound.
    Walk(nestedLists(ZVBasicParser::kMaxValueDepth), &outcome);
    EXPECT_EQ(outcome, "ok");
    Walk(nestedLists(ZVBasicParser::kMaxValueDepth + 1), &outcome);
    EXPECT_EQ(outcome, "0x80004005: values nested too deep");
    Walk(nestedTyped(ZVBasicParser::kMaxValueDepth), &outcome);
    EXPECT_EQ(outcome, "ok");
    // A record of about 100 KB is enough to ask for 100000 levels, so the limit has to stop the
    // descent and not the size of the data.
    Walk(nestedTyped(100000), &outcome);
    EXPECT_EQ(outcome, "0x80004005: values nested too deep");
}

TEST(ZVBasicParser, ReadsNothingAfterTheRoot)
{
    CZmFileBuilder file;
    file.Header().OpenCounted(kRoot, 1).Long(3019, 1).Open(kGroup).Text(4001, u"x").Close().Close();
    // Taken before the filling is added, so it marks the byte right after the root.
    const size_t end = file.Size();
    file.Fill(1000, 0x5A);
    for (bool trickle : {false, true}) {
        CBytesSource source(file.Data());
        CTrickleInputStream slow(&source.stream);
        CDataInputStream stream(trickle ? static_cast<CInputStream*>(&slow) : &source.stream);
        ZVFileParser parser;
        CRecordingCallback callback;
        // The header has to be read first, from the same stream and with the same parser, since
        // Parse begins at the root.
        parser.ReadHeader(stream);
        parser.Parse(stream, callback);
        // The position is asked of the innermost stream, so bytes that a layer above had read
        // ahead would show up here.
        EXPECT_EQ(source.stream.Tell(), static_cast<int32_t>(end)) << "trickle " << trickle;
    }
}

TEST(ZVBasicParser, ProgressClimbsFromZeroToTheWholeReportingEachValueOnce)
{
    // The small file moves the progress value with each record. In the large one a record is 10 of
    // 2000004 bytes, about 0.15 of a step, so six or seven share a value.
    for (int records : {5000, 200000}) {
        SCOPED_TRACE(records);
        CZmFileBuilder file;
        file.Header().OpenCounted(kRoot, 1);
        for (int i = 0; i < records; ++i)
            file.Float(6502, static_cast<float>(i));
        file.Close();
        CRecordingCallback callback;
        ASSERT_EQ(ParseOutcome(file.Data(), callback), "ok");
        ASSERT_FALSE(callback.progress.empty());
        EXPECT_EQ(callback.progress.front(), 0);
        EXPECT_EQ(callback.progress.back(), 30000);
        // Looks for a neighbour that is equal or smaller; finding none means that the values rise
        // strictly and no value is reported twice.
        EXPECT_TRUE(std::adjacent_find(callback.progress.begin(), callback.progress.end(),
                                       [](int32_t a, int32_t b) { return b <= a; }) == callback.progress.end());
        if (records == 5000) {
            // Every 10-byte record of a 50004-byte root moves the value.
            EXPECT_EQ(callback.progress.size(), 5001u);
        } else {
            // Many records share a value; it is reported once.
            EXPECT_LE(callback.progress.size(), 30001u);
            // Steps are smaller than one here, so nearly all of the 30001 possible values should
            // appear. The lower bound catches a reader that reports too seldom.
            EXPECT_GT(callback.progress.size(), 29000u);
        }
    }
}

TEST(ZVBasicParser, CallbacksMayKeepCopiesOrTakeTheValues)
{
    // Values are reused from record to record: whatever a callback keeps must
    // stay as it was read.
    struct CKeepingCallback : CRecordingCallback {
        void OnValue(uint16_t tag, CCFValueHolder& value) override
        {
            // The value is recorded first, because Detach takes it out of the holder.
            CRecordingCallback::OnValue(tag, value);
            // Odd tags (6503, 5001, 5003) give up their value, and even ones (6502, 4500, 5502)
            // are copied. The parser thus meets a holder that a callback has emptied and must fill
            // it again for the next record.
            if (tag % 2)
                taken.push_back(value.Detach());
            else
                copies.push_back(value);
        }
        std::vector<std::unique_ptr<CCFValue>> taken;
        std::vector<CCFValueHolder> copies;
    };
    CKeepingCallback callback;
    ASSERT_EQ(ParseOutcome(FileWith([](CZmFileBuilder& f) {
                               // Floats and texts repeat, so a value kept from one turn would
                               // change if the next turn wrote into the same object.
                               for (int i = 0; i < 3; ++i)
                                   f.Float(6502, i + 0.5f).Float(6503, i + 10.5f).Text(4500, i ? u"b" : u"a");
                               f.Text(5502, u"c").Vector3(5001, 1, 2, 3).Vector3(5003, 4, 5, 6);
                           }),
                           callback),
              "ok");
    // Detached values come first and copies second, each in file order, which gives the order of
    // the expected list.
    Events kept;
    for (const auto& value : callback.taken)
        kept.push_back(DescribeValue(*value));
    for (const auto& holder : callback.copies)
        kept.push_back(DescribeValue(holder.Get()));
    EXPECT_EQ(kept, (Events{"float 10.5", "float 11.5", "float 12.5", "vector3 1 2 3", "vector3 4 5 6", "float 0.5",
                            "text \"a\"", "float 1.5", "text \"b\"", "float 2.5", "text \"b\"", "text \"c\""}));
}

TEST(ZVBasicParser, CompletionAndAbortReachTheCallback)
{
    std::vector<uint8_t> good = FileWith([](CZmFileBuilder& f) { f.Long(3019, 1); });

    CRecordingCallback completed;
    completed.completeResult = 42;
    // Driven by hand because ParseOutcome returns a text, while this part checks the number that
    // Parse passes on from OnComplete.
    CBytesSource source(good);
    CDataInputStream stream(&source.stream);
    ZVFileParser parser;
    parser.ReadHeader(stream);
    EXPECT_EQ(parser.Parse(stream, completed), 42);
    EXPECT_EQ(completed.events.back(), "complete");

    // A failure inside a callback, during the walk or at completion, reaches
    // OnAbort and then leaves the parse unchanged.
    struct CThrowingCallback : CRecordingCallback {
        bool throwOnValue = false;
        void OnValue(uint16_t tag, CCFValueHolder& value) override
        {
            // Recording comes before the throw, so the failing call itself is in the event list
            // and "abort" follows it.
            CRecordingCallback::OnValue(tag, value);
            if (throwOnValue)
                throw Zevro::CCanonicalException();
        }
        int32_t OnComplete() override
        {
            CRecordingCallback::OnComplete();
            ZV_THROW(0x80001234u);
        }
    };
    CThrowingCallback onValue;
    onValue.throwOnValue = true;
    // The two failures have different types and keep them: one is told apart as "canonical", the
    // other by its code. The parser reports the abort and lets the exception through.
    EXPECT_EQ(ParseOutcome(good, onValue), "canonical");
    EXPECT_EQ(onValue.events.back(), "abort");
    CThrowingCallback onComplete;
    EXPECT_EQ(ParseOutcome(good, onComplete), "0x80001234");
    // OnComplete has recorded "complete" before it throws, so here an abort follows a completion.
    EXPECT_EQ(onComplete.events.back(), "abort");
}

}  // namespace

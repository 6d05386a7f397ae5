/*
 * Checks the typed data streams against memory streams and small doubles that deliver or accept
 * too little. Values must travel little-endian and whole: a typed read or write that can't be
 * completed raises CIOException, while plain byte reads and writes report their count. The later
 * tests cover text stored as 16-bit units, the heap kinds that refuse 64-bit values, and the
 * copying of stream names into caller buffers.
 */
#include "foundation/bytes/DataStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "foundation/bytes/MemoryIOStream.h"

namespace {

// Looks at the stored bytes without reading them through the input stream, so a test can still
// read from the start afterwards.
std::vector<uint8_t> Contents(CMemoryIOStream& memory)
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    return std::vector<uint8_t>(data, data + size);
}

TEST(DataStream, TypedValuesTravelLittleEndianThroughAMemoryStream)
{
    CMemoryIOStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    // 258 is 0x0102 and is stored as 02 01; 1.0f is 0x3F800000 and is stored as 00 00 80 3F. The
    // three values take 4 + 2 + 4 = 10 bytes.
    out.Write(int32_t{1}).Write(uint16_t{258}).Write(1.0f);

    std::vector<uint8_t> bytes(16);
    EXPECT_EQ(memory.GetInputStream()->Read(bytes.data(), 16), 10);
    bytes.resize(10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0, 0, 0, 0x02, 0x01, 0, 0, 0x80, 0x3F}));

    // The read above used up the bytes, so the position must go back before they are read as
    // values.
    memory.GetInputStream()->Seek(kSeekBegin, 0);
    CDataInputStream in(memory.GetInputStream());
    int32_t i = 0;
    uint16_t u = 0;
    float f = 0;
    in.Read(i).Read(u).Read(f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(u, 258);
    EXPECT_EQ(f, 1.0f);
}

TEST(DataStream, EveryWidthRoundTrips)
{
    CMemoryIOStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    out.Write(int8_t{-2}).Write(uint8_t{200}).Write(int16_t{-2}).Write(uint16_t{0xBEEF});
    // The minimum is 0x80000000 and -0.5f is 0xBF000000, so in both only the last stored byte is
    // not zero.
    out.Write(std::numeric_limits<int32_t>::min()).Write(uint32_t{0xDEADBEEF}).Write(-0.5f);
    out.Write(int64_t{0x0102030405060708}).Write(u'\u00E9');
    EXPECT_EQ(Contents(memory),
              (std::vector<uint8_t>{0xFE, 0xC8, 0xFE, 0xFF, 0xEF, 0xBE, 0, 0, 0, 0x80, 0xEF, 0xBE, 0xAD, 0xDE,
                                    0,    0,    0,    0xBF, 8,    7,    6, 5, 4, 3,    2,    1,    0xE9, 0}));

    CDataInputStream in(memory.GetInputStream());
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    int64_t i64 = 0;
    char16_t c = 0;
    in.Read(i8).Read(u8).Read(i16).Read(u16).Read(i32).Read(u32).Read(f).Read(i64).Read(c);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, -0.5f);
    EXPECT_EQ(i64, 0x0102030405060708);
    EXPECT_EQ(c, u'\u00E9');
}

TEST(DataStream, ShortReadsRaiseAndLeaveTheSourceWhereTheyStopped)
{
    CBytesSource source({1, 2, 3});
    CDataInputStream in(&source.stream);
    // A recognisable value, to show that a failed read leaves the variable alone.
    int32_t value = 7;
    EXPECT_THROW(in.Read(value), CIOException);
    EXPECT_EQ(value, 7);
    // The three bytes that were there are consumed although the read failed; it does not rewind.
    EXPECT_EQ(source.stream.Tell(), 3);
    uint8_t byte = 0;
    EXPECT_THROW(in.Read(byte), CIOException);
    EXPECT_THROW(in.ReadExact(&byte, -1), CIOException);

    // Plain reads pass the source's count through without raising.
    source.stream.Seek(kSeekBegin, 1);
    uint8_t bytes[8];
    // From position 1 two bytes are left, so asking for 8 gives 2.
    EXPECT_EQ(in.Read(bytes, 8), 2);
}

TEST(DataStream, ExactReadsGatherPiecesFromSourcesThatDeliverLittleAtATime)
{
    // The trickle gives one byte per call, so the value takes four calls. 78 56 34 12 makes
    // 0x12345678, and AA lies beyond it.
    CBytesSource source({0x78, 0x56, 0x34, 0x12, 0xAA});
    CTrickleInputStream trickle(&source.stream);
    CDataInputStream in(&trickle);
    uint32_t value = 0;
    in.Read(value);
    EXPECT_EQ(value, 0x12345678u);
}

TEST(DataStream, ExactWritesRaiseWhenTheTargetTakesLess)
{
    CShortWriteOutputStream target;
    CDataOutputStream out(&target);
    // The target accepts 3 of the 4 bytes, which an exact write treats as a failure.
    EXPECT_THROW(out.Write(int32_t{1}), CIOException);
    EXPECT_EQ(out.Write("ab", 2), 1);  // a plain write reports what happened
}

TEST(DataStream, StreamsWithoutSourceOrTargetRaise)
{
    CDataInputStream in;
    CDataOutputStream out;
    uint16_t value = 0;
    EXPECT_THROW(in.Read(value), CIOException);
    EXPECT_THROW(in.IsOpen(), CIOException);
    EXPECT_THROW(out.Write(value), CIOException);
    // Unlike reading and IsOpen, Seek and Tell answer -1 here instead of raising.
    EXPECT_EQ(in.Seek(kSeekBegin, 0), -1);  // seeking is the source's business
    EXPECT_EQ(in.Tell(), -1);
}

TEST(DataStream, TextUnitsReadUpToTheFirstZero)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t length;
        std::u16string text;
    };
    // The second case stops the text at the zero unit yet still consumes the 0x43 behind it. In
    // the third, 3D D8 00 DE is the surrogate pair D83D DE00, two units for one character.
    const Case cases[] = {
        {{0x41, 0, 0x42, 0, 0x43, 0}, 3, u"ABC"},
        {{0x41, 0, 0, 0, 0x43, 0}, 3, u"A"},
        {{0xE9, 0, 0x3D, 0xD8, 0, 0xDE}, 3, u"\u00E9\U0001F600"},
        {{}, 0, u""},
    };
    for (const Case& c : cases) {
        CBytesSource source(c.bytes);
        CDataInputStream in(&source.stream);
        CString text(u"old");
        // The text's own length tells ReadStringChars how many units to read when no count is
        // passed.
        text.SetLength(c.length);
        ReadStringChars(in, text);
        EXPECT_EQ(text.ToU16String(), c.text);
        EXPECT_EQ(source.stream.Tell(), c.length * 2);  // every unit is consumed
    }
}

TEST(DataStream, TextReadsThatRunShortOrAreTooLongRaiseAndChangeNothing)
{
    CBytesSource source({0x41, 0, 0x42, 0, 0x43});
    CDataInputStream in(&source.stream);
    CString text(u"keep");
    // "keep" has 4 units and so asks for 8 bytes, but the source holds 5.
    EXPECT_THROW(ReadStringChars(in, text), CIOException);
    EXPECT_EQ(text.ToU16String(), u"keep");

    // A hostile length fails when the data runs out, not by reserving it.
    source.stream.Seek(kSeekBegin, 0);
    EXPECT_THROW(ReadStringChars(in, text, std::numeric_limits<int32_t>::max() - 1), CIOException);
    EXPECT_THROW(ReadStringChars(in, text, -1), CIOException);
    EXPECT_EQ(text.ToU16String(), u"keep");
}

TEST(DataStream, TextWrittenUnitByUnitReadsBack)
{
    CMemoryIOStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    CString written(u"h\u00E9llo");
    AppendCharsToWriter(out, written);
    // Five units of two bytes each; é is a single unit.
    EXPECT_EQ(memory.GetSize(), 10);  // no terminator

    CDataInputStream in(memory.GetInputStream());
    CString read;
    // Neither length nor terminator was written, so the reader must be given the count.
    ReadStringChars(in, read, 5);
    EXPECT_EQ(read, written);
}

TEST(DataStream, HeapKindsRefuseSixtyFourBitValuesWithoutTouchingTheData)
{
    CBytesSource source({1, 2, 3, 4, 5, 6, 7, 8, 9});
    CHeapDataInputStream in(&source.stream);
    int64_t wide = 0;
    EXPECT_THROW(in.Read(wide), CIOException);
    // The refusal comes before any byte is taken, so the next read starts at the first byte and
    // gets 01 02 03 04.
    EXPECT_EQ(source.stream.Tell(), 0);
    uint32_t narrow = 0;
    in.Read(narrow);
    EXPECT_EQ(narrow, 0x04030201u);

    CMemoryIOStream memory;
    CHeapDataOutputStream out(memory.GetOutputStream());
    EXPECT_THROW(out.Write(int64_t{1}), CIOException);
    out.Write(uint8_t{9});
    // Only the single byte arrived; the refused 64-bit value left nothing behind.
    EXPECT_EQ(memory.GetSize(), 1);

    // Create makes a stream of the same kind.
    std::unique_ptr<CDataInputStream> heapCopy = in.Create(&source.stream);
    EXPECT_NE(dynamic_cast<CHeapDataInputStream*>(heapCopy.get()), nullptr);
    EXPECT_EQ(heapCopy->GetSource(), &source.stream);
    CDataInputStream plain;
    // The counterpart: a plain stream must not create a heap one.
    EXPECT_EQ(dynamic_cast<CHeapDataInputStream*>(plain.Create().get()), nullptr);
    EXPECT_NE(dynamic_cast<CHeapDataOutputStream*>(out.Create().get()), nullptr);
}

TEST(DataStream, NamesCopyOutOnlyIntoRoomEnoughForThem)
{
    CDataInputStream in;
    CDataOutputStream out;
    in.SetName(u"abc");
    out.SetName(u"abc");
    // The x's show which places a call wrote and which it left alone.
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_THROW(in.GetName(buffer, 2), CIOException);
    EXPECT_THROW(out.GetName(buffer, 2), CIOException);

    in.GetName(buffer, 5);  // the input side never terminates
    EXPECT_EQ(std::u16string(buffer, 5), u"abcxx");
    // Room for 3 holds the name exactly, so no terminator is written and the x at index 3 stays.
    out.GetName(buffer, 3);  // the output side terminates only when it fits
    EXPECT_EQ(std::u16string(buffer, 5), u"abcxx");
    out.GetName(buffer, 5);
    // With room for 5 the terminator lands at index 3 and the last x survives. The length is given
    // because the expected text contains a zero.
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"abc\0x", 5));

    // A copied stream carries the name along.
    CDataInputStream copy(in);
    copy.GetName(buffer, 5);
    EXPECT_EQ(std::u16string(buffer, 3), u"abc");
}

}  // namespace

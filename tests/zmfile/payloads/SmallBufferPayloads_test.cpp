// Animation, sound, text and font payloads: layouts the writers never make,
// and what the readers refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bytes/ZCompress.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"

namespace {

using namespace payloadtest;

// A payload a reader refuses, and why.
struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
};

// Compresses without any size field, because the records differ in where they keep the sizes:
// sound data has them in front of the bytes, a font keeps its uncompressed size in a record of its
// own.
Bytes Packed(const Bytes& plain)
{
    uint32_t size = ZCompressBound(static_cast<uint32_t>(plain.size()));
    Bytes packed(size);
    EXPECT_TRUE(ZCompress(static_cast<uint32_t>(plain.size()), plain.data(), size, packed.data()));
    packed.resize(size);
    return packed;
}

// The fields stand in the order of a 5002 record: 4 + 3 * 4 = 16 bytes.
struct Key {
    int32_t time;
    float value;
    float control1;
    float control2;
};

// 4100 .. 4199, 3999 around the given keys, all 5002 of length 16.
Bytes AnimPayload(const std::vector<Key>& keys)
{
    // The key count stands before the key records and is taken from the vector, so this helper
    // cannot make a wrong count; the refusal cases write theirs by hand.
    CZmFileBuilder f;
    f.BufferHeader(4, 2).Record(4100, 0).Long(4101, 0).Open(4102).I32(static_cast<int32_t>(keys.size()));
    for (const Key& k : keys)
        f.U16(5002).I32(16).I32(k.time).F32(k.value).F32(k.control1).F32(k.control2);
    f.Close().Float(4103, 0).Record(4199, 0).Record(3999, 0);
    return f.Data();
}

// Returns null when the payload is refused, since the parser throws before the node is assigned.
// Pass outcome to learn the reason; otherwise test the pointer before using it.
std::unique_ptr<CCFAnimBufferNode> ReadAnim(const Bytes& bytes, std::string* outcome = nullptr)
{
    std::unique_ptr<CCFAnimBufferNode> node;
    CReadResult result = ReadPayload(bytes, [&](CRecordInput& in, int32_t) { node = AnimBufferParser(in); });
    if (outcome)
        *outcome = result.outcome;
    return node;
}

// Both control values of a segment sit in the key that starts it. For 0 -> 60 the straight line
// has them at the thirds, 20 and 40, which gives eases of 0; controls at the end values, 0 and 60,
// give 100. The eases must be worked out after sorting, since the segment runs to the next key in
// time and not to the next one in the file.
TEST(AnimBufferPayload, KeysSortedByTimeAndEasesDerived)
{
    // In time order this is 0, 1020, 1020, 6020. The two keys at 1020 have the same value and
    // differ in their control values, 20 and 60, which shows whether their order was kept.
    auto node = ReadAnim(AnimPayload({{6020, 5, 0, 0}, {0, 0, 0, 60}, {1020, 60, 20, 40}, {1020, 60, 60, 60}}));
    ASSERT_TRUE(node);
    ASSERT_EQ(node->GetKeyCount(), 4);
    // Stable: the two keys at 1020 keep their file order.
    EXPECT_EQ(node->GetKey(0)->time, 0);
    EXPECT_EQ(node->GetKey(1)->control1, 20.0f);
    EXPECT_EQ(node->GetKey(2)->control1, 60.0f);
    EXPECT_EQ(node->GetKey(3)->time, 6020);
    // 0 -> 60 with control values at the ends: full eases.
    EXPECT_EQ(node->GetKey(0)->easeOut, 100);
    EXPECT_EQ(node->GetKey(0)->easeIn, 100);
    // 60 -> 60: no segment to ease, whatever the control values.
    EXPECT_EQ(node->GetKey(1)->easeOut, 0);
    EXPECT_EQ(node->GetKey(1)->easeIn, 0);
    // The last key keeps what its 5002 record gave it.
    EXPECT_EQ(node->GetKey(3)->easeIn, -1);
    EXPECT_EQ(node->GetKey(3)->easeOut, -1);

    // Control values on the straight line give eases just below zero: 0.
    node = ReadAnim(AnimPayload({{0, 0, 20, 40}, {1000, 60, 0, 0}}));
    EXPECT_EQ(node->GetKey(0)->easeOut, 0);
    EXPECT_EQ(node->GetKey(0)->easeIn, 0);
}

TEST(AnimBufferPayload, KeyRecordForms)
{
    CZmFileBuilder f;
    // Revision 1, and none of the records 4100, 4101, 4103 and 4199: the key list and the closing
    // 3999 are enough for the reader.
    f.BufferHeader(4, 1).Open(4102).I32(3);
    // A 5001 record has a time and a value, 8 bytes in all, so its control values read as -1.
    f.U16(5001).I32(8).I32(0).F32(1);
    // The two bytes beyond the usual 16 are a flag, and its 7 is read as 1. The length tells the
    // two forms apart; a reader that ignored it would start the next key two bytes early.
    f.U16(5002).I32(18).I32(10).F32(2).F32(3).F32(4).U16(7);
    f.U16(5002).I32(16).I32(20).F32(5).F32(6).F32(7);
    f.Close().Record(3999, 0);
    auto node = ReadAnim(f.Data());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetKey(0)->control1, -1.0f);
    EXPECT_EQ(node->GetKey(1)->fromCurrent, 1);
    EXPECT_EQ(node->GetKey(2)->fromCurrent, 0);
    // The last field of the last key is right only if the longer record before it was consumed in
    // full.
    EXPECT_EQ(node->GetKey(2)->control2, 7.0f);
}

TEST(AnimBufferPayload, RefusedPayloads)
{
    auto build = [](auto fill) {
        CZmFileBuilder f;
        fill(f);
        return f.Data();
    };
    // Each payload is sound up to the point its name tells, so that the reader gets as far as the
    // check in question. The key count of 1000 comes with no keys at all, and must be refused from
    // the count against the bytes left.
    const Case cases[] = {
        {"kind not 4", build([](CZmFileBuilder& f) { f.BufferHeader(1, 2).Record(3999, 0); }),
         "an animation payload of another kind"},
        {"revision above 2", build([](CZmFileBuilder& f) { f.BufferHeader(4, 3).Record(3999, 0); }),
         "an animation payload of a newer revision"},
        {"4199 without 3999", build([](CZmFileBuilder& f) { f.BufferHeader(4, 2).Record(4199, 0).Record(4103, 0); }),
         "a key section's end without the payload's end"},
        {"unknown record", build([](CZmFileBuilder& f) { f.BufferHeader(4, 2).Record(4104, 0); }),
         "an unknown animation record"},
        {"unknown key record", build([](CZmFileBuilder& f) {
             f.BufferHeader(4, 2).Open(4102).I32(1).U16(5003).I32(8).I32(0).F32(0).Close();
         }),
         "an unknown animation key record"},
        {"key count beyond the payload",
         build([](CZmFileBuilder& f) { f.BufferHeader(4, 2).Open(4102).I32(1000).Close().Record(3999, 0); }),
         "a count or size beyond the payload"},
        {"negative key count",
         build([](CZmFileBuilder& f) { f.BufferHeader(4, 2).Open(4102).I32(-1).Close().Record(3999, 0); }),
         "a negative key count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        ReadAnim(c.bytes, &outcome);
        EXPECT_EQ(outcome, std::string("0x80004005: ") + c.reason);
    }
}

// Sound payloads here have no closing 3999 record, so the parser is given the payload's length. As
// with ReadAnim, a refused payload returns null.
std::unique_ptr<CCFSoundBufferNode> ReadSound(const Bytes& bytes, std::string* outcome = nullptr)
{
    std::unique_ptr<CCFSoundBufferNode> node;
    CReadResult result =
        ReadPayload(bytes, [&](CRecordInput& in, int32_t length) { node = SoundBufferParser(in, length); });
    if (outcome)
        *outcome = result.outcome;
    return node;
}

TEST(SoundBufferPayload, RawSamplesBecomeAWaveFile)
{
    const Bytes samples = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes packed = Packed(samples);
    CZmFileBuilder f;
    // Format 1 means raw samples, described by records in a fixed order: 14102 is the channel
    // count, 14103 the sample rate and 14104 the bits in a sample.
    f.BufferHeader(32, 1).Long(8000, 1).Long(14100, 0).Long(14102, 2).Long(14103, 22050).Long(14104, 16).Long(14105, 0);
    // The uncompressed size comes first, then the packed size, then the packed bytes.
    f.Open(14101).U32(8).U32(static_cast<uint32_t>(packed.size())).Bytes(packed).Close();
    auto node = ReadSound(f.Data());
    ASSERT_TRUE(node);
    CZmFileBuilder wave;
    // The RIFF size leaves out its own eight bytes: 36 bytes of headers and 8 of samples give 44.
    wave.Bytes(Bytes{'R', 'I', 'F', 'F'}).U32(44).Bytes(Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}).U32(16);
    // Two channels of 16 bits make a frame of 2 * 2 = 4 bytes, and 22050 frames a second make
    // 88200 bytes a second.
    wave.U16(1).U16(2).U32(22050).U32(88200).U16(4).U16(16).Bytes(Bytes{'d', 'a', 't', 'a'}).U32(8).Bytes(samples);
    EXPECT_EQ(Bytes(node->GetData(), node->GetData() + node->GetSize()), wave.Data());
}

TEST(SoundBufferPayload, IncompressibleFileStoredAsItIs)
{
    CCFSoundBufferNode node;
    node.Allocate(64);
    // 37 is odd, so the 64 values are all different modulo 256, and there is no repetition for the
    // compressor to use.
    for (int32_t i = 0; i < 64; ++i)
        node.GetData()[i] = static_cast<uint8_t>(i * 37 + 11);
    Bytes bytes = Written([&](CDataOutputStream& out) { SoundBufferWriter(node, out); });
    CZmFileBuilder expected;
    // Format 3 is a whole stored file. The uncompressed form is 14301, with one size; 14302 would
    // have two, the uncompressed and the packed one.
    expected.BufferHeader(32, 1).Long(8000, 3).Long(14300, 0).Open(14301).U32(64);
    expected.Bytes(Bytes(node.GetData(), node.GetData() + 64)).Close();
    EXPECT_EQ(bytes, expected.Data());
}

TEST(SoundBufferPayload, RefusedPayloads)
{
    const Bytes packed = Packed(Bytes(100, 9));
    // Begins a valid payload of format 3, so that the case supplies the data record alone. Cases
    // that go wrong earlier use build and write their own header.
    auto stored = [&](auto fill) {
        CZmFileBuilder f;
        f.BufferHeader(32, 1).Long(8000, 3).Long(14300, 0);
        fill(f);
        return f.Data();
    };
    auto build = [](auto fill) {
        CZmFileBuilder f;
        fill(f);
        return f.Data();
    };
    // Format 2 has a refusal of its own, apart from the unknown format 4. Revision -1 is refused
    // with the same reason as revision 2, so a check for values above 1 would not be enough.
    const Case cases[] = {
        {"kind not 32", build([](CZmFileBuilder& f) { f.BufferHeader(4, 1).Long(8000, 3); }),
         "a sound payload of another kind"},
        {"revision 2", build([](CZmFileBuilder& f) { f.BufferHeader(32, 2).Long(8000, 3); }),
         "a sound payload of a newer revision"},
        {"negative revision", build([](CZmFileBuilder& f) { f.BufferHeader(32, -1).Long(8000, 3); }),
         "a sound payload of a newer revision"},
        {"first record not 8000", build([](CZmFileBuilder& f) { f.BufferHeader(32, 1).Long(8001, 3); }),
         "a sound record missing or out of order"},
        {"storage format 2", build([](CZmFileBuilder& f) { f.BufferHeader(32, 1).Long(8000, 2); }),
         "sound storage format 2, which is not read"},
        {"storage format 4", build([](CZmFileBuilder& f) { f.BufferHeader(32, 1).Long(8000, 4); }),
         "an unknown sound storage format"},
        {"raw samples out of order", build([](CZmFileBuilder& f) {
             // The rate comes before the channel count. The records carry their own ids, yet the
             // reader insists on the order.
             f.BufferHeader(32, 1).Long(8000, 1).Long(14100, 0).Long(14103, 1).Long(14102, 1);
         }),
         "a sound record missing or out of order"},
        {"stored form without 14300",
         build([](CZmFileBuilder& f) { f.BufferHeader(32, 1).Long(8000, 3).Long(14301, 0); }),
         "a sound record missing or out of order"},
        {"stored form without its data", stored([](CZmFileBuilder& f) { f.Long(14303, 0); }),
         "a stored sound without its data record"},
        {"stored size beyond the payload", stored([](CZmFileBuilder& f) { f.Open(14301).U32(1000).Fill(10).Close(); }),
         "a count or size beyond the payload"},
        {"compressed size beyond the payload",
         stored([&](CZmFileBuilder& f) { f.Open(14302).U32(100).U32(1000).Bytes(packed).Close(); }),
         "a count or size beyond the payload"},
        {"data that does not uncompress",
         stored([](CZmFileBuilder& f) { f.Open(14302).U32(100).U32(8).Fill(8, 0x55).Close(); }),
         "sound data that does not uncompress"},
        {"size its data could never give", stored([&](CZmFileBuilder& f) {
             // The packed bytes are valid and give 100 bytes. The claimed size must be refused
             // without first allocating two gigabytes for it.
             f.Open(14302).U32(0x7FFFFFFF).U32(static_cast<uint32_t>(packed.size())).Bytes(packed).Close();
         }),
         "sound data that does not uncompress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        ReadSound(c.bytes, &outcome);
        EXPECT_EQ(outcome, std::string("0x80004005: ") + c.reason);
    }
}

// The font parser also takes the length, as its payloads end where their bytes end and not at a
// closing record.
std::unique_ptr<CCFFontBufferNode> ReadFont(const Bytes& bytes, std::string* outcome = nullptr)
{
    std::unique_ptr<CCFFontBufferNode> node;
    CReadResult result =
        ReadPayload(bytes, [&](CRecordInput& in, int32_t length) { node = FontBufferParser(in, length); });
    if (outcome)
        *outcome = result.outcome;
    return node;
}

TEST(FontBufferPayload, RecordsInAnyOrderOthersSkipped)
{
    const Bytes file = {'O', 'T', 'T', 'O', 0, 1, 0, 0};
    CZmFileBuilder f;
    // The packed data comes before its size in 16002, so it cannot be unpacked when it is met; the
    // reader must keep it until the records are through. 16009 is skipped by its length.
    f.BufferHeader(1024, 1).Open(16001).Bytes(Packed(file)).Close().Open(16009).Fill(3).Close();
    f.Long(16002, 8).Long(16003, 2).Text(16000, u"Sans");
    // The node lives inside the callback, so it is checked there; the outcome and the bytes
    // consumed are checked afterwards.
    CReadResult result = ReadPayload(f.Data(), [&](CRecordInput& in, int32_t length) {
        auto node = FontBufferParser(in, length);
        EXPECT_EQ(node->GetName().ToText(), u"Sans");
        EXPECT_EQ(node->GetStyle(), 2);
        EXPECT_EQ(Bytes(node->GetData(), node->GetData() + node->GetDataSize()), file);
    });
    EXPECT_EQ(result.outcome, "ok");
    // Ending exactly at the payload's size shows that the name, which is the last record, was
    // taken and nothing beyond it.
    EXPECT_EQ(result.consumed, f.Size());
}

TEST(FontBufferPayload, RefusedPayloads)
{
    const Bytes packed = Packed(Bytes(50, 1));
    auto font = [](auto fill) {
        CZmFileBuilder f;
        f.BufferHeader(1024, 1);
        fill(f);
        return f.Data();
    };
    // A size of 0 counts as no size at all. The last case claims 1000 bytes where 10 follow, and
    // must be stopped by the payload's end and not by the decompressor.
    const Case cases[] = {
        {"no size", font([&](CZmFileBuilder& f) { f.Open(16001).Bytes(packed).Close(); }), "a font without its size"},
        {"size 0", font([&](CZmFileBuilder& f) { f.Long(16002, 0).Open(16001).Bytes(packed).Close(); }),
         "a font without its size"},
        {"no data", font([](CZmFileBuilder& f) { f.Long(16002, 50); }), "a font without its data"},
        {"data that does not uncompress",
         font([](CZmFileBuilder& f) { f.Long(16002, 50).Open(16001).Fill(9, 7).Close(); }),
         "font data that does not uncompress"},
        {"size its data could never give",
         font([&](CZmFileBuilder& f) { f.Long(16002, 0x7FFFFFFF).Open(16001).Bytes(packed).Close(); }),
         "font data that does not uncompress"},
        {"record beyond the payload", font([](CZmFileBuilder& f) { f.Record(16001, 1000).Fill(10); }),
         "a count or size beyond the payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        ReadFont(c.bytes, &outcome);
        EXPECT_EQ(outcome, std::string("0x80004005: ") + c.reason);
    }
    // A node without a font file would be written as a payload no reader takes.
    CReadResult written = ReadPayload({}, [](CRecordInput&, int32_t) {
        Written([](CDataOutputStream& out) { FontBufferWriter(CCFFontBufferNode(), out); });
    });
    EXPECT_EQ(written.outcome, "0x80004005: a font node without a font file");
}

TEST(TextBufferPayload, AnyRecordsAfterTheHeaderAreSkipped)
{
    CZmFileBuilder f;
    // The 20 bytes in 7000 are skipped by the record's length, and the 3999 behind it is passed
    // over like any other record, up to the payload's end.
    f.BufferHeader(8, 1).Open(7000).Fill(20).Close().Record(3999, 0);
    CReadResult result =
        ReadPayload(f.Data(), [](CRecordInput& in, int32_t length) { EXPECT_TRUE(TextBufferParser(in, length)); });
    EXPECT_EQ(result.outcome, "ok");
    EXPECT_EQ(result.consumed, f.Size());

    CZmFileBuilder bad;
    // Skipping is still checked against the payload: 100 bytes are claimed and 20 are there.
    bad.BufferHeader(8, 1).Record(7000, 100).Fill(20);
    EXPECT_EQ(ReadPayload(bad.Data(), [](CRecordInput& in, int32_t length) { TextBufferParser(in, length); }).outcome,
              "0x80004005: a count or size beyond the payload");
}

}  // namespace

// Every buffer payload kind: what a writer makes reads back as an equal node,
// and any cut of it fails with the system's error without touching a byte
// after the payload.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/PayloadRecords.h"
#include "zmfile/payloads/ScriptBufferWholePayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"

namespace {

using namespace payloadtest;

// Modes are compared first because they decide what may be asked next: the primitive's values can
// be read only in primitive mode. Nodes in any other mode are compared array by array, so two
// empty ones are equal through their zero counts.
bool SameModel(const CCFModelBufferNode& a, const CCFModelBufferNode& b)
{
    if (a.GetMode() != b.GetMode())
        return false;
    if (a.GetMode() == kModelModePrimitive) {
        int32_t wa, aa, ba, wb, ab, bb;
        a.GetPrimitive(wa, aa, ba);
        b.GetPrimitive(wb, ab, bb);
        return wa == wb && aa == ab && ba == bb;
    }
    // Checks the counts before touching an element, since the getters throw for an index outside
    // their array. An index below the shared count is then valid in both nodes.
    auto same = [](int32_t n, int32_t m, auto get) {
        if (n != m)
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!get(i))
                return false;
        return true;
    };
    // Scratch space for the getters, which copy out through a reference. In the lambdas below the
    // comma operator runs both getters and then yields the comparison, and && stops at the first
    // array that differs.
    CCFModelVector va, vb;
    CCFModelTexCoord ta, tb;
    CCFModelFace fa, fb;
    CCFModelSubset sa, sb;
    return same(a.GetPositionCount(), b.GetPositionCount(),
                [&](int32_t i) { return a.GetPosition(i, va), b.GetPosition(i, vb), va == vb; }) &&
           same(a.GetNormalCount(), b.GetNormalCount(),
                [&](int32_t i) { return a.GetNormal(i, va), b.GetNormal(i, vb), va == vb; }) &&
           same(a.GetTexCoordCount(), b.GetTexCoordCount(),
                [&](int32_t i) { return a.GetTexCoord(i, ta), b.GetTexCoord(i, tb), ta == tb; }) &&
           same(a.GetFaceCount(), b.GetFaceCount(),
                [&](int32_t i) { return a.GetFace(i, fa), b.GetFace(i, fb), fa == fb; }) &&
           same(a.GetSubsetCount(), b.GetSubsetCount(),
                [&](int32_t i) { return a.GetSubset(i, sa), b.GetSubset(i, sb), sa == sb; });
}

// Whole keys are compared, eases included, and floats exactly. A node that is to match its read
// copy must therefore already have the eases the reader derives; see MakeAnim.
bool SameAnim(const CCFAnimBufferNode& a, const CCFAnimBufferNode& b)
{
    if (a.GetKeyCount() != b.GetKeyCount())
        return false;
    for (int32_t i = 0; i < a.GetKeyCount(); ++i)
        if (!(*a.GetKey(i) == *b.GetKey(i)))
            return false;
    return true;
}

bool SameSound(const CCFSoundBufferNode& a, const CCFSoundBufferNode& b)
{
    // The size test comes first because std::equal takes no end for the second range. A size of 0
    // ends the comparison before the data pointers are used, as a node without samples has a null
    // one.
    return a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 || std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData()));
}

bool SameFont(const CCFFontBufferNode& a, const CCFFontBufferNode& b)
{
    // Equal sizes must be established before std::equal runs, or it could read past the end of the
    // second font's data.
    return a.GetName() == b.GetName() && a.GetStyle() == b.GetStyle() && a.GetDataSize() == b.GetDataSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetDataSize(), b.GetData());
}

// Behaviour nodes have no comparison of their own: equal nodes write equal bytes.
bool SameScript(const CCFScriptBufferNode& a, const CCFScriptBufferNode& b)
{
    // Nodes are compared through WriteScriptBufferPayload, so equality covers exactly what that
    // function writes.
    auto bytes = [](const CCFScriptBufferNode& node) {
        return Written([&](CDataOutputStream& out) { WriteScriptBufferPayload(node, out); });
    };
    return bytes(a) == bytes(b);
}

std::shared_ptr<CCFScriptBufferNode> MakeScript()
{
    auto node = std::make_shared<CCFScriptBufferNode>();
    node->m_BehaviorName = CCFWideString(u"Spin");
    node->m_ScriptText = CCFWideString(u"function step() { return 1 < 2; }");
    return node;
}

std::unique_ptr<CCFModelBufferNode> MakeMesh()
{
    // A quad of two triangles, one subset, arrays parallel as stored.
    auto node = std::make_unique<CCFModelBufferNode>();
    node->AllocPositions(4);
    node->AllocNormals(4);
    node->AllocTexCoords(4);
    // The low bit of i gives x and the next bit y, so vertices 0 to 3 are (0,0), (1,0), (0,1) and
    // (1,1). The second texture coordinate runs against y: vertex 2 has y 1 and gets 0.
    for (int32_t i = 0; i < 4; ++i) {
        node->SetPosition(i, {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.5f});
        node->SetNormal(i, {0, 0, -1});
        node->SetTexCoord(i, {static_cast<float>(i & 1), 1.0f - static_cast<float>(i >> 1)});
    }
    node->AllocFaces(2);
    // The triangles share the edge between vertices 1 and 2. The second starts 2, 1 so that both
    // wind the same way round. The three index triples of a face are equal because position,
    // normal and texture coordinate i belong to the same vertex.
    node->SetFace(0, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    node->SetFace(1, {{2, 1, 3}, {2, 1, 3}, {2, 1, 3}});
    node->AllocSubsets(1);
    node->SetSubset(0, {0, 2});
    return node;
}

std::unique_ptr<CCFAnimBufferNode> MakeAnim()
{
    auto node = std::make_unique<CCFAnimBufferNode>();
    // Control values sit on the line at one and two thirds of a segment when there is no ease.
    // From 0 to 60 those points are 20 and 40, so controls 10 and 50 lie halfway to the end values
    // and give eases of about 50. From 60 to 15 the thirds are 45 and 30, just the controls given,
    // so the second segment has eases of about 0.
    node->AllocKeys(3);
    *node->GetKey(0) = {0, 0.0f, 0, 0, 10.0f, 50.0f, 0};
    *node->GetKey(1) = {1020, 60.0f, 0, 0, 45.0f, 30.0f, 1};
    // A last key read from a 5002 record has no segment: eases -1.
    *node->GetKey(2) = {6020, 15.0f, -1, -1, -1.0f, -1.0f, 0};
    // The reader derives the eases; the node written carries the same.
    node->DeriveEases();
    return node;
}

// Nothing but the bytes differs between the two kinds of node: no setting tells the writer which
// form to use. The "compressed" and "stored" cases rest on how well the content packs.
std::unique_ptr<CCFSoundBufferNode> MakeSound(bool compressible)
{
    auto node = std::make_unique<CCFSoundBufferNode>();
    node->Allocate(600);
    uint32_t state = 12345;
    for (int32_t i = 0; i < 600; ++i) {
        // A generator with a fixed start, so the bytes are the same on every run; unsigned
        // arithmetic wraps without undefined behaviour. Its top byte gives noise that hardly
        // packs, while i / 50 gives twelve runs of 50 equal bytes, with values 0 to 11.
        state = state * 1103515245u + 12345u;
        node->GetData()[i] = compressible ? static_cast<uint8_t>(i / 50) : static_cast<uint8_t>(state >> 24);
    }
    return node;
}

std::unique_ptr<CCFFontBufferNode> MakeFont()
{
    auto node = std::make_unique<CCFFontBufferNode>();
    node->SetName(CCFWideString(u"Serif Bold"));
    node->SetStyle(3);
    std::vector<uint8_t> file(300);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i % 7);
    // The node keeps its own copy of the bytes, so the local vector may go away on return.
    node->SetData(file.data(), static_cast<int32_t>(file.size()));
    return node;
}

// One row of the round-trip and cut tests. The payload is written once, when the row is made, and
// can then be read any number of times, whole or cut.
struct PayloadCase {
    std::string name;
    Bytes bytes;
    // Reads a node and tells whether it equals the one written.
    std::function<bool(CRecordInput&, int32_t)> readsBackEqual;
};

// Node is deduced from both the shared_ptr and the writer's parameter, and deduction does no
// conversions. That is why Cases() turns the unique_ptr results into shared_ptr explicitly before
// passing them.
template <class Node, class Parse, class Same>
PayloadCase MakeCase(std::string name, std::shared_ptr<Node> node, void (*write)(const Node&, CDataOutputStream&),
                     Parse parse, Same same)
{
    Bytes bytes = Written([&](CDataOutputStream& out) { write(*node, out); });
    // The closure shares ownership of the node, which must outlive this call because the
    // comparison happens only when a test runs the case. If parse throws, no comparison is made
    // and the exception goes to the caller.
    return {name, bytes, [node, parse, same](CRecordInput& in, int32_t length) {
                auto read = parse(in, length);
                return same(*node, *read);
            }};
}

std::vector<PayloadCase> Cases()
{
    // These two parsers take no length, so the lambdas drop it to fit the (input, length) call
    // made in MakeCase.
    auto model = [](CRecordInput& in, int32_t) { return ModelBufferParser(in); };
    auto anim = [](CRecordInput& in, int32_t) { return AnimBufferParser(in); };
    auto primitive = std::make_shared<CCFModelBufferNode>();
    primitive->ResetToPrimitive(kPrimitiveSphere, 24, 0);
    auto emptyAnim = std::make_shared<CCFAnimBufferNode>();
    auto text = std::make_shared<CCFTextBufferNode>();
    return {
        MakeCase("model-primitive", primitive, ModelBufferWriter, model, SameModel),
        MakeCase("model-arrays", std::shared_ptr<CCFModelBufferNode>(MakeMesh()), ModelBufferWriter, model, SameModel),
        MakeCase("animation", std::shared_ptr<CCFAnimBufferNode>(MakeAnim()), AnimBufferWriter, anim, SameAnim),
        MakeCase("animation-empty", emptyAnim, AnimBufferWriter, anim, SameAnim),
        MakeCase("sound-compressed", std::shared_ptr<CCFSoundBufferNode>(MakeSound(true)), SoundBufferWriter,
                 SoundBufferParser, SameSound),
        MakeCase("sound-stored", std::shared_ptr<CCFSoundBufferNode>(MakeSound(false)), SoundBufferWriter,
                 SoundBufferParser, SameSound),
        MakeCase("text", text, TextBufferWriter, TextBufferParser,
                 [](const CCFTextBufferNode&, const CCFTextBufferNode& read) { return read.m_Pixels.empty(); }),
        MakeCase("font", std::shared_ptr<CCFFontBufferNode>(MakeFont()), FontBufferWriter, FontBufferParser, SameFont),
        MakeCase("behaviour", MakeScript(), WriteScriptBufferPayload, ScriptBufferParser, SameScript),
    };
}

TEST(BufferPayloads, WrittenNodesReadBackEqualTakingExactlyThePayload)
{
    for (const PayloadCase& c : Cases()) {
        // Both ways of feeding the input must give the same result, so a reader may not depend on
        // how the bytes are handed over.
        for (bool trickle : {false, true}) {
            SCOPED_TRACE(c.name + (trickle ? " trickled" : ""));
            // Starts false in each round, so a read that throws before comparing cannot pass on an
            // earlier result.
            bool equal = false;
            CReadResult result = ReadPayload(
                c.bytes, [&](CRecordInput& in, int32_t length) { equal = c.readsBackEqual(in, length); }, trickle);
            EXPECT_EQ(result.outcome, "ok");
            EXPECT_TRUE(equal);
            EXPECT_EQ(result.consumed, c.bytes.size());
        }
    }
}

TEST(BufferPayloads, CutPayloadsFailWithoutReadingPastTheirEnd)
{
    for (const PayloadCase& c : Cases()) {
        // A 46-byte header is made of records of 16, 10, 10 and 10 bytes. Cut at 5 the first
        // record's own 6-byte start is incomplete, 30 falls in the start of the third record, 45
        // loses the last header byte, 46 ends right after the header and 52 allows 6 bytes more.
        // The cuts counted from the size strike the body; those not below the size are skipped, as
        // they would cut nothing.
        const size_t size = c.bytes.size();
        for (size_t cut :
             {size_t{0}, size_t{5}, size_t{30}, size_t{45}, size_t{46}, size_t{52}, size / 2, size - 7, size - 1}) {
            // A text payload is its header alone: 46 bytes of it are whole.
            if (cut >= size || (c.name == "text" && cut == 46))
                continue;
            // A behaviour body runs to the payload's end with no size of its
            // own: zlib data cut inside its checksum still gives every byte
            // wanted, which the zlib block rule accepts.
            if (c.name == "behaviour" && cut == size - 1)
                continue;
            SCOPED_TRACE(c.name + " cut at " + std::to_string(cut));
            Bytes part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            CReadResult result =
                ReadPayload(part, [&](CRecordInput& in, int32_t length) { c.readsBackEqual(in, length); });
            // Which error appears depends on where the cut falls: running out between or at the
            // start of records can show as "io", while a reader that notices missing data reports
            // the system's code. Both count as a clean refusal, but success does not.
            EXPECT_TRUE(result.outcome == "io" || result.outcome.starts_with("0x80004005")) << result.outcome;
            EXPECT_LE(result.consumed, cut);
        }
    }
}

TEST(BufferPayloads, DataCutShortInsideARecordIsThePayloadsFailure)
{
    // A file that ends inside a record's data: the readers whose records say
    // how much data follows fail with the system's error, not the stream's.
    const Bytes packedSamples = [] {
        // Built by hand to get samples in a 14101 record, which holds the unpacked size 400, the
        // packed size and the packed bytes. It comes last, so a cut counted from the end falls in
        // the packed data.
        CZmFileBuilder f;
        const Bytes samples(400, 3);
        Bytes packed;
        EXPECT_TRUE(DeflateBlock(samples.data(), static_cast<uint32_t>(samples.size()), packed));
        f.BufferHeader(32, 1)
            .Long(8000, 1)
            .Long(14100, 0)
            .Long(14102, 1)
            .Long(14103, 8000)
            .Long(14104, 8)
            .Long(14105, 0);
        f.Open(14101).U32(400).U32(static_cast<uint32_t>(packed.size())).Bytes(packed).Close();
        return f.Data();
    }();
    CZmFileBuilder text;
    // The text writer makes a header without a body, which leaves no record data to cut. This one
    // adds a 7000 record with 20 bytes.
    text.BufferHeader(8, 1).Open(7000).Fill(20).Close();
    CZmFileBuilder fontWithOther;
    // The font itself stays whole here: the cuts of 1 and 5 bytes fall within the 20 bytes of
    // record 16009. It shows that data the reader has no use for must still be present.
    fontWithOther.Bytes(Written([](CDataOutputStream& out) { FontBufferWriter(*MakeFont(), out); }));
    fontWithOther.Open(16009).Fill(20).Close();
    struct Case {
        std::string name;
        Bytes bytes;
        size_t tail;  // bytes after the record whose data is cut
        std::function<void(CRecordInput&, int32_t)> read;
    };
    auto sound = [](CRecordInput& in, int32_t length) { SoundBufferParser(in, length); };
    auto font = [](CRecordInput& in, int32_t length) { FontBufferParser(in, length); };
    const Case cases[] = {
        {"sound file compressed", Written([](CDataOutputStream& out) { SoundBufferWriter(*MakeSound(true), out); }), 0,
         sound},
        {"sound samples", packedSamples, 0, sound},
        {"text record", text.Data(), 0, [](CRecordInput& in, int32_t length) { TextBufferParser(in, length); }},
        {"font file", Written([](CDataOutputStream& out) { FontBufferWriter(*MakeFont(), out); }), 0, font},
        {"font record of no meaning", fontWithOther.Data(), 0, font},
        {"model block", Written([](CDataOutputStream& out) { ModelBufferWriter(*MakeMesh(), out); }), 12,
         [](CRecordInput& in, int32_t) { ModelBufferParser(in); }},
    };
    for (const Case& c : cases) {
        for (size_t missing : {size_t{1}, size_t{5}}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(missing) + " bytes missing");
            // Counts back over the whole records at the end and then into the data. For the model
            // block with 5 bytes missing, the cut is 12 + 5 = 17 bytes before the end; where the
            // tail is 0 the payload's last bytes go.
            const size_t cut = c.bytes.size() - c.tail - missing;
            // Takes the full bytes and the cut separately, unlike the test above, which hands
            // ReadPayload a shortened copy as if it were the whole payload.
            CReadResult result = ReadCutPayload(c.bytes, cut, c.read);
            EXPECT_EQ(result.outcome, "0x80004005: a record's data cut short");
            EXPECT_LE(result.consumed, cut);
        }
    }
}

// A round trip cannot notice a writer and a reader that changed in the same way, so this test
// fixes the bytes themselves. After the 46-byte header come records of 10, 10, 22, 6 and 6 bytes,
// 100 in all.
TEST(BufferPayloads, PrimitivePlaneIsWrittenAsStored)
{
    CCFModelBufferNode plane;
    plane.ResetToPrimitive(kPrimitivePlane, 1, 2);
    CZmFileBuilder expected;
    expected.BufferHeader(1, 3, 3);
    // Stops the test at once if the builder's header has another length, since comparing the body
    // would then tell little.
    ASSERT_EQ(expected.Size(), 46u);
    expected.Record(10000, 4).I32(0x20000004).Record(10100, 4).I32(1);
    expected.Record(10102, 16).I32(0).I32(2).I32(1).I32(0).Record(10199, 0).Record(3999, 0);
    EXPECT_EQ(Written([&](CDataOutputStream& out) { ModelBufferWriter(plane, out); }), expected.Data());
}

}  // namespace

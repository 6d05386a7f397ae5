/*
 * Builds model payloads byte by byte, reads them through ModelBufferParser and checks the node or
 * the refusal that comes back. A payload begins with Start, which writes the header and the form
 * word; records for either a primitive or a set of arrays follow, and compressed arrays are made
 * by Block and wrapped by AddBlockRecord. ReadModel leaves its node in g_Read, which the tests
 * then query, so it must run first and succeed. The last tests go the other way, through
 * ModelBufferWriter.
 */
#include "zmfile/payloads/ModelBufferPayload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bytes/ZCompress.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"

namespace {

using namespace payloadtest;

// Holds the node of the latest ReadModel call. The next call replaces it, so references into it do
// not outlive that call.
std::unique_ptr<CCFModelBufferNode> g_Read;

// Clears g_Read before reading, so that a refused payload leaves it null instead of showing the
// node of an earlier read. Check the outcome before using g_Read.
CReadResult ReadModel(const Bytes& bytes)
{
    g_Read.reset();
    return ReadPayload(bytes, [](CRecordInput& in, int32_t) { g_Read = ModelBufferParser(in); });
}

// The builder is returned by value, so a test can go on appending records. Bit 0x20000000 in the
// form word goes with primitive records here and 0x10000000 with array records; 0x1 alone is read
// as arrays too.
CZmFileBuilder Start(int32_t form, int32_t kind = 1)
{
    CZmFileBuilder f;
    f.BufferHeader(kind, 3, 3).Record(10000, 4).I32(form);
    return f;
}

// The uncompressed block: indices, then all positions, normals, texture
// coordinates as the layout flags say.
Bytes Block(const std::vector<uint16_t>& indices, int32_t vertices, uint32_t layout, uint32_t stride)
{
    CZmFileBuilder b;
    // Each part is preceded by its size in bytes, not by a count: three indices give 6, and three
    // vertices of stride 32 give 96.
    b.U32(static_cast<uint32_t>(2 * indices.size()));
    for (uint16_t index : indices)
        b.U16(index);
    // The stride is not derived from the layout, so the caller must pass a matching one: 12 for
    // positions alone, 12 + 12 + 8 = 32 with normals and texture coordinates.
    b.U32(static_cast<uint32_t>(vertices) * stride);
    for (int32_t i = 0; i < vertices; ++i)
        b.F32(static_cast<float>(i)).F32(1).F32(2);
    if (layout & 0x10)
        for (int32_t i = 0; i < vertices; ++i)
            b.F32(0).F32(0).F32(static_cast<float>(-i));
    if (layout & 0x100)
        for (int32_t i = 0; i < vertices; ++i)
            b.F32(0.5f).F32(static_cast<float>(i));
    return b.Data();
}

// A claimedSize of 0 writes the true uncompressed size; another value replaces it, which lets a
// test lie about the size while the packed bytes stay valid.
CZmFileBuilder& AddBlockRecord(CZmFileBuilder& f, const Bytes& plain, uint32_t layout, uint32_t version = 1,
                               uint32_t claimedSize = 0)
{
    // Goes in as the room available and comes back as the bytes used, hence the resize after
    // compressing.
    uint32_t packedSize = ZCompressBound(static_cast<uint32_t>(plain.size()));
    Bytes packed(packedSize);
    EXPECT_TRUE(ZCompress(static_cast<uint32_t>(plain.size()), plain.data(), packedSize, packed.data()));
    packed.resize(packedSize);
    // The 20 counts the five 32-bit fields ahead of the packed bytes: the length, the version, a
    // zero, the uncompressed size and the layout.
    f.Record(10204, packedSize + 20).U32(packedSize + 20).U32(version).U32(0);
    f.U32(claimedSize ? claimedSize : static_cast<uint32_t>(plain.size())).U32(layout).Bytes(packed);
    return f;
}

TEST(ModelBufferPayload, PrimitiveLayouts)
{
    {
        // Without the long-layout flag 10102 holds A alone; B stays -1.
        CZmFileBuilder f = Start(0x20000001);
        f.Record(10100, 4).I32(0).Record(10102, 4).I32(12).Record(10199, 0).Record(3999, 0);
        ASSERT_EQ(ReadModel(f.Data()).outcome, "ok");
        int32_t word, a, b;
        g_Read->GetPrimitive(word, a, b);
        EXPECT_EQ(word, 0x20000001);
        EXPECT_EQ(a, 12);
        EXPECT_EQ(b, -1);
    }
    {
        // A B field that is itself a primitive word means side mode 2.
        CZmFileBuilder f = Start(0x20000004);
        // The 1 in 10100 selects the long layout, so A and B come from 10101. Its second field
        // holds B and its third holds A, which gives A = 3; B repeats the word 0x20000004 and is
        // read as 2.
        f.Record(10100, 4).I32(1).Record(10101, 16).I32(0).I32(0x20000004).I32(3).I32(0).Record(3999, 0);
        ASSERT_EQ(ReadModel(f.Data()).outcome, "ok");
        int32_t word, a, b;
        g_Read->GetPrimitive(word, a, b);
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 2);
    }
}

TEST(ModelBufferPayload, ArrayRecordsReadByContent)
{
    // 10203 with count 3 says 24 and holds 28 bytes; a block of positions
    // only; a second block replaces the first.
    CZmFileBuilder f = Start(0x10000001);
    // The count 3 is followed by three pairs of integers: 4 + 3 * 8 = 28 bytes. A reader that
    // trusted the stated 24 would take the last integer for the start of the next record.
    f.Record(10200, 4).I32(3).Record(10203, 24).I32(3).I32(0).I32(1).I32(1).I32(0).I32(1).I32(1);
    // Nine indices make three faces, and the next block has one. The counts checked below would
    // show anything left over from this block, its normals and texture coordinates included.
    AddBlockRecord(f, Block({0, 1, 2, 2, 1, 3, 0, 0, 0}, 9, 0x111, 32), 0x111);
    AddBlockRecord(f, Block({0, 1, 2}, 3, 0x001, 12), 0x001);
    f.Record(10299, 0).Record(3999, 0);
    CReadResult result = ReadModel(f.Data());
    ASSERT_EQ(result.outcome, "ok");
    EXPECT_EQ(result.consumed, f.Size());
    EXPECT_EQ(g_Read->GetSubsetCount(), 3);
    EXPECT_EQ(g_Read->GetFaceCount(), 1);
    EXPECT_EQ(g_Read->GetPositionCount(), 3);
    EXPECT_EQ(g_Read->GetNormalCount(), 0);
    EXPECT_EQ(g_Read->GetTexCoordCount(), 0);
    CCFModelVector v;
    g_Read->GetPosition(2, v);
    EXPECT_EQ(v, (CCFModelVector{2, 1, 2}));
    CCFModelFace face;
    // The block stores one index triple for a face, and the reader fills all three triples of the
    // face from it, even though this block has no normals or texture coordinates.
    g_Read->GetFace(0, face);
    EXPECT_EQ(face, (CCFModelFace{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}));
}

TEST(ModelBufferPayload, UncompressedVertexRecords)
{
    // Bit 0x20 adds two floats of texture coordinates to each vertex. Without it the node still
    // has one texture coordinate for each vertex, with default values.
    for (int32_t flags : {0x7, 0x27}) {
        SCOPED_TRACE(flags);
        CZmFileBuilder f = Start(0x1);
        // The record lengths are written as 0 here and for 10202, so the reader must find the end
        // from the counts and the flags.
        f.Record(10201, 0).I32(2).I32(flags);
        for (int32_t i = 0; i < 2; ++i) {
            f.F32(static_cast<float>(i)).F32(0).F32(0).F32(0).F32(1).F32(0);
            if (flags & 0x20)
                f.F32(0.25f).F32(0.75f);
        }
        f.Record(10202, 0).I32(3).U16(1).U16(0).U16(1).Record(3999, 0);
        ASSERT_EQ(ReadModel(f.Data()).outcome, "ok");
        EXPECT_EQ(g_Read->GetTexCoordCount(), 2);
        CCFModelTexCoord t;
        g_Read->GetTexCoord(1, t);
        EXPECT_EQ(t, ((flags & 0x20) ? CCFModelTexCoord{0.25f, 0.75f} : CCFModelTexCoord{}));
        CCFModelVector n;
        g_Read->GetNormal(1, n);
        EXPECT_EQ(n, (CCFModelVector{0, 1, 0}));
    }
}

TEST(ModelBufferPayload, RefusedPayloads)
{
    // Starts an array payload and lets the case add what makes it wrong.
    auto arrays = [](auto fill) {
        CZmFileBuilder f = Start(0x10000001);
        fill(f);
        return f.Data();
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const Bytes oneFace = Block({0, 1, 2}, 3, 0x111, 32);
    const Case cases[] = {
        {"kind not 1", Start(0x20000001, 4).Record(10102, 4).I32(1).Record(3999, 0).Data(),
         "a model payload of another kind"},
        {"first record not 10000",
         [] {
             CZmFileBuilder f;
             f.BufferHeader(1, 3, 3).Record(10200, 4).I32(3);
             return f.Data();
         }(),
         "a model payload without its form record"},
        {"form word without a form", Start(0x2).Record(3999, 0).Data(), "a model of an unknown form"},
        {"unknown primitive record", Start(0x20000001).Record(10200, 0).Data(),
         "an unknown record in a model primitive"},
        {"primitive without A", Start(0x20000001).Record(10100, 4).I32(1).Record(3999, 0).Data(),
         "a model primitive without its size"},
        {"unknown array record", arrays([](CZmFileBuilder& f) { f.Record(10205, 0); }),
         "an unknown record among a model's arrays"},
        {"block version not 1",
         arrays([&](CZmFileBuilder& f) { AddBlockRecord(f, oneFace, 0x111, 2).Record(3999, 0); }),
         "a model block of an unknown form"},
        {"block layout 0", arrays([&](CZmFileBuilder& f) { AddBlockRecord(f, oneFace, 0).Record(3999, 0); }),
         "a model block without a vertex layout"},
        {"block that does not uncompress", arrays([](CZmFileBuilder& f) {
             f.Record(10204, 28).U32(28).U32(1).U32(0).U32(40).U32(0x111).Fill(8, 0x55).Record(3999, 0);
         }),
         "a model block that does not uncompress"},
        {"block size beyond what its data can give",
         arrays([&](CZmFileBuilder& f) { AddBlockRecord(f, oneFace, 0x111, 1, 0x7FFFFFF0).Record(3999, 0); }),
         "a model block that does not uncompress"},
        {"face index at the vertex count", arrays([](CZmFileBuilder& f) {
             // Index 3 with three vertices is the first value out of range.
             AddBlockRecord(f, Block({0, 1, 3}, 3, 0x111, 32), 0x111).Record(3999, 0);
         }),
         "a face index not below the vertex count"},
        {"uncompressed face beyond the vertices", arrays([](CZmFileBuilder& f) {
             // One vertex with a position alone, then a face that names vertex 1.
             f.Record(10201, 0).I32(1).I32(1).F32(0).F32(0).F32(0).Record(10202, 0).I32(3).U16(0).U16(0).U16(1).Record(
                 3999, 0);
         }),
         "a face index not below the vertex count"},
        {"subset count beyond the payload",
         arrays([](CZmFileBuilder& f) { f.Record(10203, 8).I32(0x10000000).I32(0).I32(1); }),
         "a count or size beyond the payload"},
        {"vertex count beyond the payload",
         arrays([](CZmFileBuilder& f) { f.Record(10201, 0).I32(0x7FFFFFFF).I32(4); }),
         "a count or size beyond the payload"},
        {"index count beyond the payload", arrays([](CZmFileBuilder& f) { f.Record(10202, 0).I32(0x7FFFFFFF); }),
         "a count or size beyond the payload"},
        {"negative counts", arrays([](CZmFileBuilder& f) { f.Record(10203, 8).I32(-1); }), "a negative subset count"},
        {"negative vertex count", arrays([](CZmFileBuilder& f) { f.Record(10201, 0).I32(-1).I32(1); }),
         "a negative vertex count"},
        {"negative index count", arrays([](CZmFileBuilder& f) { f.Record(10202, 0).I32(-1); }),
         "a negative index count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is compared along with the code, because all these refusals share one code
        // and a case could otherwise pass for the wrong reason.
        EXPECT_EQ(ReadModel(c.bytes).outcome, std::string("0x80004005: ") + c.reason);
    }
}

TEST(ModelBufferPayload, WriterRefusesWhatWouldNotReadBack)
{
    // Runs the writer inside ReadPayload with no input, so that an exception from the writer
    // becomes an outcome string like those of the reader.
    auto write = [](const CCFModelBufferNode& node) {
        return ReadPayload({}, [&](CRecordInput&, int32_t) {
            Written([&](CDataOutputStream& out) { ModelBufferWriter(node, out); });
        });
    };
    // Indices are stored in 16 bits: 70000 must not come back as 4464.
    CCFModelBufferNode wide;
    // With 70001 positions the index 70000 is in range, so it is the 16-bit limit that refuses it:
    // 70000 - 65536 = 4464.
    wide.AllocPositions(70001);
    wide.AllocNormals(70001);
    wide.AllocTexCoords(70001);
    wide.AllocFaces(1);
    wide.SetFace(0, {{0, 1, 70000}, {0, 1, 70000}, {0, 1, 70000}});
    EXPECT_EQ(write(wide).outcome, "0x80004005: a face index beyond 16 bits or the positions");

    CCFModelBufferNode beyond;
    // Here the index 2 fits in 16 bits but is not below the two positions.
    beyond.AllocPositions(2);
    beyond.AllocNormals(2);
    beyond.AllocTexCoords(2);
    beyond.AllocFaces(1);
    beyond.SetFace(0, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    EXPECT_EQ(write(beyond).outcome, "0x80004005: a face index beyond 16 bits or the positions");

    // Two normals for three positions end in the other kind of outcome, without a code or a
    // reason.
    CCFModelBufferNode fewNormals;
    fewNormals.AllocPositions(3);
    fewNormals.AllocNormals(2);
    fewNormals.AllocTexCoords(3);
    EXPECT_EQ(write(fewNormals).outcome, "canonical");

    // An empty node has neither a primitive nor arrays to write.
    EXPECT_EQ(write(CCFModelBufferNode()).outcome, "0x80004005: a model node of neither form");
}

TEST(ModelBufferPayload, PrimitiveWithArraysIsWrittenAsPrimitive)
{
    CCFModelBufferNode node;
    node.AllocPositions(3);
    // Setting the primitive after the positions makes the writer choose the primitive form; the
    // three positions are not written and so read back as none.
    node.SetPrimitive(kPrimitiveBox, 4, 0);
    Bytes bytes = Written([&](CDataOutputStream& out) { ModelBufferWriter(node, out); });
    ASSERT_EQ(ReadModel(bytes).outcome, "ok");
    EXPECT_EQ(g_Read->GetMode(), kModelModePrimitive);
    EXPECT_EQ(g_Read->GetPositionCount(), 0);
}

}  // namespace

/*
 * Converts a model buffer payload to and from a CCFModelBufferNode. When reading,
 * ModelBufferParser picks a form from the bits of the word in record 10000. ReadPrimitiveForm
 * hands its few numbers straight to the node, while ReadArrayForm gathers records into a
 * CModelArrays, unpacks the compressed block into the same struct, checks the face indices and
 * only then fills the node. Counts are checked against the budget of the stream being read before
 * memory is taken for them. Writing uses one fixed array layout, whose field order must stay in
 * step with ReadArrayForm and DecodeBlock.
 */
#include "zmfile/payloads/ModelBufferPayload.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/payloads/BufferParser.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

constexpr int32_t kFormPrimitive = 0x20000000;
constexpr int32_t kFormArrays = 0x10000000;
constexpr int32_t kFormArraysOld = 0x1;
// Carries both array bits and not the primitive bit, which ModelBufferParser tests first, so it is
// read back as arrays.
constexpr int32_t kFormWritten = 0x10000001;

constexpr uint32_t kBlockHasNormals = 0x10;
constexpr uint32_t kBlockHasTexCoords = 0x100;
// Has the normal and texture coordinate bits, so DecodeBlock works out 12 + 12 + 8 = 32 bytes a
// vertex. That must stay equal to kWrittenStride.
constexpr uint32_t kBlockLayoutWritten = 0x111;
// The five uint32 words of CModelBlock. The length of record 10204 counts them together with the
// compressed data.
constexpr uint32_t kBlockHeaderBytes = 20;
constexpr uint32_t kWrittenStride = 32;

constexpr uint32_t kLargestIndex = 0xFFFF;
// Before anything is made, element lists grow as their elements arrive, so a
// count is never trusted for more memory than this.
constexpr size_t kFirstReserve = 4096;

CCFModelVector ReadVector(CDataInputStream& in)
{
    CCFModelVector v;
    in.Read(v.x).Read(v.y).Read(v.z);
    return v;
}

CCFModelTexCoord ReadTexCoord(CDataInputStream& in)
{
    CCFModelTexCoord t;
    in.Read(t.u).Read(t.v);
    return t;
}

// Faces from m indices, three uint16 a corner index each for every array.
std::vector<CCFModelFace> ReadFaces(CRecordInput& in, uint32_t indices)
{
    // 18 indices make 6 faces of 6 bytes each, so 36 bytes must be left in the payload.
    const uint32_t count = indices / 3;
    CheckPayloadFits(in, count, 6);
    std::vector<CCFModelFace> faces;
    faces.reserve(std::min<size_t>(count, kFirstReserve));
    for (uint32_t i = 0; i < count; ++i) {
        CCFModelFace face;
        for (int corner = 0; corner < 3; ++corner) {
            uint16_t index = 0;
            in.Read(index);
            face.position[corner] = face.normal[corner] = face.texCoord[corner] = index;
        }
        faces.push_back(face);
    }
    return faces;
}

// What the records and the block have given so far. Presence is kept apart from size because an
// array may be there with no elements, and FillNode still allocates it then.
struct CModelArrays {
    std::vector<CCFModelVector> positions;
    std::vector<CCFModelVector> normals;
    std::vector<CCFModelTexCoord> texCoords;
    std::vector<CCFModelFace> faces;
    std::vector<CCFModelSubset> subsets;
    bool hasPositions = false;
    bool hasNormals = false;
    bool hasTexCoords = false;
    bool hasFaces = false;
    bool hasSubsets = false;
};

// 10201: per vertex, the elements the flags name, interleaved.
void ReadVertexRecord(CRecordInput& in, CModelArrays& arrays)
{
    int32_t count = 0;
    int32_t flags = 0;
    in.Read(count).Read(flags);
    ZV_CHECK(count >= 0, kErrorGeneric, "a negative vertex count");
    const bool positions = flags & 1;
    const bool normals = flags & 2;
    const bool texCoords = flags & 4;
    // Bit 4 gives the node texture coordinates and bit 0x20 says the payload holds them. Flags
    // 0x27 read 32 bytes a vertex; flags 5 read 12 and leave the coordinates zero.
    const bool readTexCoords = texCoords && (flags & 0x20);
    const uint64_t vertexBytes = (positions ? 12 : 0) + (normals ? 12 : 0) + (readTexCoords ? 8 : 0);
    // With no element flagged a vertex takes no bytes and any count would fit. Counting at least
    // one byte keeps the loop and the zero fill below within the payload's size.
    CheckPayloadFits(in, static_cast<uint64_t>(count), std::max<uint64_t>(vertexBytes, 1));
    // A second vertex record replaces the first instead of adding to it.
    arrays.positions.clear();
    arrays.normals.clear();
    arrays.texCoords.clear();
    arrays.hasPositions = positions;
    arrays.hasNormals = normals;
    arrays.hasTexCoords = texCoords;
    const size_t reserve = std::min<size_t>(static_cast<size_t>(count), kFirstReserve);
    arrays.positions.reserve(positions ? reserve : 0);
    arrays.normals.reserve(normals ? reserve : 0);
    arrays.texCoords.reserve(texCoords ? reserve : 0);
    for (int32_t i = 0; i < count; ++i) {
        if (positions)
            arrays.positions.push_back(ReadVector(in));
        if (normals)
            arrays.normals.push_back(ReadVector(in));
        if (readTexCoords)
            arrays.texCoords.push_back(ReadTexCoord(in));
    }
    // Allocated and not read: zeros.
    if (texCoords && !readTexCoords)
        arrays.texCoords.resize(static_cast<size_t>(count));
}

void ReadSubsets(CRecordInput& in, CModelArrays& arrays)
{
    int32_t count = 0;
    in.Read(count);
    ZV_CHECK(count >= 0, kErrorGeneric, "a negative subset count");
    // Each subset is two 32-bit fields, so 8 bytes.
    CheckPayloadFits(in, static_cast<uint64_t>(count), 8);
    arrays.subsets.clear();
    arrays.subsets.reserve(std::min<size_t>(static_cast<size_t>(count), kFirstReserve));
    for (int32_t i = 0; i < count; ++i) {
        CCFModelSubset subset;
        in.Read(subset.firstFace).Read(subset.faceCount);
        arrays.subsets.push_back(subset);
    }
    arrays.hasSubsets = true;
}

// Record 10204 held back until the other records are read. DecodeBlock uses word 1 (the form,
// which must be 1), word 3 (the uncompressed size) and word 4 (the vertex layout).
struct CModelBlock {
    uint32_t words[5] = {};
    std::vector<uint8_t> data;
};

// Fills out with count elements from readOne. The size is checked first, so the resize cannot take
// memory for elements that the block does not hold.
template <class T, class ReadOne>
void ReadBlockArray(CRecordInput& in, uint32_t count, uint32_t elementBytes, std::vector<T>& out, ReadOne readOne)
{
    CheckPayloadFits(in, count, elementBytes);
    out.resize(count);
    for (T& element : out)
        element = readOne(in);
}

// Unpacks the block and replaces faces, positions, normals and texture coordinates, whatever
// earlier records put there; subsets are left alone. Inside, the arrays follow one another, unlike
// the interleaved vertices of record 10201.
void DecodeBlock(const CModelBlock& block, CModelArrays& arrays)
{
    ZV_CHECK(block.words[1] == 1, kErrorGeneric, "a model block of an unknown form");
    std::vector<uint8_t> plain;
    uint32_t produced = 0;
    ZV_CHECK(InflateBlock(block.data, block.words[3], plain, &produced), kErrorGeneric,
             "a model block that does not uncompress");

    // The uncompressed block is read as a payload of its own, as long as
    // what zlib actually produced.
    CFixedByteBuffer buffer;
    CByteBufferInputStream memory(&buffer);
    memory.SetData(plain.data(), static_cast<int32_t>(produced));
    CRecordInput in(&memory);
    // Counts in the block are measured against the bytes that came out of it, not against the
    // outer payload or the size the header claims.
    in.SetBudget(produced);

    uint32_t indexBytes = 0;
    in.Read(indexBytes);
    // The length is in bytes and ReadFaces wants indices of two bytes each: 36 bytes are 18
    // indices, 6 faces.
    arrays.faces = ReadFaces(in, indexBytes / 2);
    arrays.hasFaces = true;

    uint32_t vertexBytes = 0;
    in.Read(vertexBytes);
    const uint32_t layout = block.words[4];
    ZV_CHECK(layout != 0, kErrorGeneric, "a model block without a vertex layout");
    // Positions are always counted, the rest by layout bit. Layout 0x111 gives 32, so 3200 vertex
    // bytes are 100 vertices; layout 0x1 gives 12.
    const uint32_t stride = 12 + ((layout & kBlockHasNormals) ? 12 : 0) + ((layout & kBlockHasTexCoords) ? 8 : 0);
    const uint32_t count = vertexBytes / stride;
    ReadBlockArray(in, count, 12, arrays.positions, ReadVector);
    arrays.hasPositions = true;
    arrays.hasNormals = layout & kBlockHasNormals;
    arrays.hasTexCoords = layout & kBlockHasTexCoords;
    // Emptied even when the layout lacks them, so that nothing from an earlier vertex record stays
    // beside the new positions.
    arrays.normals.clear();
    arrays.texCoords.clear();
    if (arrays.hasNormals)
        ReadBlockArray(in, count, 12, arrays.normals, ReadVector);
    if (arrays.hasTexCoords)
        ReadBlockArray(in, count, 8, arrays.texCoords, ReadTexCoord);
}

// Faces point into the arrays by their position indices: one past the
// positions would be a read out of bounds wherever the model is drawn.
void CheckFaceIndices(const CModelArrays& arrays)
{
    // ReadFaces gives a corner the same index for all three arrays, and normals or texture
    // coordinates read beside positions have the same count, so testing the position index covers
    // them too. Without positions any face is refused.
    const size_t vertices = arrays.positions.size();
    for (const CCFModelFace& face : arrays.faces)
        for (uint32_t index : face.position)
            ZV_CHECK(index < vertices, kErrorGeneric, "a face index not below the vertex count");
}

// Copies each present array into the node, allocating before the first set. An absent array is not
// allocated at all, while a present but empty one is allocated with zero elements.
void FillNode(CCFModelBufferNode& node, const CModelArrays& arrays)
{
    auto fill = [](auto& array, bool present, auto alloc, auto set) {
        if (!present)
            return;
        alloc(static_cast<int32_t>(array.size()));
        for (size_t i = 0; i < array.size(); ++i)
            set(static_cast<int32_t>(i), array[i]);
    };
    fill(
        arrays.positions, arrays.hasPositions, [&](int32_t n) { node.AllocPositions(n); },
        [&](int32_t i, const auto& v) { node.SetPosition(i, v); });
    fill(
        arrays.normals, arrays.hasNormals, [&](int32_t n) { node.AllocNormals(n); },
        [&](int32_t i, const auto& v) { node.SetNormal(i, v); });
    fill(
        arrays.texCoords, arrays.hasTexCoords, [&](int32_t n) { node.AllocTexCoords(n); },
        [&](int32_t i, const auto& v) { node.SetTexCoord(i, v); });
    fill(
        arrays.faces, arrays.hasFaces, [&](int32_t n) { node.AllocFaces(n); },
        [&](int32_t i, const auto& v) { node.SetFace(i, v); });
    fill(
        arrays.subsets, arrays.hasSubsets, [&](int32_t n) { node.AllocSubsets(n); },
        [&](int32_t i, const auto& v) { node.SetSubset(i, v); });
}

// Reads records until the end record, in whatever order they come. Except for 10204 the record
// lengths are not used: each case reads by content, so it must consume exactly its record's fields
// or the next tag is misread.
void ReadArrayForm(CRecordInput& in, CCFModelBufferNode& node)
{
    node.SetArrayMode();
    CModelArrays arrays;
    std::unique_ptr<CModelBlock> block;
    for (bool done = false; !done;) {
        const CPayloadRecord record = ReadPayloadRecord(in);
        switch (record.tag) {
            case 10200: {
                int32_t dropped = 0;
                in.Read(dropped);
                break;
            }
            case 10201:
                ReadVertexRecord(in, arrays);
                break;
            case 10202: {
                int32_t indices = 0;
                in.Read(indices);
                // Checked before the cast, which would turn -1 into 4294967295 indices.
                ZV_CHECK(indices >= 0, kErrorGeneric, "a negative index count");
                arrays.faces = ReadFaces(in, static_cast<uint32_t>(indices));
                arrays.hasFaces = true;
                break;
            }
            case 10203:
                // Its length field leaves out the count: read by content.
                ReadSubsets(in, arrays);
                break;
            case 10204: {
                // A later block replaces an earlier one, so only the last is decoded.
                block = std::make_unique<CModelBlock>();
                for (uint32_t& word : block->words)
                    in.Read(word);
                // Without this the unsigned subtraction below would wrap: a length of 19 would ask
                // for 4294967295 bytes.
                ZV_CHECK(record.length >= kBlockHeaderBytes, kErrorGeneric, "a model block shorter than its header");
                block->data = ReadRecordBytes(in, record.length - kBlockHeaderBytes);
                break;
            }
            case 10299:
                // Consumes the record after 10299, which the writer makes the end record 3999, so
                // the stream is left just past the payload.
                ReadPayloadRecord(in);
                done = true;
                break;
            case 3999:
                done = true;
                break;
            default:
                ZV_THROW(kErrorGeneric, "an unknown record among a model's arrays");
        }
    }
    // Decoded after the loop, so the block's arrays win over records 10201 and 10202 even when
    // those come later.
    if (block)
        DecodeBlock(*block, arrays);
    // Has to wait until here: faces may be read before the positions they point to. It also runs
    // before FillNode, so no unchecked index reaches the node.
    CheckFaceIndices(arrays);
    FillNode(node, arrays);
}

// Takes the numbers of a procedural primitive. Only a is required; b stays -1 when the short
// record form is used.
void ReadPrimitiveForm(CRecordInput& in, CCFModelBufferNode& node, int32_t word)
{
    int32_t recordFlags = 0;
    int32_t a = -1;
    int32_t b = -1;
    for (bool done = false; !done;) {
        const CPayloadRecord record = ReadPayloadRecord(in);
        switch (record.tag) {
            case 10100:
                in.Read(recordFlags);
                break;
            case 10101:
            case 10102:
                // Bit 0 of record 10100 selects the four-field form, with b ahead of a. If no
                // 10100 came first, the flags are 0 and a single number is read.
                if (recordFlags & 1) {
                    uint32_t dropped = 0;
                    in.Read(dropped).Read(b).Read(a).Read(dropped);
                } else {
                    in.Read(a);
                }
                // Values of b from 0x20000000 up are replaced by 2.
                if (b >= kFormPrimitive)
                    b = 2;
                break;
            case 10199:
                ReadPayloadRecord(in);
                done = true;
                break;
            case 3999:
                done = true;
                break;
            default:
                ZV_THROW(kErrorGeneric, "an unknown record in a model primitive");
        }
    }
    // -1 marks a size never read, so a stored -1 is refused as well.
    ZV_CHECK(a != -1, kErrorGeneric, "a model primitive without its size");
    node.ResetToPrimitive(word, a, b);
}

// Both limits matter. With 70000 positions, index 65536 is below the count, but cut to 16 bits it
// would be written as 0.
uint32_t CheckedIndex(uint32_t index, int32_t positions)
{
    ZV_CHECK(index <= kLargestIndex && index < static_cast<uint32_t>(positions), kErrorGeneric,
             "a face index beyond 16 bits or the positions");
    return index;
}

// Writes the rest of record 10000 and the records up to 10299; the caller adds the end record. An
// exception raised here leaves out with part of a payload, since the caller has already written
// the header.
void WriteArrayForm(const CCFModelBufferNode& node, CDataOutputStream& out)
{
    const int32_t positions = node.GetPositionCount();
    const int32_t faces = node.GetFaceCount();
    const int32_t subsets = node.GetSubsetCount();
    // The written layout always has all three arrays at one count, so too few normals or texture
    // coordinates cannot be stored. Any beyond the position count are not written.
    if (node.GetNormalCount() < positions || node.GetTexCoordCount() < positions)
        Zevro::ThrowCanonicalException();
    // Worked out in 64 bits so that the limits are tested on the true sizes. 12 faces and 24
    // positions give 72 + 768, plus 8 for the two length words: 848 bytes.
    const uint64_t indexBytes = 6 * static_cast<uint64_t>(faces);
    const uint64_t vertexBytes = kWrittenStride * static_cast<uint64_t>(positions);
    const uint64_t plainBytes = 8 + indexBytes + vertexBytes;
    ZV_CHECK(plainBytes <= std::numeric_limits<int32_t>::max(), kErrorGeneric, "a model too large for its block");
    ZV_CHECK(8 * static_cast<uint64_t>(subsets) <= std::numeric_limits<uint32_t>::max(), kErrorGeneric,
             "too many subsets for their record");

    // These are the four data bytes of the 10000 record whose tag and length ModelBufferWriter
    // wrote.
    out.Write(kFormWritten);
    WritePayloadRecord(out, 10200, 4).Write(int32_t{3});
    // The length covers the subsets and not the four-byte count: 3 subsets give 24, though 28
    // bytes follow.
    WritePayloadRecord(out, 10203, 8 * static_cast<uint32_t>(subsets)).Write(subsets);
    for (int32_t i = 0; i < subsets; ++i) {
        CCFModelSubset subset;
        node.GetSubset(i, subset);
        out.Write(subset.firstFace).Write(subset.faceCount);
    }

    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    memory.Reserve(static_cast<int32_t>(plainBytes));
    CHeapDataOutputStream plain(&memory);
    plain.Write(static_cast<uint32_t>(indexBytes));
    for (int32_t i = 0; i < faces; ++i) {
        CCFModelFace face;
        node.GetFace(i, face);
        // Only the position index is stored, and ReadFaces gives it back for all three arrays.
        for (uint32_t index : face.position)
            plain.Write(static_cast<uint16_t>(CheckedIndex(index, positions)));
    }
    plain.Write(static_cast<uint32_t>(vertexBytes));
    CCFModelVector v;
    for (int32_t i = 0; i < positions; ++i) {
        node.GetPosition(i, v);
        plain.Write(v.x).Write(v.y).Write(v.z);
    }
    // Separate loops keep each array whole, in the order DecodeBlock reads them: positions,
    // normals, texture coordinates.
    for (int32_t i = 0; i < positions; ++i) {
        node.GetNormal(i, v);
        plain.Write(v.x).Write(v.y).Write(v.z);
    }
    CCFModelTexCoord t;
    for (int32_t i = 0; i < positions; ++i) {
        node.GetTexCoord(i, t);
        plain.Write(t.u).Write(t.v);
    }
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    std::vector<uint8_t> packed;
    ZV_CHECK(DeflateBlock(data, static_cast<uint32_t>(size), packed), kErrorGeneric,
             "a model block that does not compress");
    ZV_CHECK(packed.size() <= std::numeric_limits<uint32_t>::max() - kBlockHeaderBytes, kErrorGeneric,
             "a model block too large for its record");
    const auto length = static_cast<uint32_t>(packed.size()) + kBlockHeaderBytes;
    WritePayloadRecord(out, 10204, length);
    // The five words of CModelBlock in order: the record length again, form 1, a zero, the
    // uncompressed size and the layout.
    out.Write(length)
        .Write(uint32_t{1})
        .Write(uint32_t{0})
        .Write(static_cast<uint32_t>(size))
        .Write(kBlockLayoutWritten);
    WriteAllBytes(out, packed.data(), packed.size());
    WritePayloadRecord(out, 10299, 0);
}

}  // namespace

// Reads the header, the form record and then the body for that form. The returned node belongs to
// the caller; on an exception it is freed.
std::unique_ptr<CCFModelBufferNode> ModelBufferParser(CRecordInput& in)
{
    ZV_CHECK(BufferParser::ReadHeader(in).kind == kBufferKindModel, kErrorGeneric, "a model payload of another kind");
    auto node = std::make_unique<CCFModelBufferNode>();

    const CPayloadRecord first = ReadPayloadRecord(in);
    ZV_CHECK(first.tag == 10000, kErrorGeneric, "a model payload without its form record");
    int32_t word = 0;
    in.Read(word);
    // The primitive bit is tested first, so a word with both primitive and array bits is read as a
    // primitive.
    if (word & kFormPrimitive)
        ReadPrimitiveForm(in, *node, word);
    else if (word & (kFormArrays | kFormArraysOld))
        ReadArrayForm(in, *node);
    else
        ZV_THROW(kErrorGeneric, "a model of an unknown form");
    return node;
}

void ModelBufferWriter(const CCFModelBufferNode& node, CDataOutputStream& out)
{
    const int32_t mode = node.GetMode();
    // Tested before any output, so a node in neither mode writes nothing.
    ZV_CHECK(mode == kModelModePrimitive || mode == kModelModeArrays, kErrorGeneric, "a model node of neither form");
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags | BufferParser::kHeaderModel, kBufferKindModel, 3);
    WritePayloadRecord(out, 10000, 4);
    if (mode == kModelModePrimitive) {
        int32_t word = 0;
        int32_t a = 0;
        int32_t b = 0;
        node.GetPrimitive(word, a, b);
        out.Write(word);
        // The value 1 sets the bit that makes ReadPrimitiveForm expect four fields in the next
        // record: 16 bytes, with b before a.
        WritePayloadRecord(out, 10100, 4).Write(int32_t{1});
        WritePayloadRecord(out, 10102, 16).Write(uint32_t{0}).Write(b).Write(a).Write(uint32_t{0});
        WritePayloadRecord(out, 10199, 0);
    } else {
        WriteArrayForm(node, out);
    }
    // Shared by both forms. The reader consumes it right after 10199 or 10299.
    WritePayloadRecord(out, 3999, 0);
}

/*
 * Keeps one table that ties each buffer kind to its class code, node type, container and payload
 * tags, reader and writer. Small templates give the differing parsers and writers one signature,
 * so the table can hold plain function pointers. The lookups by kind, class code and node type
 * share one linear search and return null when no row matches.
 */
#include "zmfile/payloads/BufferKinds.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/ScriptBufferWholePayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"
#include "zmfile/reader/MediaFileTags.h"

namespace {

constexpr uint16_t kTagFontContainer = 2525;

// Readers that go by the payload's length, and those that stop at their own end record.
template <auto Read>
std::unique_ptr<CCFNode> ReadOfLength(CRecordInput& in, int32_t length)
{
    // The parser's pointer to its own node class converts to a base node pointer on return, as it
    // does in the variant below.
    return Read(in, length);
}
template <auto Read>
std::unique_ptr<CCFNode> ReadToEndRecord(CRecordInput& in, int32_t /*length*/)
{
    return Read(in);
}

// A node of a buffer type that is not of the buffer's class has no payload to write.
template <class Node, auto Write>
void WriteAs(const CCFNode& node, CDataOutputStream& out)
{
    // The cast is checked before Write is called, so a node of the wrong class raises an error
    // with nothing written by this function.
    const auto* buffer = dynamic_cast<const Node*>(&node);
    ZV_CHECK(buffer != nullptr, kErrorGeneric, "a buffer node without its kind's data");
    Write(*buffer, out);
}

// A new kind needs its own row, with a reader adapter that suits its parser: ReadOfLength passes
// the payload length on, while ReadToEndRecord drops it. The first matching row wins, so kind,
// node type and nonzero class code must stay unique.
constexpr CBufferKindRow kRows[] = {
    {kBufferKindModel, 0x3000008, 3, kCFNodeModelBuffer, kTagBufferContainer, kTagBufferPayload,
     ReadToEndRecord<ModelBufferParser>, WriteAs<CCFModelBufferNode, ModelBufferWriter>},
    {kBufferKindBehavior, 0x1000400, 2, kCFNodeScriptBuffer, kTagBufferContainer, kTagBufferPayload,
     ReadOfLength<ScriptBufferParser>, WriteAs<CCFScriptBufferNode, WriteScriptBufferPayload>},
    {kBufferKindAnimation, 0x1000200, 2, kCFNodeAnimationBuffer, kTagBufferContainer, kTagBufferPayload,
     ReadToEndRecord<AnimBufferParser>, WriteAs<CCFAnimBufferNode, AnimBufferWriter>},
    {kBufferKindText, 0x3004000, 1, kCFNodeTextBuffer, kTagBufferContainer, kTagBufferPayload,
     ReadOfLength<TextBufferParser>, WriteAs<CCFTextBufferNode, TextBufferWriter>},
    {kBufferKindImage, 0x1000020, 2, kCFNodeImageBuffer, kTagBufferContainer, kTagBufferPayload,
     ReadOfLength<ImageBufferParser>, WriteAs<CCFImageBufferNode, ImageBufferWriter>},
    {kBufferKindSound, 0x3000800, 1, kCFNodeSoundBuffer, kTagBufferContainer, kTagBufferPayload,
     ReadOfLength<SoundBufferParser>, WriteAs<CCFSoundBufferNode, SoundBufferWriter>},
    {kBufferKindFont, 0, 1, kCFNodeFontBuffer, kTagFontContainer, kTagFontPayload, ReadOfLength<FontBufferParser>,
     WriteAs<CCFFontBufferNode, FontBufferWriter>},
};

template <class Matches>
const CBufferKindRow* FindRow(Matches&& matches)
{
    for (const CBufferKindRow& row : kRows)
        if (matches(row))
            return &row;
    // Rows have static storage, so a pointer returned above stays valid for the whole run and
    // callers do not own it.
    return nullptr;
}

}  // namespace

std::span<const CBufferKindRow> GetBufferKindTable()
{
    return kRows;
}

const CBufferKindRow* FindBufferKindByClassCode(int32_t classCode)
{
    // The font row holds 0 as its class code, so without this test a lookup of 0 would find the
    // font kind.
    if (classCode == 0)
        return nullptr;
    return FindRow([classCode](const CBufferKindRow& row) { return row.classCode == classCode; });
}

const CBufferKindRow* FindBufferKind(int32_t kind)
{
    return FindRow([kind](const CBufferKindRow& row) { return row.kind == kind; });
}

// Null tells the caller that the node type belongs to none of the buffer kinds, so the result must
// be tested before use.
const CBufferKindRow* FindBufferKindByNodeType(int32_t nodeType)
{
    return FindRow([nodeType](const CBufferKindRow& row) { return row.nodeType == nodeType; });
}

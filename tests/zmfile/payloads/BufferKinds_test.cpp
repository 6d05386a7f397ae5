/*
 * Checks each row of the buffer kind table against its own functions: a sample node is written by
 * the row's writer, read back by its reader, and the header in between is compared with the row.
 * The lookups by kind, node type and class code must then lead back to the same row.
 */
#include "zmfile/payloads/BufferKinds.h"

#include <gtest/gtest.h>

#include <memory>

#include "zmfile/PayloadTestSupport.h"
#include "zmfile/PresentationFixture.h"
#include "zmfile/payloads/BufferParser.h"

namespace {

using namespace payloadtest;
using namespace presentationfixture;

std::unique_ptr<CCFNode> SampleOf(int32_t nodeType)
{
    switch (nodeType) {
        case kCFNodeModelBuffer:
            return std::make_unique<CCFModelBufferNode>(MakeModel());
        case kCFNodeImageBuffer:
            return std::make_unique<CCFImageBufferNode>(MakeImage());
        case kCFNodeAnimationBuffer:
            return std::make_unique<CCFAnimBufferNode>(MakeAnim());
        case kCFNodeScriptBuffer:
            return std::make_unique<CCFScriptBufferNode>(MakeBehavior());
        case kCFNodeSoundBuffer:
            return std::make_unique<CCFSoundBufferNode>(MakeSound());
        case kCFNodeTextBuffer:
            return std::make_unique<CCFTextBufferNode>();
        case kCFNodeFontBuffer:
            return std::make_unique<CCFFontBufferNode>(MakeFont());
        // A row whose node type has no case here fails the test at the check for a sample, so a
        // new kind needs one.
        default:
            return nullptr;
    }
}

TEST(BufferKinds, EachRowsWriterAndReaderAgreeWithTheRow)
{
    // What a row's writer makes carries the row's kind and revision, and the
    // row's reader takes all of it back as a node of the row's type.
    for (const CBufferKindRow& row : GetBufferKindTable()) {
        SCOPED_TRACE(row.kind);
        std::unique_ptr<CCFNode> sample = SampleOf(row.nodeType);
        ASSERT_TRUE(sample);
        const Bytes bytes = Written([&](CDataOutputStream& out) { row.write(*sample, out); });
        std::unique_ptr<CCFNode> read;
        CReadResult result = ReadPayload(bytes, [&](CRecordInput& in, int32_t length) { read = row.read(in, length); });
        // Must hold before the node is used below, since a failed read leaves it null.
        ASSERT_EQ(result.outcome, "ok");
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_EQ(read->GetType(), row.nodeType);
        // A second pass over the same bytes for the header alone, which the row's reader does not
        // hand back. The rest is skipped to use up the payload.
        ReadPayload(bytes, [&](CRecordInput& in, int32_t) {
            const BufferParser::CBufferHeader header = BufferParser::ReadHeader(in);
            EXPECT_EQ(header.kind, row.kind);
            EXPECT_EQ(header.revision, row.revision);
            in.Skip(in.GetBudget());
        });
        // Compares addresses, so two rows sharing a kind or a node type would fail here for one of
        // them.
        EXPECT_EQ(FindBufferKind(row.kind), &row);
        EXPECT_EQ(FindBufferKindByNodeType(row.nodeType), &row);
        // Zero stands for no class code; looking it up must find nothing, as checked after the
        // loop.
        if (row.classCode != 0) {
            EXPECT_EQ(FindBufferKindByClassCode(row.classCode), &row);
        }
    }
    EXPECT_EQ(FindBufferKindByClassCode(0), nullptr);
    EXPECT_EQ(FindBufferKindByNodeType(kCFNodeComponent), nullptr);
}

}  // namespace

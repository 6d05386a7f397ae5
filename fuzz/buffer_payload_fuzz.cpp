// Drives the buffer payload readers with arbitrary bytes: the first byte picks
// the reader (model, animation, sound, text, font), the rest is the payload.
// Every outcome must be a node or the system's own exception, the same whether
// the source hands out all bytes at once or a few per read. A node that
// reads must be written either not at all (the writer refuses it with the
// system's error) or as a payload that reads again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TrickleSource.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/DataStream.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"
#include "zmfile/reader/RecordInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<CCFNode> ReadNode(int kind, CRecordInput& in, int32_t length)
{
    switch (kind) {
        case 0:
            return ModelBufferParser(in);
        case 1:
            return AnimBufferParser(in);
        case 2:
            return SoundBufferParser(in, length);
        case 3:
            return TextBufferParser(in, length);
        default:
            return FontBufferParser(in, length);
    }
}

void WriteNode(int kind, const CCFNode& node, CDataOutputStream& out)
{
    switch (kind) {
        case 0:
            return ModelBufferWriter(static_cast<const CCFModelBufferNode&>(node), out);
        case 1:
            return AnimBufferWriter(static_cast<const CCFAnimBufferNode&>(node), out);
        case 2:
            return SoundBufferWriter(static_cast<const CCFSoundBufferNode&>(node), out);
        case 3:
            return TextBufferWriter(static_cast<const CCFTextBufferNode&>(node), out);
        default:
            return FontBufferWriter(static_cast<const CCFFontBufferNode&>(node), out);
    }
}

struct CRun {
    int outcome = 0;
    uint64_t consumed = 0;
    std::unique_ptr<CCFNode> node;
};

CRun ReadOnce(int kind, Bytes& bytes, bool trickle)
{
    CFixedByteBuffer buffer;
    CByteBufferInputStream memory(&buffer);
    memory.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CTrickleSource slow(&memory, 3);
    CRecordInput in(trickle ? static_cast<CInputStream*>(&slow) : &memory);
    in.SetBudget(bytes.size());
    CRun run;
    try {
        run.node = ReadNode(kind, in, static_cast<int32_t>(bytes.size()));
    } catch (const CIOException&) {
        run.outcome = 1;
    } catch (const CZVExceptionClass&) {
        run.outcome = 2;
    } catch (const Zevro::CCanonicalException&) {
        run.outcome = 3;
    }
    run.consumed = in.GetConsumed();
    if (run.consumed > bytes.size())
        std::abort();
    return run;
}

void CheckWrittenReadsAgain(int kind, const CCFNode& node)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    CHeapDataOutputStream out(&memory);
    try {
        WriteNode(kind, node, out);
    } catch (const CZVExceptionClass&) {
        return;
    } catch (const Zevro::CCanonicalException&) {
        return;
    }
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    Bytes written(data, data + size);
    CRun again = ReadOnce(kind, written, false);
    if (again.outcome != 0 || again.consumed != written.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const int kind = data[0] % 5;
    Bytes bytes(data + 1, data + size);
    CRun whole = ReadOnce(kind, bytes, false);
    CRun trickled = ReadOnce(kind, bytes, true);
    if (whole.outcome != trickled.outcome || (whole.outcome == 0) != (whole.node != nullptr))
        std::abort();
    if (whole.node)
        CheckWrittenReadsAgain(kind, *whole.node);
    return 0;
}

// Runs buffer payload readers and writers over bytes in memory, for the
// payload tests and the payload fuzz seeds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/DataStream.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/reader/RecordInput.h"

namespace payloadtest {

using Bytes = std::vector<uint8_t>;

// What a writer puts on a data stream.
template <class Write>
Bytes Written(Write write)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    CHeapDataOutputStream out(&memory);
    write(out);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    return Bytes(data, data + size);
}

struct CReadResult {
    // "ok", "io" (CIOException), "canonical", or a CZVExceptionClass code ("0x80004005").
    std::string outcome;
    uint64_t consumed = 0;
};

// Reads payload through a record input bounded to it, with bytes after it
// that no reader may touch, as the body walker does; trickle hands the
// reader's source one byte per read.
template <class Read>
CReadResult ReadPayload(const Bytes& payload, Read read, bool trickle = false)
{
    Bytes withTail = payload;
    withTail.insert(withTail.end(), 16, 0xEE);
    CBytesSource source(withTail);
    CTrickleInputStream slow(&source.stream);
    CRecordInput in(trickle ? static_cast<CInputStream*>(&slow) : &source.stream);
    in.SetBudget(payload.size());
    CReadResult result;
    result.outcome = OutcomeOf([&] { read(in, static_cast<int32_t>(payload.size())); });
    result.consumed = in.GetConsumed();
    return result;
}

// Reads payload as the walker meets a file that ends after its first cut
// bytes: budget and length still claim the whole payload, and the source
// has nothing more.
template <class Read>
CReadResult ReadCutPayload(const Bytes& payload, size_t cut, Read read)
{
    const Bytes part(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
    CBytesSource source(part);
    CRecordInput in(&source.stream);
    in.SetBudget(payload.size());
    CReadResult result;
    result.outcome = OutcomeOf([&] { read(in, static_cast<int32_t>(payload.size())); });
    result.consumed = in.GetConsumed();
    return result;
}

}  // namespace payloadtest

/*
 * Holds the record framing, size checks and zlib blocks that the payload readers and writers
 * share. A reader takes a tag and length, tests a stated size with CheckPayloadFits, fetches the
 * bytes and may pass them to InflateBlock; a writer runs DeflateBlock first, because the record
 * length must be known before the data is written. Block failures come back as false, so that each
 * caller raises its own message.
 */
#include "zmfile/payloads/PayloadRecords.h"

#include <algorithm>
#include <climits>

#include "foundation/bytes/ZCompress.h"
#include "foundation/errors/IOException.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/reader/ReadByteBlock.h"
#include "zmfile/reader/RecordInput.h"

namespace {

constexpr uint64_t kMostInflatedPerByte = 1032;

}  // namespace

CPayloadRecord ReadPayloadRecord(CDataInputStream& in)
{
    CPayloadRecord record;
    in.Read(record.tag).Read(record.length);
    return record;
}

// Returns the stream so that the record's fields can be chained on. The length is written as
// given, and matching it to the data is up to the caller.
CDataOutputStream& WritePayloadRecord(CDataOutputStream& out, uint16_t tag, uint32_t length)
{
    return out.Write(tag).Write(length);
}

void SkipPayloadBytes(CDataInputStream& in, uint32_t count)
{
    // A CRecordInput skips by its own method; other streams are read through a small stack buffer.
    if (auto* records = dynamic_cast<CRecordInput*>(&in)) {
        records->Skip(count);
        return;
    }
    uint8_t piece[4096];
    while (count > 0) {
        const uint32_t step = std::min<uint32_t>(count, sizeof(piece));
        in.ReadExact(piece, static_cast<int32_t>(step));
        count -= step;
    }
}

std::vector<uint8_t> ReadRecordBytes(CDataInputStream& in, uint32_t count)
{
    try {
        return ReadByteBlock(in, count);
    } catch (const CIOException&) {
        ZV_THROW(kErrorGeneric, "a record's data cut short");
    }
}

void SkipRecordBytes(CDataInputStream& in, uint32_t count)
{
    try {
        SkipPayloadBytes(in, count);
    } catch (const CIOException&) {
        ZV_THROW(kErrorGeneric, "a record's data cut short");
    }
}

void CheckPayloadFits(const CRecordInput& in, uint64_t count, uint64_t itemBytes)
{
    // Budgets are below 2^32 and items small, so the product cannot wrap
    // unless the count is absurd; that is refused first.
    ZV_CHECK(count <= in.GetBudget() && count * itemBytes <= in.GetBudget(), kErrorGeneric,
             "a count or size beyond the payload");
}

// 10 compressed bytes allow at most 10320. No compressed bytes allow only size 0.
bool CanInflateTo(uint64_t compressedBytes, uint64_t size)
{
    return size <= compressedBytes * kMostInflatedPerByte;
}

bool InflateBlock(const std::vector<uint8_t>& compressed, uint32_t size, std::vector<uint8_t>& out, uint32_t* produced)
{
    if (!CanInflateTo(compressed.size(), size))
        return false;
    out.assign(size, 0);
    // zlib wants somewhere to write even when nothing is wanted.
    uint8_t none = 0;
    uint32_t length = size;
    const uint8_t* source = compressed.empty() ? &none : compressed.data();
    if (!ZUncompress(static_cast<uint32_t>(compressed.size()), source, length, size ? out.data() : &none, size))
        return false;
    // Kept within size, so a caller that reads produced bytes stays inside out.
    if (produced)
        *produced = std::min(length, size);
    return true;
}

bool DeflateBlock(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out)
{
    // Room for the worst case; ZCompress sets length to what it used, and out is cut to that.
    uint32_t length = ZCompressBound(size);
    out.assign(length, 0);
    uint8_t none = 0;
    if (!ZCompress(size, size ? data : &none, length, out.data()))
        return false;
    out.resize(length);
    return true;
}

void WriteAllBytes(CDataOutputStream& out, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // The stream counts in int32_t, so larger data goes out in several writes.
        const auto step = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
        const int32_t written = out.Write(data, step);
        ZV_CHECK(written == step, kErrorGeneric, "a stream that took fewer bytes than given");
        data += step;
        size -= static_cast<size_t>(step);
    }
}

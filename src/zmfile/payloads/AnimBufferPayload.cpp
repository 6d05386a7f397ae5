/*
 * Reads and writes the keys of an animation buffer as a run of tagged records after the common
 * buffer header. The parser loops over records until an end record, hands the key record to
 * ReadKeys, and derives the eases once the loop is over. The writer emits one fixed sequence, with
 * each key in the longer 5002 form, so keys read from 5001 records are not written back in that
 * form.
 */
#include "zmfile/payloads/AnimBufferPayload.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/payloads/BufferParser.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

constexpr int32_t kRevision = 2;
// Tag, length, time and value: the least a key record takes.
constexpr uint64_t kSmallestKeyBytes = 14;
// Tag 2, length 4 and a body of 18: four 4-byte values and the 2-byte flag.
constexpr uint32_t kWrittenKeyBytes = 24;

void ReadKeys(CRecordInput& in, CCFAnimBufferNode& node)
{
    int32_t count = 0;
    in.Read(count);
    ZV_CHECK(count >= 0, kErrorGeneric, "a negative key count");
    // Rejects a count that the remaining payload could not hold even with the smallest keys,
    // before anything is reserved for it.
    CheckPayloadFits(in, static_cast<uint64_t>(count), kSmallestKeyBytes);
    // The keys are gathered as they arrive, so memory follows the bytes read
    // rather than the count.
    std::vector<CCFAnimKey> keys;
    keys.reserve(std::min<size_t>(static_cast<size_t>(count), 4096));
    for (int32_t i = 0; i < count; ++i) {
        CCFAnimKey& key = keys.emplace_back();
        uint16_t tag = 0;
        int32_t length = 0;
        in.Read(tag).Read(length);
        // The short form carries no control values, so both are set to -1 and the eases to 0.
        if (tag == 5001) {
            key.easeIn = key.easeOut = 0;
            key.control1 = key.control2 = -1.0f;
            in.Read(key.time).Read(key.value);
        } else if (tag == 5002) {
            key.easeIn = key.easeOut = -1;
            in.Read(key.time).Read(key.value).Read(key.control1).Read(key.control2);
            // Four values take 16 bytes, so a length of 16 means no flag follows and 18 means one
            // does. Any nonzero flag is stored as 1.
            if (length > 16) {
                uint16_t flag = 0;
                in.Read(flag);
                key.fromCurrent = flag != 0 ? 1 : 0;
            }
        } else {
            ZV_THROW(kErrorGeneric, "an unknown animation key record");
        }
    }
    node.AllocKeys(count);
    for (int32_t i = 0; i < count; ++i)
        *node.GetKey(i) = keys[static_cast<size_t>(i)];
}

}  // namespace

std::unique_ptr<CCFAnimBufferNode> AnimBufferParser(CRecordInput& in)
{
    const BufferParser::CBufferHeader header = BufferParser::ReadHeader(in);
    ZV_CHECK(header.kind == kBufferKindAnimation, kErrorGeneric, "an animation payload of another kind");
    ZV_CHECK(header.revision <= kRevision, kErrorGeneric, "an animation payload of a newer revision");
    auto node = std::make_unique<CCFAnimBufferNode>();
    // Enclosing records are not tracked: the contents of 4100 are read by the same loop, and 4101
    // and 4103 are consumed only to keep the input in step.
    for (bool done = false; !done;) {
        const CPayloadRecord record = ReadPayloadRecord(in);
        switch (record.tag) {
            case 4100:
                // Encloses the records that follow.
                break;
            case 4101: {
                int32_t dropped = 0;
                in.Read(dropped);
                break;
            }
            case 4102:
                ReadKeys(in, *node);
                break;
            case 4103: {
                float dropped = 0;
                in.Read(dropped);
                break;
            }
            // The payload's end is consumed here as well, so the input stands after 3999 whichever
            // of the two end records stops the loop.
            case 4199:
                ZV_CHECK(ReadPayloadRecord(in).tag == 3999, kErrorGeneric,
                         "a key section's end without the payload's end");
                done = true;
                break;
            case 3999:
                done = true;
                break;
            default:
                ZV_THROW(kErrorGeneric, "an unknown animation record");
        }
    }
    node->DeriveEases();
    return node;
}

void AnimBufferWriter(const CCFAnimBufferNode& node, CDataOutputStream& out)
{
    const int32_t count = node.GetKeyCount();
    const uint64_t keyBytes = kWrittenKeyBytes * static_cast<uint64_t>(count);
    // Guards the narrowing to 32-bit record lengths below. For 2 keys keyBytes is 48, so record
    // 4100 gets 68 and record 4102 gets 52.
    ZV_CHECK(keyBytes + 20 <= std::numeric_limits<uint32_t>::max(), kErrorGeneric, "too many keys for their record");
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags, kBufferKindAnimation, kRevision);
    WritePayloadRecord(out, 4100, static_cast<uint32_t>(keyBytes + 20));
    WritePayloadRecord(out, 4101, 4).Write(int32_t{0});
    WritePayloadRecord(out, 4102, static_cast<uint32_t>(keyBytes + 4)).Write(count);
    for (int32_t i = 0; i < count; ++i) {
        const CCFAnimKey& key = *node.GetKey(i);
        out.Write(uint16_t{5002}).Write(int32_t{18});
        out.Write(key.time).Write(key.value).Write(key.control1).Write(key.control2);
        out.Write(static_cast<uint16_t>(key.fromCurrent));
    }
    // With no keys there is no last value to fetch, so 0 is written.
    const float last = count > 0 ? node.GetKey(count - 1)->value : 0.0f;
    WritePayloadRecord(out, 4103, 4).Write(last);
    WritePayloadRecord(out, 4199, 0);
    WritePayloadRecord(out, 3999, 0);
}

// Drives the typed reader, the metered section stream and block decompression
// with arbitrary bytes: every outcome must be a value or the system's own
// exception, never an over-read or a huge allocation.
//
// Layout: a 32-bit section budget, then operations (one byte each, read through
// the section) with their arguments. The whole input is also uncompressed.
#include <cstdint>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MeteredInputStream.h"
#include "foundation/bytes/ZCompress.h"

namespace {

void RunOperations(std::vector<uint8_t>& bytes)
{
    CFixedByteBuffer buffer;
    CByteBufferInputStream source(&buffer);
    source.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CDataInputStream raw(&source);
    CMeteredInputStream section(&source);
    CDataInputStream in(&section);
    uint32_t budget = 0;
    raw.Read(budget);
    section.SetRemaining(budget);

    for (int steps = 0; steps < 10000; ++steps) {
        uint8_t op = 0;
        in.Read(op);
        switch (op % 10) {
            case 0: {
                int8_t v;
                in.Read(v);
            } break;
            case 1: {
                uint16_t v;
                in.Read(v);
            } break;
            case 2: {
                int32_t v;
                in.Read(v);
            } break;
            case 3: {
                float v;
                in.Read(v);
            } break;
            case 4: {
                int64_t v;
                in.Read(v);
            } break;
            case 5: {
                int32_t length = 0;
                in.Read(length);
                CString text;
                ReadStringChars(in, text, length);
            } break;
            case 6:
                section.SkipRest();
                break;
            case 7: {
                uint32_t next = 0;
                raw.Read(next);
                section.SetRemaining(next);
            } break;
            case 8:
                section.SetTruncate(!section.GetTruncate());
                break;
            case 9: {
                int32_t origin = 0, offset = 0;
                raw.Read(origin).Read(offset);
                source.Seek(origin, offset);
            } break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    try {
        RunOperations(bytes);
    } catch (const CZevroException&) {
    }

    uint32_t expected = size >= 2 ? (data[0] | data[1] << 8u) : 0;
    std::vector<uint8_t> out(expected + 1);
    uint32_t length = expected;
    ZUncompress(static_cast<uint32_t>(size), data, length, out.data(), expected);
    return 0;
}

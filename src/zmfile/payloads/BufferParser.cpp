/*
 * Reads and writes the run of tagged records that opens a payload. The reader takes one record at
 * a time, stores the known values as they come and returns only at 2003. The flags therefore have
 * to arrive before 2003, because they decide how its four bytes are read.
 */
#include "zmfile/payloads/BufferParser.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/PayloadRecords.h"
#include "zmfile/reader/MediaFileTags.h"

namespace BufferParser {

int64_t ReadHeader(CDataInputStream& in, CString& magic, int32_t& flags, int32_t& kind, int32_t& revision)
{
    int64_t total = 0;
    int32_t counted = 0;
    for (;;) {
        const CPayloadRecord record = ReadPayloadRecord(in);
        // Six bytes are the record's own head, a uint16 tag and a uint32 length.
        total += 6 + static_cast<int64_t>(record.length);
        switch (record.tag) {
            case 2000:
                // Two bytes make one character, so a length of 11 gives 5 characters and one
                // leftover byte.
                ReadStringChars(in, magic, static_cast<int32_t>(record.length / 2));
                // An odd length leaves a byte that is counted, so it is taken too.
                SkipPayloadBytes(in, record.length % 2);
                ++counted;
                break;
            case 2001:
                in.Read(flags);
                ++counted;
                break;
            case 2002:
                in.Read(kind);
                ++counted;
                break;
            case 2003:
                // Without an earlier 2001 record, the value the caller passed in flags decides
                // here.
                if (flags & kHeaderHasRevision) {
                    in.Read(revision);
                } else {
                    float dropped = 0;
                    in.Read(dropped);
                    revision = 1;
                }
                ++counted;
                // The count includes 2003 itself: 2000, 2002, 2003 gives 3 and passes, while 2002,
                // 2003 gives 2 and raises.
                ZV_CHECK(counted >= 3, kErrorGeneric, "a buffer header with too few records before 2003");
                return total;
            default:
                // Unknown records add to the total but not to the count.
                SkipPayloadBytes(in, record.length);
                break;
        }
    }
}

CBufferHeader ReadHeader(CDataInputStream& in)
{
    CBufferHeader header;
    header.bytes = ReadHeader(in, header.magic, header.flags, header.kind, header.revision);
    return header;
}

int32_t WriteHeader(CDataOutputStream& out, const CString& magic, int32_t flags, int32_t kind, int32_t revision)
{
    const int32_t characters = magic.GetLength();
    WritePayloadRecord(out, 2000, 2 * static_cast<uint32_t>(characters));
    AppendCharsToWriter(out, magic);
    WritePayloadRecord(out, 2001, 4).Write(flags);
    WritePayloadRecord(out, 2002, 4).Write(kind);
    WritePayloadRecord(out, 2003, 4).Write(revision);
    // Four heads of 6 bytes and three values of 4 make 36; 5 characters bring it to 46.
    return 36 + 2 * characters;
}

void GetDefaultHeader(CString& magic, int32_t& flags)
{
    static const CString kMagic(kMediaFileMagic);
    magic = kMagic;
    flags = kHeaderHasRevision;
}

}  // namespace BufferParser

// The header that opens every buffer payload: four records (uint16 tag,
// uint32 length, payload) giving a magic text (2000), header flags (2001), the
// buffer kind (2002) and the kind's layout revision (2003).
#pragma once

#include <cstdint>

#include "foundation/bytes/DataStream.h"
#include "foundation/text/CString.h"

namespace BufferParser {

// Flag bit: record 2003 holds an int32 revision (otherwise 4 bytes that are
// dropped, and the revision is 1).
constexpr int32_t kHeaderHasRevision = 2;
// Flag bit the model writer adds.
constexpr int32_t kHeaderModel = 1;
// Bytes of the header as the writers make it with the default magic text.
constexpr int32_t kDefaultHeaderBytes = 46;

// Reads records up to and including 2003, skipping unknown ones, and returns
// the bytes taken (6 plus the length of each record read). Flags, kind and
// revision stay unchanged when their records are absent. Raises
// CZVExceptionClass (generic failure) when fewer than two of 2000 to 2002 came
// before 2003, CIOException when the stream ends first.
int64_t ReadHeader(CDataInputStream& in, CString& magic, int32_t& flags, int32_t& kind, int32_t& revision);

// The same for a reader that starts from nothing: every value, and the bytes taken.
struct CBufferHeader {
    CString magic;
    int32_t flags = 0;
    int32_t kind = 0;
    int32_t revision = 0;
    int64_t bytes = 0;
};
CBufferHeader ReadHeader(CDataInputStream& in);
// Writes the four records and returns their bytes: 36 + 2 x characters.
int32_t WriteHeader(CDataOutputStream& out, const CString& magic, int32_t flags, int32_t kind, int32_t revision);
// "ZEVRO" and flags with kHeaderHasRevision.
void GetDefaultHeader(CString& magic, int32_t& flags);

}  // namespace BufferParser

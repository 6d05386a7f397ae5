// Reads and checks the header of a media file, then walks its body with the
// body parser that the header's parser kind selects.
//
// Header faults raise CZVExceptionClass: a missing or misplaced header record
// or a wrong magic text gives kErrorBadHeader, a revision newer than the
// newest this reader knows gives kErrorNewerRevision. A stream that ends
// inside the header raises CIOException.
#pragma once

#include <cstdint>

#include "foundation/bytes/DataStream.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/reader/ParseCallback.h"

constexpr uint32_t kErrorBadHeader = ModuleErrorCode(17032);      // 0x80044288
constexpr uint32_t kErrorNewerRevision = ModuleErrorCode(17044);  // 0x80044294

class ZVFileParser {
public:
    // Leaves the stream at the body's first record.
    void ReadHeader(CDataInputStream& stream);
    // Walks the body; returns what the callback's OnComplete returns. On any
    // failure the callback's OnAbort runs first, then the failure leaves
    // unchanged.
    int32_t Parse(CDataInputStream& stream, IParseCallback& callback);

    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetParserKind() const { return m_ParserKind; }
    uint32_t GetRevision() const { return m_Revision; }
    uint32_t GetHeaderExtra() const { return m_HeaderExtra; }
    int32_t GetHeaderRecordCount() const { return m_HeaderRecords; }

private:
    // Reads the next record's tag and length; raises kErrorBadHeader unless
    // the tag is the expected one.
    uint32_t ExpectRecord(CDataInputStream& stream, uint16_t tag);
    static bool ReadMagic(CDataInputStream& stream, uint32_t length);

    uint32_t m_Flags = 0;
    uint32_t m_ParserKind = 0;
    uint32_t m_Revision = 0;
    uint32_t m_HeaderExtra = 0;
    int32_t m_HeaderRecords = 0;
};

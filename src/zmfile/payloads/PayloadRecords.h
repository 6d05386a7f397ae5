// Record and block helpers shared by the buffer payload readers and writers.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/DataStream.h"

class CRecordInput;

struct CPayloadRecord {
    uint16_t tag = 0;
    uint32_t length = 0;
};

// A uint16 tag and a uint32 length.
CPayloadRecord ReadPayloadRecord(CDataInputStream& in);
CDataOutputStream& WritePayloadRecord(CDataOutputStream& out, uint16_t tag, uint32_t length);
// Reads and drops count bytes, in pieces (nothing is allocated for them).
void SkipPayloadBytes(CDataInputStream& in, uint32_t count);

// The data of a record, count bytes as the record states. Data that ends
// first is the payload's fault, not the stream's: CZVExceptionClass (generic
// failure, "a record's data cut short") where the plain forms raise CIOException.
std::vector<uint8_t> ReadRecordBytes(CDataInputStream& in, uint32_t count);
void SkipRecordBytes(CDataInputStream& in, uint32_t count);

// Raises CZVExceptionClass (generic failure) unless count items of itemBytes
// each fit in what is left of the payload. Every count a payload gives is
// checked so before anything is made for it.
void CheckPayloadFits(const CRecordInput& in, uint64_t count, uint64_t itemBytes = 1);

// Whether a zlib stream of compressedBytes can give size bytes: deflate never
// packs more than 1032 bytes into one, so a larger size is a false claim,
// refused before its memory is taken.
bool CanInflateTo(uint64_t compressedBytes, uint64_t size);
// Uncompresses (the ZUncompress rule) into size bytes. False when the claim is
// impossible or the data does not uncompress. A stream that ends cleanly
// early leaves the rest zero; produced, when given, tells how many came.
bool InflateBlock(const std::vector<uint8_t>& compressed, uint32_t size, std::vector<uint8_t>& out,
                  uint32_t* produced = nullptr);
// Compresses at level 9 into out; false when zlib fails.
bool DeflateBlock(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out);
// Writes bytes whole, or raises CZVExceptionClass (generic failure) when the
// stream takes fewer.
void WriteAllBytes(CDataOutputStream& out, const uint8_t* data, size_t size);

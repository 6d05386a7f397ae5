// The record layer of a ".zm" media file: the value kinds that record tags
// carry, the classifier from tag to kind, and the tags that the reader itself
// treats specially.
//
// Every record is a uint16 tag, a uint32 length and length payload bytes,
// little-endian. A tag's kind fixes its payload layout; tags that are not
// classified have kind 0 and are skipped by the reader.
#pragma once

#include <cstdint>

enum EMediaValueKind : int32_t {
    kKindUnknown = 0,
    kKindColor = 1,              // 4 x float32 0..1, stored as channel bytes
    kKindRotation = 2,           // 3 x float32
    kKindVector3 = 3,            // 3 x float32
    kKindFloat = 4,              // float32
    kKindLong = 5,               // int32
    kKindBoolean = 6,            // int16, non-zero is true
    kKindText = 7,               // length / 2 UTF-16 units, no terminator
    kKindObjectId = 8,           // in the id form of the file's parser kind
    kKindTypedValue = 9,         // int8 inner kind, then that kind's payload
    kKindCountedContainer = 10,  // uint32 child count, then nested records
    kKindStringList = 11,        // int16 cursor, int32 count, counted strings
    kKindContainer = 12,         // nested records, no count
    kKindBufferPayload = 13,     // handed to the buffer reader
    kKindParamRecord = 14,       // a behaviour parameter record
    kKindValueList = 15,         // int32 count, then {uint16 kind, uint32 length, payload}
    kKindFontPayload = 16,       // handed to the font reader
    kKindVector2 = 17,           // 2 x float32
};

// The kind a tag carries; 0 for every tag that has none. Header tags are 0
// here: only the header reader reads them.
int32_t GetTagKind(uint16_t tag);

// The value kind that holds a canonical-form value type, and back; 0 when
// there is none (the kinds that are not values have no type).
int32_t ValueKindOfType(int32_t cfType);
int32_t TypeOfValueKind(int32_t kind);

// The text of the header's first record.
inline constexpr char16_t kMediaFileMagic[] = u"ZEVRO";

// File header records, in the order they appear.
constexpr uint16_t kTagMagic = 3011;
constexpr uint16_t kTagFlags = 3014;
constexpr uint16_t kTagParserKind = 3012;
constexpr uint16_t kTagRevision = 3013;
constexpr uint16_t kTagHeaderExtra = 3015;  // present when the flags have bit value 2

constexpr uint32_t kHeaderFlagExtraRecord = 2;
constexpr uint32_t kParserKindGuidIds = 1;
constexpr uint32_t kParserKindNumericIds = 2;
constexpr uint32_t kNewestRevision = 6;

// Tags whose reading depends on the file revision or differs from their kind.
constexpr uint16_t kTagBufferContainer = 2511;
constexpr uint16_t kTagDigitLong = 3004;
constexpr uint16_t kTagIntOrFloat1 = 5500;
constexpr uint16_t kTagIntOrFloat2 = 5501;
constexpr uint16_t kTagFloatOrLong = 7509;

// Behaviour parameter groups and their records.
constexpr uint16_t kTagParamGroup = 4000;
constexpr uint16_t kTagParamName = 4001;
constexpr uint16_t kTagParamValue = 4002;
constexpr uint16_t kTagParamTypedValue = 4003;
constexpr uint16_t kTagParamRecord = 4004;
constexpr uint16_t kTagParamSubtype = 4005;

// Payload records of buffer containers.
constexpr uint16_t kTagBufferPayload = 3500;
constexpr uint16_t kTagFontPayload = 3501;

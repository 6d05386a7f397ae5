// The kinds of shared buffer a media file stores, each in its own payload
// record: the kind word of the buffer header, the container class code that
// picks the payload's reader, the layout revision the writer stores and the
// canonical-form node the reader makes.
#pragma once

#include <cstdint>
#include <span>

enum EBufferKind : int32_t {
    kBufferKindModel = 1,
    kBufferKindBehavior = 2,
    kBufferKindAnimation = 4,
    kBufferKindText = 8,
    kBufferKindImage = 16,
    kBufferKindSound = 32,
    kBufferKindFont = 1024,
};

struct CBufferKindRow {
    int32_t kind;
    // 0 for fonts: their payload has a record tag of its own instead.
    int32_t classCode;
    int32_t revision;  // written
    int32_t nodeType;
};

std::span<const CBufferKindRow> GetBufferKindTable();
// Null when no kind has that class code (0 matches nothing).
const CBufferKindRow* FindBufferKindByClassCode(int32_t classCode);
const CBufferKindRow* FindBufferKind(int32_t kind);

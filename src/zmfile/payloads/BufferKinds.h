// The kinds of shared buffer a media file stores, each in its own payload
// record: one row per kind with the kind word of the buffer header, the
// container class code that picks the payload's reader, the layout revision
// the writer stores, the canonical-form node the reader makes, the record tags
// around the payload, and the kind's reader and writer. The tree builder and
// the tree writer both go by this table, so a kind is added in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class CCFNode;
class CDataOutputStream;
class CRecordInput;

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
    uint16_t containerTag;
    uint16_t payloadTag;
    // Reads a payload of length bytes from the input into a new node; the
    // caller checks that exactly length bytes were taken.
    std::unique_ptr<CCFNode> (*read)(CRecordInput& in, int32_t length);
    // Writes the payload of a node of nodeType. A node that is not of the
    // kind's class raises CZVExceptionClass (generic failure).
    void (*write)(const CCFNode& node, CDataOutputStream& out);
};

std::span<const CBufferKindRow> GetBufferKindTable();
// Null when no kind has that class code (0 matches nothing).
const CBufferKindRow* FindBufferKindByClassCode(int32_t classCode);
const CBufferKindRow* FindBufferKind(int32_t kind);
// Null for node types that hold no payload.
const CBufferKindRow* FindBufferKindByNodeType(int32_t nodeType);

// The animation buffer payload: after the buffer header (kind 4), record 4100
// enclosing 4101 and the keys of 4102, then 4103 (the last key's value), the
// key section's end 4199 and the payload's end 3999. A key record is a uint16
// tag, an int32 length and either time and value (5001) or time, value and
// the two control values with an optional uint16 flag (5002).
#pragma once

#include <memory>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFAnimBufferNode.h"
#include "zmfile/reader/RecordInput.h"

// Reads up to and including the end record, then derives the eases from the
// control values. Raises CZVExceptionClass (generic failure) for a wrong kind,
// a revision above 2, an unknown record or key record, a key count that does
// not fit in the payload, and 4199 not followed by 3999.
std::unique_ptr<CCFAnimBufferNode> AnimBufferParser(CRecordInput& in);
// Writes the keys in node order with their control values (eases are not stored).
void AnimBufferWriter(const CCFAnimBufferNode& node, CDataOutputStream& out);

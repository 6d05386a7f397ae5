// The model buffer payload: after the buffer header (kind 1), record 10000
// with the form word, then either a procedural primitive (10100, 10102,
// 10199) or the geometry as arrays (10200, 10203 subsets, 10204 one zlib block
// holding indices, positions, normals and texture coordinates one array after
// another, 10299), and the end record 3999. The reader also takes the
// uncompressed vertex and index records 10201 and 10202.
#pragma once

#include <memory>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFModelBufferNode.h"
#include "zmfile/reader/RecordInput.h"

// Reads up to and including the end record. Raises CZVExceptionClass (generic
// failure) for a wrong kind, form or record, a count that does not fit in the
// payload, a face index not below the vertex count, and a block that does not
// uncompress or is cut short; CIOException when the payload ends elsewhere.
std::unique_ptr<CCFModelBufferNode> ModelBufferParser(CRecordInput& in);

// Writes a node in primitive or array form. Indices are stored in 16 bits:
// a face index that is 65536 or more, or not below the position count,
// raises CZVExceptionClass (generic failure) rather than writing a model
// that reads back different; so do an empty node and a block too large for
// its 32-bit sizes. Fewer normals or texture coordinates than positions raise
// CCanonicalException.
void ModelBufferWriter(const CCFModelBufferNode& node, CDataOutputStream& out);

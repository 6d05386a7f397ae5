// The behaviour buffer payload of a media file: after the common buffer
// header, record 6000 holding the behaviour description zlib-compressed, one
// byte per character:
//   uint16 6000, uint32 n + 22 (ignored on reading), uint32 0, "ZVRO",
//   uint32 0, uint32 n (the document's length), then the zlib stream up to
//   the payload's end.
// The functions here read and write what follows the buffer header. A whole
// payload is the buffer header (kind 2, revision 2 on writing; checked with
// CheckScriptBufferHeader on reading) followed by this body.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

constexpr int32_t kScriptBufferKind = 2;
constexpr int32_t kScriptBufferRevision = 2;  // written, and the newest read
// The bytes of record 6000 before the compressed data.
constexpr int32_t kScriptBufferFramingBytes = 22;
// The longest document accepted. A description is a script with its
// parameter list, far below this; the cap keeps a hostile size word or a
// zlib bomb from taking gigabytes.
constexpr uint32_t kMaxScriptDocumentBytes = 64u << 20;

// Refuses (CZVExceptionClass, generic failure) a buffer header that does not
// announce a behaviour buffer of a revision this reader knows.
void CheckScriptBufferHeader(int32_t kind, int32_t revision);

// Reads the rest of a behaviour payload, bodyBytes long (the payload length
// minus what the buffer header took; any value is safe), and returns the node
// its description gives. The size word n bounds the document: a stream that
// holds more gives its first n bytes, one that ends cleanly before n gives
// what it produced.
// Raises CZVExceptionClass (generic failure) for a record other than 6000, an
// uncompressed document ("<?xm" in place of the first word), a body too
// short for its framing or its data, a damaged stream that stops short of n
// bytes, and a document above kMaxScriptDocumentBytes. CCanonicalException
// from the description passes on.
std::unique_ptr<CCFScriptBufferNode> ReadScriptBufferBody(CDataInputStream& in, int64_t bodyBytes);

// Writes record 6000 for the node: its description (ScriptBufferWriter),
// narrowed to the low byte of each unit, compressed at level 9. The length
// word is n + 22, which readers ignore. Raises CZVExceptionClass when
// compression fails, CCanonicalException when the description cannot be
// written.
void WriteScriptBufferBody(const CCFScriptBufferNode& node, CDataOutputStream& out);

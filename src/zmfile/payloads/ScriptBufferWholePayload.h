// The whole behaviour buffer payload: the buffer header (kind 2, revision 2
// written, at most 2 read) and the body of ScriptBufferPayload.h.
#pragma once

#include <memory>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/reader/RecordInput.h"

// Raises CZVExceptionClass (generic failure) for a wrong kind or revision and
// whatever the body refuses.
std::unique_ptr<CCFScriptBufferNode> ScriptBufferParser(CRecordInput& in, int32_t length);
void WriteScriptBufferPayload(const CCFScriptBufferNode& node, CDataOutputStream& out);

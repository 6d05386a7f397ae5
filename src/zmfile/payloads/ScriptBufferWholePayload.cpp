/*
 * Joins the shared buffer header to the script buffer body: the header is read or written here,
 * and the body functions do the rest.
 */
#include "zmfile/payloads/ScriptBufferWholePayload.h"

#include "zmfile/behavior/ScriptBufferPayload.h"
#include "zmfile/payloads/BufferParser.h"

std::unique_ptr<CCFScriptBufferNode> ScriptBufferParser(CRecordInput& in, int32_t length)
{
    const BufferParser::CBufferHeader header = BufferParser::ReadHeader(in);
    CheckScriptBufferHeader(header.kind, header.revision);
    // The length covers the whole payload, so the header's bytes are taken off to give the body's.
    return ReadScriptBufferBody(in, length - header.bytes);
}

void WriteScriptBufferPayload(const CCFScriptBufferNode& node, CDataOutputStream& out)
{
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags, kScriptBufferKind, kScriptBufferRevision);
    WriteScriptBufferBody(node, out);
}

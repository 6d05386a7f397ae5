/*
 * Reads and writes a behaviour payload together with its header, and leaves the body to
 * ReadScriptBufferBody and WriteScriptBufferBody.
 */
#include "zmfile/ScriptBufferWholePayload.h"

#include "zmfile/BufferParser.h"
#include "zmfile/ScriptBufferPayload.h"

std::unique_ptr<CCFScriptBufferNode> ScriptBufferParser(CRecordInput& in, int32_t length)
{
    CString magic;
    int32_t flags = 0;
    int32_t kind = 0;
    int32_t revision = 0;
    const int64_t header = BufferParser::ReadHeader(in, magic, flags, kind, revision);
    CheckScriptBufferHeader(kind, revision);
    // length covers header and body, so the bytes the header took come off first.
    return ReadScriptBufferBody(in, length - header);
}

void WriteScriptBufferPayload(const CCFScriptBufferNode& node, CDataOutputStream& out)
{
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags, kScriptBufferKind, kScriptBufferRevision);
    WriteScriptBufferBody(node, out);
}

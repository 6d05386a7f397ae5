// Reads arbitrary bytes as a behaviour buffer body (after its buffer header),
// as a one-byte-per-character description and as a UTF-16LE description.
// Every outcome must be a node or the system's own exception, never a crash,
// an over-read or a huge allocation. A description that reads is written
// again and read back: writing that node must then give the same document
// (save for the two cases RewritesUnchanged leaves out).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "zmfile/behavior/BehaviorXmlReader.h"
#include "zmfile/behavior/BehaviorXmlWriter.h"
#include "zmfile/behavior/ScriptBufferPayload.h"

namespace {

// Script text that a CDATA section carries unchanged: XML characters only,
// line breaks as CR LF. A damaged document's fallback text may hold others.
bool KeepsInCData(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        const bool lf = c == u'\n' && i > 0 && text[i - 1] == u'\r';
        if ((c < 0x20 && c != u'\t' && !crlf && !lf) || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// The text form of a string list drops a trailing empty item, so such a
// list shrinks a little on every rewrite.
bool HasEmptyListItem(const std::vector<CCFParamRecord>& params)
{
    for (const CCFParamRecord& param : params) {
        CCFWideStringArray list;
        if (param.m_Value.IsEmpty() || !param.m_Value.Get().GetStringList(list) ||
            param.m_Value.Get().GetType() != CCFValue::STRINGLIST)
            continue;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            if (list.GetItem(i).HasNoText())
                return true;
        }
    }
    return false;
}

bool RewritesUnchanged(const CCFScriptBufferNode& node)
{
    std::vector<CCFParamRecord> params;
    for (int32_t i = 0; i < node.GetParamCount(); ++i)
        params.push_back(*node.GetParam(i));
    for (int32_t i = 0; i < node.GetActionCount(); ++i)
        params.insert(params.end(), node.GetAction(i)->m_Params.begin(), node.GetAction(i)->m_Params.end());
    return KeepsInCData(node.m_ScriptText.ToText()) && !HasEmptyListItem(params);
}

void Parse(const std::u16string& document, CCFScriptBufferNode& node)
{
    ParseBehaviorXml(document.data(), static_cast<int32_t>(document.size()), node);
}

void CheckRewriteIsStable(const CCFScriptBufferNode& node)
{
    if (!RewritesUnchanged(node))
        return;
    std::u16string first;
    try {
        first = ScriptBufferWriter::Write(node);
    } catch (const CZevroException&) {
        return;  // a parameter whose value has no text form
    }
    CCFScriptBufferNode again;
    Parse(first, again);
    if (ScriptBufferWriter::Write(again) != first)
        std::abort();
}

void ReadDocument(const std::u16string& document)
{
    CCFScriptBufferNode node;
    try {
        Parse(document, node);
    } catch (const CZevroException&) {
        return;
    }
    CheckRewriteIsStable(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    try {
        CFixedByteBuffer buffer;
        CByteBufferInputStream stream(&buffer);
        stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        CDataInputStream in(&stream);
        const auto node = ReadScriptBufferBody(in, static_cast<int32_t>(size));
        CMemoryStream memory;
        CDataOutputStream out(memory.GetOutputStream());
        WriteScriptBufferBody(*node, out);
    } catch (const CZevroException&) {
    }

    ReadDocument(std::u16string(bytes.begin(), bytes.end()));
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    ReadDocument(units);
    return 0;
}

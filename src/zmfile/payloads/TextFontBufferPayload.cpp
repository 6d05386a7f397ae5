/*
 * Converts text and font buffer bodies between bytes and nodes. A parser consumes the header
 * first, then walks tagged records until the bytes left by the payload's length are used up. The
 * font parser only gathers values during that walk and unpacks the file after it, because the
 * packed data may come before its size. The font writer does its checks and compression before the
 * first byte goes out.
 */
#include "zmfile/payloads/TextFontBufferPayload.h"

#include <limits>
#include <string>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/payloads/BufferParser.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

// The bytes a length-bounded payload has for its records after the header.
int64_t RecordBytes(CRecordInput& in, int32_t length)
{
    // Reading the header here also moves the input to the first record, so a parser calls this
    // once, before its loop.
    return length - BufferParser::ReadHeader(in).bytes;
}

void WriteHeader(CDataOutputStream& out, int32_t kind)
{
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags, kind, 1);
}

// A record's payload must lie within what is left of the payload.
CPayloadRecord ReadBoundedRecord(CRecordInput& in)
{
    const CPayloadRecord record = ReadPayloadRecord(in);
    CheckPayloadFits(in, record.length);
    return record;
}

}  // namespace

std::unique_ptr<CCFTextBufferNode> TextBufferParser(CRecordInput& in, int32_t length)
{
    const int64_t left = RecordBytes(in, length);
    auto node = std::make_unique<CCFTextBufferNode>();
    for (int64_t used = 0; used < left;) {
        const CPayloadRecord record = ReadBoundedRecord(in);
        SkipRecordBytes(in, record.length);
        // A record takes 6 bytes besides its payload, so one of length 10 counts 16 and an empty
        // one still moves the loop on.
        used += 6 + static_cast<int64_t>(record.length);
    }
    return node;
}

void TextBufferWriter(const CCFTextBufferNode& /*node*/, CDataOutputStream& out)
{
    WriteHeader(out, kBufferKindText);
}

std::unique_ptr<CCFFontBufferNode> FontBufferParser(CRecordInput& in, int32_t length)
{
    const int64_t left = RecordBytes(in, length);
    auto node = std::make_unique<CCFFontBufferNode>();
    // Zero marks a size not read yet, so an absent size and a stored 0 fail the same check. The
    // data needs its own flag, as an empty record leaves the vector empty too.
    uint32_t size = 0;
    bool havePacked = false;
    std::vector<uint8_t> packed;
    for (int64_t used = 0; used < left;) {
        const CPayloadRecord record = ReadBoundedRecord(in);
        switch (record.tag) {
            case 16000: {
                std::u16string name;
                // The length is in bytes and a unit has two: a length of 7 gives three units and
                // one byte to skip.
                in.GetUnits(name, record.length / 2);
                // An odd length leaves a byte that the count includes.
                in.Skip(record.length % 2);
                CCFWideString text;
                text.Assign(name.data(), static_cast<int32_t>(name.size()));
                node->SetName(text);
                break;
            }
            case 16001:
                packed = ReadRecordBytes(in, record.length);
                havePacked = true;
                break;
            case 16002:
                in.Read(size);
                break;
            case 16003: {
                int32_t style = 0;
                in.Read(style);
                node->SetStyle(style);
                break;
            }
            default:
                SkipRecordBytes(in, record.length);
                break;
        }
        used += 6 + static_cast<int64_t>(record.length);
    }
    // The upper limit keeps the cast to int32_t in the SetData call in range.
    ZV_CHECK(size != 0 && size <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()), kErrorGeneric,
             "a font without its size");
    ZV_CHECK(havePacked, kErrorGeneric, "a font without its data");
    std::vector<uint8_t> file;
    ZV_CHECK(InflateBlock(packed, size, file), kErrorGeneric, "font data that does not uncompress");
    node->SetData(file.data(), static_cast<int32_t>(file.size()));
    return node;
}

void FontBufferWriter(const CCFFontBufferNode& node, CDataOutputStream& out)
{
    const int32_t size = node.GetDataSize();
    ZV_CHECK(size > 0, kErrorGeneric, "a font node without a font file");
    std::vector<uint8_t> packed;
    // Nothing has been written yet, so a node that fails here or above leaves the output
    // untouched.
    ZV_CHECK(DeflateBlock(node.GetData(), static_cast<uint32_t>(size), packed), kErrorGeneric,
             "font data that does not compress");
    WriteHeader(out, kBufferKindFont);
    const std::u16string name = node.GetName().ToText();
    // The length counts bytes: a name of 5 units is written as 10.
    WritePayloadRecord(out, 16000, 2 * static_cast<uint32_t>(name.size()));
    for (char16_t unit : name)
        out.Write(unit);
    WritePayloadRecord(out, 16003, 4).Write(node.GetStyle());
    WritePayloadRecord(out, 16002, 4).Write(static_cast<uint32_t>(size));
    WritePayloadRecord(out, 16001, static_cast<uint32_t>(packed.size()));
    WriteAllBytes(out, packed.data(), packed.size());
}

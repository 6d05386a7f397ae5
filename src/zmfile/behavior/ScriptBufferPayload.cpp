/*
 * Packs and unpacks the body of a behaviour payload: a short framing that starts with the record
 * tag, then the compressed XML. Reading uncompresses the data and hands the text to
 * ParseBehaviorXml; writing takes the text from ScriptBufferWriter, narrows it to bytes and
 * compresses it. Both directions hold the document to the same size cap.
 */
#include "zmfile/behavior/ScriptBufferPayload.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/bytes/ZCompress.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/behavior/BehaviorXmlReader.h"
#include "zmfile/behavior/BehaviorXmlWriter.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

constexpr uint16_t kScriptRecordTag = 6000;
constexpr char kMagic[4] = {'Z', 'V', 'R', 'O'};
constexpr char kUncompressedStart[4] = {'<', '?', 'x', 'm'};
// No deflate stream expands by more than this per input byte; a buffer of
// that size holds whatever the data can give, however large n claims to be.
constexpr uint64_t kDeflateMostExpansion = 1032;

}  // namespace

void CheckScriptBufferHeader(int32_t kind, int32_t revision)
{
    ZV_CHECK(kind == kScriptBufferKind, kErrorGeneric, "a behaviour payload of another kind");
    // Equal and older revisions pass; the kind must match exactly.
    ZV_CHECK(revision <= kScriptBufferRevision, kErrorGeneric, "a behaviour payload of a newer revision");
}

std::unique_ptr<CCFScriptBufferNode> ReadScriptBufferBody(CDataInputStream& in, int64_t bodyBytes)
{
    // Checked first, so that a short body is never read past its end.
    ZV_CHECK(bodyBytes >= kScriptBufferFramingBytes && bodyBytes - kScriptBufferFramingBytes <= INT32_MAX,
             kErrorGeneric, "a behaviour body shorter than its framing");
    auto node = std::make_unique<CCFScriptBufferNode>();
    uint16_t tag = 0;
    in.Read(tag);
    ZV_CHECK(tag == kScriptRecordTag, kErrorGeneric, "a behaviour body without its 6000 record");
    uint32_t ignoredLength = 0;
    in.Read(ignoredLength);
    // The writer puts four zero bytes here. A body that has the start of an XML declaration in
    // their place is refused before the remaining framing is read.
    char first[4] = {};
    in.ReadExact(first, sizeof first);
    ZV_CHECK(std::memcmp(first, kUncompressedStart, sizeof first) != 0, kErrorGeneric,
             "a behaviour description stored uncompressed");
    uint32_t magic = 0;
    uint32_t reserved = 0;
    uint32_t size = 0;
    in.Read(magic).Read(reserved).Read(size);

    const std::vector<uint8_t> packed =
        ReadRecordBytes(in, static_cast<uint32_t>(bodyBytes - kScriptBufferFramingBytes));
    // With 100 packed bytes and a claimed size of 4000000000, room is 100 * 1032 = 103200 bytes. A
    // claimed size of 5000 is below that limit and is taken as it is.
    const uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(size, packed.size() * kDeflateMostExpansion));
    ZV_CHECK(room <= kMaxScriptDocumentBytes, kErrorGeneric, "a behaviour description beyond the size cap");
    // At least one byte, so that data() has storage to point to even when room is 0.
    std::vector<uint8_t> document(std::max<uint32_t>(room, 1));
    // Goes in as the room available and comes back as the bytes produced; only that many become
    // text.
    uint32_t produced = room;
    ZV_CHECK(ZUncompress(static_cast<uint32_t>(packed.size()), packed.data(), produced, document.data(), size),
             kErrorGeneric, "a behaviour description that does not uncompress");

    // One byte per character.
    std::u16string text(document.begin(), document.begin() + produced);
    ParseBehaviorXml(text.data(), static_cast<int32_t>(text.size()), *node);
    return node;
}

void WriteScriptBufferBody(const CCFScriptBufferNode& node, CDataOutputStream& out)
{
    const std::u16string document = ScriptBufferWriter::Write(node);
    // What the reader would refuse is never written.
    ZV_CHECK(document.size() <= kMaxScriptDocumentBytes, kErrorGeneric, "a behaviour description beyond the size cap");
    const uint32_t n = static_cast<uint32_t>(document.size());
    std::vector<uint8_t> narrow(n);
    // Keeps the low byte of each character, so only characters up to U+00FF read back as they
    // were.
    std::transform(document.begin(), document.end(), narrow.begin(),
                   [](char16_t c) { return static_cast<uint8_t>(c & 0xFF); });
    // Starts as the worst-case size for the buffer; ZCompress sets it to the length really used,
    // and only that much is written below.
    uint32_t packedLength = ZCompressBound(n);
    std::vector<uint8_t> packed(packedLength);
    if (!ZCompress(n, narrow.data(), packedLength, packed.data()))
        ZV_THROW(kErrorGeneric, "a behaviour description that does not compress");
    // Writing starts only after compression has succeeded, so a failure leaves out untouched. The
    // length field counts the uncompressed bytes plus the framing; the reader passes over it and
    // works from bodyBytes.
    out.Write(kScriptRecordTag).Write(n + kScriptBufferFramingBytes).Write(uint32_t{0});
    out.WriteExact(kMagic, sizeof kMagic);
    out.Write(uint32_t{0}).Write(n);
    out.WriteExact(packed.data(), static_cast<int32_t>(packedLength));
}

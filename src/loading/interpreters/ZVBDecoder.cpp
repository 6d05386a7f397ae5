/*
 * Reads a behaviour stream and gives back its document as a byte string. Control runs through the
 * header records, the body tag and the body's first four bytes, which choose between plain text
 * and the compressed form. Both forms read to the end of the stream under a size limit, and I/O
 * failures become codes that tell which part was damaged. The steps consume one forward stream, so
 * their order cannot change.
 */
#include "loading/interpreters/ZVBDecoder.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/ZCompress.h"
#include "foundation/errors/ZVException.h"
#include "loading/interpreters/BehaviorHeaderWriter.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "zmfile/behavior/ScriptBufferPayload.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

constexpr int32_t kChunkBytes = 1024;
constexpr char kPlainStart[4] = {'<', '?', 'x', 'm'};
constexpr char kBodyMagic[4] = {'Z', 'V', 'R', 'O'};
// Compressed data of a document at the cap, with room for an end record.
const uint64_t kMostCompressedBytes = uint64_t{ZCompressBound(kMaxScriptDocumentBytes)} + 64;

// Takes six bytes, a 16-bit tag and a 32-bit length, and drops the length; callers read the
// payload size they expect.
uint16_t ReadTag(CDataInputStream& in)
{
    uint16_t tag = 0;
    uint32_t length = 0;
    in.Read(tag).Read(length);
    return tag;
}

// The rest of the stream, to its end (a network source may deliver less
// than asked before it ends), refused past limit bytes before it grows.
void AppendRest(CDataInputStream& in, std::vector<uint8_t>& bytes, uint64_t limit, const char* reason)
{
    uint8_t chunk[kChunkBytes];
    for (;;) {
        const int32_t got = in.Read(chunk, kChunkBytes);
        if (got <= 0)
            return;
        ZV_CHECK(bytes.size() + static_cast<uint64_t>(got) <= limit, kErrorBehaviorBody, reason);
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

}  // namespace

// Compares the magic, the tags and the version. The flags and the value are read to move past
// them.
void ZVBDecoder::ReadHeader(CDataInputStream& in)
{
    try {
        ZV_CHECK(ReadTag(in) == kBehaviorMagicTag, kErrorBehaviorHeader, "a behaviour stream without its magic");
        // As many units as the magic has, whatever the length says.
        for (const char16_t expected : std::u16string_view(kBehaviorMagicText)) {
            char16_t unit = 0;
            in.Read(unit);
            ZV_CHECK(unit == expected, kErrorBehaviorHeader, "a behaviour stream with another magic");
        }
        ZV_CHECK(ReadTag(in) == kBehaviorFlagsTag, kErrorBehaviorHeader, "a behaviour stream without its flags");
        int32_t flags = 0;
        in.Read(flags);
        ZV_CHECK(ReadTag(in) == kBehaviorVersionTag, kErrorBehaviorHeader, "a behaviour stream without its version");
        int32_t version = 0;
        in.Read(version);
        ZV_CHECK(version == kBehaviorFormatVersion, kErrorBehaviorHeader, "a behaviour stream of another version");
        ZV_CHECK(ReadTag(in) == kBehaviorValueTag, kErrorBehaviorHeader, "a behaviour stream without its value");
        // An integer under flag 2, else a float: four bytes either way.
        int32_t ignored = 0;
        in.Read(ignored);
    } catch (const CIOException&) {
        ZV_THROW(kErrorBehaviorHeader, "a behaviour stream cut short in its header");
    }
}

std::string ZVBDecoder::ReadBody(CDataInputStream& in)
{
    ReadHeader(in);
    try {
        ZV_CHECK(ReadTag(in) == kBehaviorBodyTag, kErrorBehaviorDecode, "a behaviour stream without its body");
    } catch (const CIOException&) {
        ZV_THROW(kErrorBehaviorDecode, "a behaviour stream without its body");
    }
    char first[4] = {};
    try {
        in.ReadExact(first, sizeof first);
    } catch (const CIOException&) {
        ZV_THROW(kErrorBehaviorBody, "a behaviour body cut short");
    }
    // Four body bytes are already consumed here. The compressed path has no further use for them
    // and goes on with its magic; the plain path puts them back at the front of the document.
    if (std::memcmp(first, kPlainStart, sizeof first) != 0)
        return ReadCompressedBody(in);
    std::vector<uint8_t> document(first, first + sizeof first);
    try {
        AppendRest(in, document, kMaxScriptDocumentBytes, "a behaviour document beyond the size cap");
    } catch (const CIOException&) {
        ZV_THROW(kErrorBehaviorBody, "a behaviour body that cannot be read");
    }
    return std::string(document.begin(), document.end());
}

// Expects the stream just after the body's first four bytes. Then come the four-byte magic, a
// skipped word, the document size and packed data to the end of the stream.
std::string ZVBDecoder::ReadCompressedBody(CDataInputStream& in)
{
    uint32_t size = 0;
    std::vector<uint8_t> packed;
    try {
        char magic[4] = {};
        in.ReadExact(magic, sizeof magic);
        ZV_CHECK(std::memcmp(magic, kBodyMagic, sizeof magic) == 0, kErrorBehaviorBody,
                 "a behaviour body without its magic");
        uint32_t ignored = 0;
        in.Read(ignored).Read(size);
        // Refused before anything is read or allocated for it.
        ZV_CHECK(size <= kMaxScriptDocumentBytes, kErrorBehaviorBody, "a behaviour document beyond the size cap");
        AppendRest(in, packed, kMostCompressedBytes, "a behaviour body beyond the size cap");
    } catch (const CIOException&) {
        ZV_THROW(kErrorBehaviorBody, "a behaviour body cut short");
    }
    // Tested before the output buffer is allocated, so a size that the packed data cannot reach
    // reserves no memory.
    ZV_CHECK(CanInflateTo(packed.size(), size), kErrorBehaviorBody, "a behaviour size its data cannot give");
    // One byte more than declared, so that a longer stream shows itself.
    std::string document(size + 1, '\0');
    // Goes in as the room available and comes back as the bytes produced. For a declared size of
    // 100 the room is 101, so data that gives 101 bytes fails the comparison below.
    uint32_t produced = size + 1;
    // Gives the call a valid address when there is no packed data, since an empty vector's data()
    // may be null.
    uint8_t none = 0;
    const bool inflated = ZUncompress(static_cast<uint32_t>(packed.size()), packed.empty() ? &none : packed.data(),
                                      produced, document.data(), 0);
    ZV_CHECK(inflated && produced == size, kErrorBehaviorBody, "a behaviour body that does not give its size");
    // Drops the spare byte, which would otherwise leave a zero at the end of the text.
    document.resize(size);
    return document;
}

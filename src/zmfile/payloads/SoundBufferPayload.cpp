/*
 * Converts a sound buffer payload to and from a CCFSoundBufferNode, whose data is a whole sound
 * file. Record 8000 chooses the path: a stored file is copied or uncompressed into the node, while
 * raw samples are uncompressed and given a header by BuildWaveFile. Records are expected in a
 * fixed order, and their length fields are not used. The writer makes only the stored file form,
 * and neither side handles an end record.
 */
#include "zmfile/payloads/SoundBufferPayload.h"

#include <cstring>
#include <limits>

#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/payloads/BufferParser.h"
#include "zmfile/payloads/PayloadRecords.h"
#include "zmfile/reader/ReadByteBlock.h"

namespace {

constexpr int32_t kFormatRawSamples = 1;
constexpr int32_t kFormatCompressedSamples = 2;
constexpr int32_t kFormatStoredFile = 3;
// RIFF and WAVE take 12 bytes, the fmt chunk 8 + 16 and the data chunk's head 8.
constexpr uint32_t kWaveHeaderBytes = 44;

uint16_t ExpectRecord(CDataInputStream& in, uint16_t tag)
{
    const CPayloadRecord record = ReadPayloadRecord(in);
    ZV_CHECK(record.tag == tag, kErrorGeneric, "a sound record missing or out of order");
    return record.tag;
}

int32_t ReadInt(CDataInputStream& in)
{
    int32_t value = 0;
    in.Read(value);
    return value;
}

// uint32 size, uint32 compressed size, compressed bytes.
std::vector<uint8_t> ReadCompressed(CRecordInput& in, uint32_t maxSize)
{
    uint32_t size = 0;
    uint32_t packed = 0;
    in.Read(size).Read(packed);
    // Tests the compressed size before its bytes are read. The uncompressed size is a separate
    // claim, held to maxSize here and to the compression limit in InflateBlock.
    CheckPayloadFits(in, packed);
    const std::vector<uint8_t> data = ReadRecordBytes(in, packed);
    ZV_CHECK(size <= maxSize, kErrorGeneric, "a sound larger than a buffer holds");
    std::vector<uint8_t> plain;
    ZV_CHECK(InflateBlock(data, size, plain), kErrorGeneric, "sound data that does not uncompress");
    return plain;
}

// The node is allocated even for no bytes; only the copy is skipped, as memcpy needs valid
// pointers.
void Store(CCFSoundBufferNode& node, const std::vector<uint8_t>& bytes)
{
    node.Allocate(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(node.GetData(), bytes.data(), bytes.size());
}

void ReadStoredFile(CRecordInput& in, CCFSoundBufferNode& node)
{
    ExpectRecord(in, 14300);
    uint32_t dropped = 0;
    in.Read(dropped);
    const CPayloadRecord record = ReadPayloadRecord(in);
    if (record.tag == 14301) {
        uint32_t size = 0;
        in.Read(size);
        CheckPayloadFits(in, size);
        Store(node, ReadByteBlock(in, size));
    } else if (record.tag == 14302) {
        Store(node, ReadCompressed(in, std::numeric_limits<int32_t>::max()));
    } else {
        ZV_THROW(kErrorGeneric, "a stored sound without its data record");
    }
}

void ReadRawSamples(CRecordInput& in, CCFSoundBufferNode& node)
{
    uint32_t dropped = 0;
    ExpectRecord(in, 14100);
    in.Read(dropped);
    ExpectRecord(in, 14102);
    const int32_t channels = ReadInt(in);
    ExpectRecord(in, 14103);
    const int32_t rate = ReadInt(in);
    ExpectRecord(in, 14104);
    const int32_t bits = ReadInt(in);
    ExpectRecord(in, 14105);
    // Read only to move past the field; the value is not used.
    ReadInt(in);
    ExpectRecord(in, 14101);
    // The limit leaves room for the header: 2147483603 sample bytes and 44 more make 2147483647,
    // the most an int32_t size can hold.
    const std::vector<uint8_t> samples =
        ReadCompressed(in, static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - kWaveHeaderBytes);
    Store(node, BuildWaveFile(channels, rate, bits, samples));
}

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in two bytes becomes 44 AC.
void PutWord(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutCode(std::vector<uint8_t>& out, const char* code)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(code[i]));
}

// 32-bit arithmetic as the stored headers were made with: products wrap and
// the division by 8 is a signed one.
uint32_t WrappedEighth(uint32_t product)
{
    // 16 bits, 44100 Hz and 2 channels give 1411200 / 8 = 176400 bytes a second. A product of
    // 0x80000000 gives 0xF0000000, where an unsigned division would give 0x10000000.
    return static_cast<uint32_t>(static_cast<int32_t>(product) / 8);
}

}  // namespace

std::vector<uint8_t> BuildWaveFile(int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                                   const std::vector<uint8_t>& samples)
{
    const auto c = static_cast<uint32_t>(channels);
    const auto r = static_cast<uint32_t>(sampleRate);
    const auto b = static_cast<uint32_t>(bitsPerSample);
    const auto n = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> file;
    file.reserve(kWaveHeaderBytes + samples.size());
    PutCode(file, "RIFF");
    // The RIFF size counts what follows this field: the samples and 44 - 8 header bytes.
    PutWord(file, n + 36, 4);
    PutCode(file, "WAVE");
    PutCode(file, "fmt ");
    PutWord(file, 16, 4);
    PutWord(file, 1, 2);
    PutWord(file, c, 2);
    PutWord(file, r, 4);
    PutWord(file, WrappedEighth(b * r * c), 4);
    PutWord(file, WrappedEighth(b * c), 2);
    PutWord(file, b, 2);
    PutCode(file, "data");
    PutWord(file, n, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

std::unique_ptr<CCFSoundBufferNode> SoundBufferParser(CRecordInput& in, int32_t /*length*/)
{
    const BufferParser::CBufferHeader header = BufferParser::ReadHeader(in);
    ZV_CHECK(header.kind == kBufferKindSound, kErrorGeneric, "a sound payload of another kind");
    // As unsigned, a negative revision becomes a huge number and fails the same test.
    ZV_CHECK(static_cast<uint32_t>(header.revision) <= 1, kErrorGeneric, "a sound payload of a newer revision");
    auto node = std::make_unique<CCFSoundBufferNode>();
    ExpectRecord(in, 8000);
    const int32_t format = ReadInt(in);
    if (format == kFormatStoredFile)
        ReadStoredFile(in, *node);
    else if (format == kFormatRawSamples)
        ReadRawSamples(in, *node);
    else if (format == kFormatCompressedSamples)
        ZV_THROW(kErrorGeneric, "sound storage format 2, which is not read");
    else
        ZV_THROW(kErrorGeneric, "an unknown sound storage format");
    return node;
}

void SoundBufferWriter(const CCFSoundBufferNode& node, CDataOutputStream& out)
{
    CString magic;
    int32_t flags = 0;
    BufferParser::GetDefaultHeader(magic, flags);
    BufferParser::WriteHeader(out, magic, flags, kBufferKindSound, 1);
    WritePayloadRecord(out, 8000, 4).Write(kFormatStoredFile);
    WritePayloadRecord(out, 14300, 4).Write(uint32_t{0});
    const auto size = static_cast<uint32_t>(node.GetSize());
    std::vector<uint8_t> packed;
    // Compressed in advance, since the choice of record and its length both depend on the result.
    ZV_CHECK(DeflateBlock(node.GetData(), size, packed), kErrorGeneric, "sound data that does not compress");
    const auto packedSize = static_cast<uint32_t>(packed.size());
    // Sizes are below 2^31, so the record lengths cannot wrap.
    if (packedSize < size) {
        // The 8 bytes are the two size fields: 1000 bytes packed into 600 give a length of 608.
        WritePayloadRecord(out, 14302, packedSize + 8).Write(size).Write(packedSize);
        WriteAllBytes(out, packed.data(), packed.size());
    } else {
        // Also taken when the sizes are equal, and for an empty sound, as a zlib stream of nothing
        // still has bytes.
        WritePayloadRecord(out, 14301, size + 4).Write(size);
        WriteAllBytes(out, node.GetData(), size);
    }
}

/*
 * Converts the program information to the trailer's bytes and back. Writing runs forwards while
 * reading starts at the end, so ReadTrailer takes the fields in the reverse of WriteTrailer's
 * order. A change to one needs the mirrored change in the other.
 */
#include "shell/projector/ProjectorInfo.h"

#include <cstring>

#include "shell/projector/ProjectorBlock.h"

namespace {

CString ReadText(CBackwardReader& reader)
{
    const uint32_t length = reader.ReadDword();
    // Widened before doubling: in 32 bits a length of 0x80000000 would double to 0, and the loop
    // below would index past an empty buffer.
    const std::vector<uint8_t> bytes = reader.ReadBytes(uint64_t{length} * 2);
    std::u16string text(length, u'\0');
    for (uint32_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return CString(text);
}

void WriteText(COutputStream& output, const CString& text)
{
    const std::u16string units = text.ToU16String();
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t c : units) {
        bytes.push_back(static_cast<uint8_t>(c & 0xff));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteAll(output, bytes.data(), bytes.size());
    WriteDword(output, static_cast<uint32_t>(units.size()));
}

}  // namespace

bool CProjectorInfo::ReadTrailer(CBackwardReader& reader)
{
    // Too short to hold a signature: not a projector.
    if (reader.GetRemaining() < 4)
        return false;
    const std::vector<uint8_t> signature = reader.ReadBytes(4);
    if (std::memcmp(signature.data(), kProjectorSignature, 4) != 0)
        return false;
    // Versions below the current one pass too and are read with this same layout, so a layout
    // change needs a branch here.
    if (reader.ReadDword() > kProjectorFormatVersion)
        return false;
    reader.ReadDword();  // reserved
    author = ReadText(reader);
    description = ReadText(reader);
    name = ReadText(reader);
    return true;
}

void CProjectorInfo::WriteTrailer(COutputStream& output) const
{
    WriteText(output, name);
    WriteText(output, description);
    WriteText(output, author);
    WriteDword(output, 0);
    WriteDword(output, kProjectorFormatVersion);
    WriteAll(output, reinterpret_cast<const uint8_t*>(kProjectorSignature), 4);
}

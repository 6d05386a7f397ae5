/*
 * Moves a block's bytes between a file, memory and the projector stream, with the count written
 * after the data so that a reader coming from the end meets the count first.
 */
#include "shell/projector/ProjectorBlock.h"

#include <limits>
#include <optional>
#include <utility>

#include "foundation/files/WholeFile.h"

void WriteDword(COutputStream& output, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    WriteAll(output, bytes, sizeof bytes);
}

void WriteAll(COutputStream& output, const uint8_t* data, size_t size)
{
    constexpr size_t kPiece = 1u << 30;
    while (size > 0) {
        const auto piece = static_cast<int32_t>(std::min(size, kPiece));
        const int32_t written = output.Write(data, piece);
        // A stream may take fewer bytes than offered, and the loop then goes on after those it
        // took; a count of zero must raise, or the loop would never end.
        ThrowIOExceptionIf(written <= 0);
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void CProjectorBlock::LoadFile()
{
    // Emptied first, so that a failed load cannot leave the bytes of an earlier one.
    m_Data.clear();
    std::optional<std::vector<uint8_t>> bytes =
        ReadWholeFile(m_Path.GetAnsiText(), std::numeric_limits<uint32_t>::max());
    if (bytes)
        m_Data = std::move(*bytes);
}

void CProjectorBlock::ReadBackward(CBackwardReader& reader, bool firstBlock)
{
    const uint32_t size = reader.ReadDword();
    ThrowIOExceptionIf(firstBlock && size != reader.GetRemaining());
    m_Data = reader.ReadBytes(size);
}

void CProjectorBlock::Write(COutputStream& output) const
{
    WriteAll(output, m_Data.data(), m_Data.size());
    WriteDword(output, GetSize());
}

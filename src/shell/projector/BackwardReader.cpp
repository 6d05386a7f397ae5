#include "shell/projector/BackwardReader.h"

#include <sys/stat.h>

#include <limits>

CBackwardReader::CBackwardReader(CInputStream& stream) : m_Stream(stream)
{
    // Read backwards or not at all: a stream that does not seek is refused.
    ThrowIOExceptionIf(stream.Seek(kSeekEnd, 0) != 0);
    int64_t length = stream.Tell();
    if (length < 0) {
        // File input streams do not tell; their file does.
        struct stat info {};
        const CString path = stream.GetPath();
        ThrowIOExceptionIf(path.IsEmpty() || ::stat(path.GetAnsiText(), &info) != 0 || !S_ISREG(info.st_mode));
        length = info.st_size;
    }
    ThrowIOExceptionIf(length > std::numeric_limits<int32_t>::max());
    m_Length = length;
}

void CBackwardReader::StepBack(uint64_t count)
{
    ThrowIOExceptionIf(count > static_cast<uint64_t>(GetRemaining()));
    m_Consumed += static_cast<int64_t>(count);
    ThrowIOExceptionIf(m_Stream.Seek(kSeekBegin, static_cast<int32_t>(m_Length - m_Consumed)) != 0);
}

uint32_t CBackwardReader::ReadDword()
{
    const std::vector<uint8_t> bytes = ReadBytes(4);
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::vector<uint8_t> CBackwardReader::ReadBytes(uint64_t count)
{
    StepBack(count);
    std::vector<uint8_t> bytes(count);
    int32_t done = 0;
    while (done < static_cast<int32_t>(count)) {
        const int32_t n = m_Stream.Read(bytes.data() + done, static_cast<int32_t>(count) - done);
        // The stream ended early: it is shorter than it measured.
        ThrowIOExceptionIf(n <= 0);
        done += n;
    }
    return bytes;
}

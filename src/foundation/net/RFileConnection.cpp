/*
 * Finds data embedded in a local file through a trailer at its end and returns a file stream
 * placed at the start of that data. The connection owns the stream and later calls return the same
 * one, wherever reading has left it.
 */
#include <sys/stat.h>

#include <cstring>
#include <limits>

#include "foundation/net/Connection.h"

CInputStream* CRFileConnection::GetInputStream()
{
    if (m_Input)
        return m_Input.get();
    CString path = GetLocalPath();
    auto stream = std::make_unique<CFileInputStream>(path);
    struct stat info {};
    // The size is checked first, so the seeks back from the end stay within the file.
    ThrowIOExceptionIf(::stat(path.GetAnsiText(), &info) != 0 || info.st_size < kTrailerSize);

    char marker[8];
    stream->Seek(kSeekEnd, -8);
    ThrowIOExceptionIf(stream->Read(marker, 8) != 8 || std::memcmp(marker, kMarker, 8) != 0);

    uint8_t field[4];
    stream->Seek(kSeekEnd, -kTrailerSize);
    ThrowIOExceptionIf(stream->Read(field, 4) != 4);
    // Lowest byte first: 00 10 00 00 gives 4096. The top byte is made unsigned before the shift,
    // since 0x80 or more would reach an int's sign bit.
    uint32_t offset = field[0] | (field[1] << 8) | (field[2] << 16) | (uint32_t{field[3]} << 24);
    // The data lies before the trailer; positions are 32-bit.
    ThrowIOExceptionIf(offset > info.st_size - kTrailerSize || offset > std::numeric_limits<int32_t>::max());
    stream->Seek(kSeekBegin, static_cast<int32_t>(offset));
    // Kept only after every check, so a failed call leaves nothing behind and the next one starts
    // afresh.
    m_Input = std::move(stream);
    return m_Input.get();
}

COutputStream* CRFileConnection::GetOutputStream()
{
    ThrowIOException();
}

CString CRFileConnection::GetLocalPath()
{
    CString text = m_URL.GetURL();
    if (!m_URL.GetScheme().EqualsWide(u"rfile"))
        return CString();
    text.Delete(0, 1);  // "rfile://..." read as "file://..."
    return CURL(text).GetLocalPath();
}

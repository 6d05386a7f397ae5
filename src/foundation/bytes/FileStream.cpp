/*
 * Reads and writes local files through POSIX descriptors; failed opens, seeks and reads raise
 * CIOException. Both streams keep the descriptor in m_File, where a negative number means closed.
 * The reader loops until it has the count or meets the end; the writer passes bytes straight to
 * the kernel and counts them in m_Position and m_Size.
 */
#include "foundation/bytes/FileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "foundation/files/RegularFile.h"

namespace {

int WhenceOf(int32_t origin)
{
    // An unknown origin raises here, before any lseek is made.
    switch (origin) {
        case kSeekBegin:
            return SEEK_SET;
        case kSeekCurrent:
            return SEEK_CUR;
        case kSeekEnd:
            return SEEK_END;
        default:
            ThrowIOException();
    }
}

void CloseFile(int& file)
{
    if (file >= 0) {
        ::close(file);
        // Forgetting the number makes a second close harmless: the system may already have given
        // it to another file.
        file = -1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

CFileInputStream::CFileInputStream(const CString& path) : m_Path(path)
{
    CRegularFileOpen opened = OpenRegularFile(path.GetAnsiText());
    ThrowIOExceptionIf(!opened.file.IsOpen(), opened.why);
    m_File = opened.file.Release();
    ::posix_fadvise(m_File, 0, 0, POSIX_FADV_SEQUENTIAL);
}

CFileInputStream::CFileInputStream(CFileDescriptor file, const CString& path) : m_Path(path)
{
    ThrowIOExceptionIf(!file.IsOpen());
    m_File = file.Release();
    ::posix_fadvise(m_File, 0, 0, POSIX_FADV_SEQUENTIAL);
}

CFileInputStream::~CFileInputStream()
{
    Close();
}

int32_t CFileInputStream::Seek(int32_t origin, int32_t offset)
{
    ThrowIOExceptionIf(!IsOpen());
    ThrowIOExceptionIf(::lseek(m_File, offset, WhenceOf(origin)) < 0);
    return 0;
}

int32_t CFileInputStream::Read(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    ThrowIOExceptionIf(!IsOpen());
    // A regular file delivers what is asked up to its end; pipes and the like
    // may deliver less per call, so keep reading until the count or the end.
    auto* out = static_cast<char*>(buffer);
    int32_t done = 0;
    // Stays set over all rounds of the loop, and its destructor clears it even when a failed read
    // raises.
    const CReadingMark reading(m_Reading);
    while (done < count) {
        ssize_t n = ReadFileChunk(m_File, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        ThrowIOExceptionIf(n < 0);
        // Zero means the end: asking for 100 bytes with 60 left returns 60, and the next call
        // returns 0.
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

void CFileInputStream::Close()
{
    // A reader given up may still wait in the descriptor: it stays open.
    if (m_Reading.load(std::memory_order_acquire))
        return;
    CloseFile(m_File);
}

// ---------------------------------------------------------------------------

CFileOutputStream::CFileOutputStream(const CString& path, bool append)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC);
    m_File = ::open(path.GetAnsiText(), flags, 0666);
    ThrowIOExceptionIf(m_File < 0);
    // Without O_APPEND the descriptor starts at 0, so it is moved to the end once. A constructor
    // that raises gets no destructor call, hence the close by hand.
    if (append && ::lseek(m_File, 0, SEEK_END) < 0) {
        CloseFile(m_File);
        ThrowIOException();
    }
}

CFileOutputStream::~CFileOutputStream()
{
    CloseFile(m_File);
}

int32_t CFileOutputStream::Write(const void* buffer, int32_t count)
{
    CheckStreamCount(count);
    ThrowIOExceptionIf(!IsOpen());
    if (count == 0)
        return 0;
    // Positions are 32-bit: a write that would carry one past it fails whole.
    ThrowIOExceptionIf(int64_t{m_Position} + count > std::numeric_limits<int32_t>::max());
    const auto* in = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(m_File, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // An error after some progress only ends the loop: if 60 of 100 bytes went out, 60 is
        // returned. The check below raises when none did.
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    ThrowIOExceptionIf(done <= 0);
    m_Position += done;
    if (m_Position > m_Size)
        m_Size = m_Position;
    return done;
}

void CFileOutputStream::Close()
{
    CloseFile(m_File);
}

int32_t CFileOutputStream::Seek(int32_t origin, int32_t offset)
{
    ThrowIOExceptionIf(!IsOpen());
    // Done first, so that an unknown origin raises before m_Position changes.
    int whence = WhenceOf(origin);
    // The end is this object's own: after appending 20 bytes to a file of 500, seeking -4 from the
    // end makes Tell 16, while the descriptor stands at 516.
    int64_t base = origin == kSeekBegin ? 0 : origin == kSeekCurrent ? m_Position : m_Size;
    int64_t position = base + offset;
    ThrowIOExceptionIf(position < std::numeric_limits<int32_t>::min() ||
                       position > std::numeric_limits<int32_t>::max());
    m_Position = static_cast<int32_t>(position);
    ThrowIOExceptionIf(::lseek(m_File, offset, whence) < 0);
    return 0;
}

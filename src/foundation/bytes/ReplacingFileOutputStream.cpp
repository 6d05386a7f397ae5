/*
 * Gathers writes in one block, puts them into a pending file and renames that over the target on
 * Close. Write and Seek work on m_Position alone; WriteBlock passes pwrite an explicit offset, so
 * the descriptor's own position plays no part. An m_File of 0 or more means the pending file is
 * still to be settled: Close or Discard does so and sets -1, which turns later calls of either
 * into no-ops.
 */
#include "foundation/bytes/ReplacingFileOutputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int32_t kBlockSize = 256 * 1024;
constexpr int kNameAttempts = 64;

// The target with a symbolic link resolved, so that the link survives.
std::string ResolvedTarget(const std::string& path)
{
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it. If realpath fails, the path is
    // used as given.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

// "folder/.name.~XXXXXXXX" beside the target.
std::string PendingName(const std::string& target, std::mt19937& random)
{
    // "/a/b.txt" splits into "/a/" and "b.txt"; a bare name has an empty folder, so the pending
    // file lands in the current directory too.
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix.push_back(kDigits[random() % 36]);
    return folder + "." + name + ".~" + suffix;
}

void WriteAllAt(int file, const uint8_t* data, size_t count, off_t offset)
{
    while (count > 0) {
        ssize_t n = ::pwrite(file, data, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero raises as well, since a write without progress would repeat forever.
        ThrowIOExceptionIf(n <= 0);
        data += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
}

}  // namespace

CReplacingFileOutputStream::CReplacingFileOutputStream(const CString& targetPath) : m_TargetPath(targetPath)
{
    std::string target = ResolvedTarget(targetPath.ToUtf8());
    // Such a path has no file name that the rename could replace.
    ThrowIOExceptionIf(target.empty() || target.back() == '/');
    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    ThrowIOExceptionIf(replacing && !S_ISREG(old.st_mode));
    // A rename would replace a file that may not be written: refuse it, as
    // opening it for writing would.
    ThrowIOExceptionIf(replacing && ::access(target.c_str(), W_OK) != 0);

    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < kNameAttempts && m_File < 0; ++attempt) {
        std::string pending = PendingName(target, random);
        // O_EXCL refuses a name already in use, so no existing file is overwritten. Only that
        // refusal earns another random name; other errors end the loop.
        m_File = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_File >= 0)
            m_PendingPath = CString::FromAnsi(pending.c_str());
        else if (errno != EEXIST)
            break;
    }
    ThrowIOExceptionIf(m_File < 0);
    // The mode given to open is cut by the umask, so the old permission bits are set explicitly;
    // the mask drops the file type bits.
    if (replacing)
        ::fchmod(m_File, old.st_mode & 07777);
    // Close renames onto the resolved path, not onto the link.
    m_TargetPath = CString::FromAnsi(target.c_str());
    m_Block = std::make_unique<uint8_t[]>(kBlockSize);
}

CReplacingFileOutputStream::~CReplacingFileOutputStream()
{
    Discard();
}

void CReplacingFileOutputStream::Discard()
{
    if (m_File < 0)
        return;
    ::close(m_File);
    m_File = -1;
    ::unlink(m_PendingPath.GetAnsiText());
}

void CReplacingFileOutputStream::WriteBlock()
{
    if (m_BlockUsed > 0)
        WriteAllAt(m_File, m_Block.get(), static_cast<size_t>(m_BlockUsed), m_BlockStart);
    // m_BlockStart stays: after flushing 100 bytes from 0, a write at 100 finds offset 100 beyond
    // 0 used bytes and starts a new block.
    m_BlockUsed = 0;
}

int32_t CReplacingFileOutputStream::Write(const void* buffer, int32_t count)
{
    CheckStreamCount(count);
    ThrowIOExceptionIf(!IsOpen());
    ThrowIOExceptionIf(int64_t{m_Position} + count > INT32_MAX);
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t left = count;
    while (left > 0) {
        // The block takes bytes that continue it or land inside it; any other
        // position starts a new block there.
        int64_t offset = int64_t{m_Position} - m_BlockStart;
        // With 100 bytes used, offset 40 overwrites and 100 appends, but 150 would leave stale
        // bytes between. The last test catches a full block, where the offset equals the used
        // count yet no room is left.
        if (offset < 0 || offset > m_BlockUsed || offset >= kBlockSize) {
            WriteBlock();
            m_BlockStart = m_Position;
            offset = 0;
        }
        // At offset 262140 with 10 bytes left, 4 fill the block and the next round puts 6 into a
        // new one.
        int32_t n = std::min<int32_t>(left, kBlockSize - static_cast<int32_t>(offset));
        std::memcpy(m_Block.get() + offset, in, static_cast<size_t>(n));
        // Patching 4 bytes at offset 40 of 100 must not shrink the block to 44.
        m_BlockUsed = std::max(m_BlockUsed, static_cast<int32_t>(offset) + n);
        m_Position += n;
        m_Size = std::max(m_Size, m_Position);
        in += n;
        left -= n;
    }
    return count;
}

void CReplacingFileOutputStream::Flush()
{
    ThrowIOExceptionIf(!IsOpen());
    WriteBlock();
}

int32_t CReplacingFileOutputStream::Seek(int32_t origin, int32_t offset)
{
    ThrowIOExceptionIf(!IsOpen() || !IsSeekOrigin(origin));
    int64_t base = origin == kSeekBegin ? 0 : origin == kSeekCurrent ? m_Position : m_Size;
    // Summed in 64 bits, so that an overflow is seen by the check and not wrapped.
    int64_t position = base + offset;
    ThrowIOExceptionIf(position < 0 || position > INT32_MAX);
    m_Position = static_cast<int32_t>(position);
    return 0;
}

void CReplacingFileOutputStream::Close()
{
    if (m_File < 0)
        return;
    try {
        WriteBlock();
        // A gap sought past the last write still belongs to the file.
        ThrowIOExceptionIf(::ftruncate(m_File, std::max<off_t>(m_Size, 0)) != 0);
        // Synced before the rename, so that the target's name does not come to stand for data not
        // yet on disk.
        ThrowIOExceptionIf(::fsync(m_File) != 0);
    } catch (...) {
        Discard();
        throw;
    }
    int closed = ::close(m_File);
    // Cleared before the result is checked: the descriptor must not be closed again, even after a
    // failed close.
    m_File = -1;
    // A failed close skips the rename, so the old target stays in place.
    if (closed != 0 || ::rename(m_PendingPath.GetAnsiText(), m_TargetPath.GetAnsiText()) != 0) {
        ::unlink(m_PendingPath.GetAnsiText());
        ThrowIOException();
    }
}

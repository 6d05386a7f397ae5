// A file output stream that replaces its target only once it is complete.
//
// The bytes go to a new file beside the target (same folder, so the final
// rename stays on one file system). Close flushes them, syncs the file to disk
// and renames it over the target in one step; until then the target is left
// as it was. Destroying the stream without Close, or Discard, removes the new
// file: a failed save never leaves a partial file in place of a good one.
//
// A target that is a symbolic link is resolved first, so the link keeps
// pointing at the replaced file. The new file gets the old file's permission
// bits, or the usual ones of a new file (0666 less the umask).
//
// Writes are gathered in a block and written out when the block is full, on
// Flush and on Close; seeking back into the block costs no system call, which
// keeps writers that patch lengths behind them fast.
#pragma once

#include <memory>

#include "foundation/bytes/Stream.h"

class CReplacingFileOutputStream : public CSeekableOutputStream {
public:
    // Raises CIOException when the new file cannot be made beside the target,
    // or the target is not a regular file this process may write.
    explicit CReplacingFileOutputStream(const CString& targetPath);
    ~CReplacingFileOutputStream() override;
    CReplacingFileOutputStream(const CReplacingFileOutputStream&) = delete;
    CReplacingFileOutputStream& operator=(const CReplacingFileOutputStream&) = delete;

    int32_t Write(const void* buffer, int32_t count) override;
    void Flush() override;
    // Puts the complete file in place of the target. Raises CIOException (and
    // removes the new file) when that fails; a second Close does nothing.
    void Close() override;
    bool IsOpen() override { return m_File >= 0; }
    // Origin and offset as for any stream; positions beyond the written size
    // are allowed (the gap reads as zeros). Returns 0.
    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override { return m_Position; }

    // Removes the new file and leaves the target alone; the stream is closed.
    void Discard();
    // The file the bytes go to until Close (for tests and messages).
    const CString& GetPendingPath() const { return m_PendingPath; }
    const CString& GetTargetPath() const { return m_TargetPath; }

private:
    void WriteBlock();

    CString m_TargetPath;
    CString m_PendingPath;
    int m_File = -1;
    int32_t m_Position = 0;
    int32_t m_Size = 0;
    // The block covers file bytes [m_BlockStart, m_BlockStart + m_BlockUsed).
    std::unique_ptr<uint8_t[]> m_Block;
    int32_t m_BlockStart = 0;
    int32_t m_BlockUsed = 0;
};

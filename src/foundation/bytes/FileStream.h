// Streams over files of the local file system.
//
// CFileInputStream reads an existing file from its start; it seeks but does not
// tell. CFileOutputStream creates or truncates a file, or appends to one; it
// tracks the position of its own writes (not the file's), so after opening for
// append Tell reports 0 while the bytes go after the old end, and Seek from the
// end counts from the highest position this object has written.
#pragma once

#include <atomic>

#include "foundation/bytes/Stream.h"
#include "foundation/files/FileDescriptor.h"

class CFileInputStream : public CInputStream {
public:
    // Raises CIOException, saying why, when the path names no readable
    // regular file; neither the open nor the check waits on what it names.
    explicit CFileInputStream(const CString& path);
    // Reads a file opened already, from where it stands; raises CIOException
    // when the descriptor is not open. The path only names it.
    CFileInputStream(CFileDescriptor file, const CString& path);
    ~CFileInputStream() override;
    CFileInputStream(const CFileInputStream&) = delete;
    CFileInputStream& operator=(const CFileInputStream&) = delete;

    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Read(void* buffer, int32_t count) override;
    void Close() override;
    bool IsOpen() override { return m_File >= 0; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return m_Path; }

private:
    // Set for the length of a read.
    class CReadingMark {
    public:
        explicit CReadingMark(std::atomic<bool>& flag) : m_Flag(flag) { m_Flag.store(true, std::memory_order_release); }
        ~CReadingMark() { m_Flag.store(false, std::memory_order_release); }
        CReadingMark(const CReadingMark&) = delete;
        CReadingMark& operator=(const CReadingMark&) = delete;

    private:
        std::atomic<bool>& m_Flag;
    };

    CString m_Path;
    int m_File = -1;
    std::atomic<bool> m_Reading{false};
};

class CFileOutputStream : public CSeekableOutputStream {
public:
    // Raises CIOException when the file cannot be created or opened.
    CFileOutputStream(const CString& path, bool append);
    ~CFileOutputStream() override;
    CFileOutputStream(const CFileOutputStream&) = delete;
    CFileOutputStream& operator=(const CFileOutputStream&) = delete;

    // A short write is not an error; writing nothing when asked for bytes is.
    int32_t Write(const void* buffer, int32_t count) override;
    void Flush() override {}
    void Close() override;
    bool IsOpen() override { return m_File >= 0; }
    // The highest position a write of this object has reached.
    virtual int32_t GetSize() { return m_Size; }

    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override { return m_Position; }

private:
    int m_File = -1;
    int32_t m_Position = 0;
    int32_t m_Size = 0;
};

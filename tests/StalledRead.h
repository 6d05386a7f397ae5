// A read that stalls until the test lets it go, as a read of a file on a
// share that went away would: it blocks in the system (on a pipe), marked as
// a wait nobody can bound, into a buffer of its own. A stream whose reads
// stall so, for loads and downloads.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "foundation/bytes/Stream.h"
#include "foundation/threads/ThreadWatch.h"

class CStalledRead {
public:
    CStalledRead() { static_cast<void>(::pipe2(m_Pipe, O_CLOEXEC)); }
    // Only once every reader has been let go and has parked or returned.
    ~CStalledRead()
    {
        ::close(m_Pipe[0]);
        ::close(m_Pipe[1]);
    }
    CStalledRead(const CStalledRead&) = delete;
    CStalledRead& operator=(const CStalledRead&) = delete;

    // Blocks until let go; then 0 bytes.
    int32_t Read()
    {
        {
            const COutsideWait wait;
            m_Entered.fetch_add(1);
            char byte = 0;
            static_cast<void>(::read(m_Pipe[0], &byte, 1));
        }
        m_Returned.fetch_add(1);
        return 0;
    }
    // Lets one reader go.
    void Release() { static_cast<void>(::write(m_Pipe[1], "x", 1)); }
    int Entered() const { return m_Entered.load(); }
    // Readers that came back from the read (a parked one never does).
    int Returned() const { return m_Returned.load(); }

private:
    int m_Pipe[2] = {-1, -1};
    std::atomic<int> m_Entered{0};
    std::atomic<int> m_Returned{0};
};

class CStalledStream : public CInputStream {
public:
    explicit CStalledStream(CStalledRead& read) : m_Read(read) {}
    int32_t Read(void*, int32_t) override { return m_Read.Read(); }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(u"stalled"); }

private:
    CStalledRead& m_Read;
};

// A download source the test feeds by hand, and a media stream that
// downloads from it whatever address it is given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/errors/IOException.h"
#include "media/stream/MediaStream.h"

// Each read waits until bytes were fed, the end was given or a failure.
class CFedSource : public CInputStream {
public:
    int32_t Read(void* buffer, int32_t count) override
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Taken < m_Bytes.size() || m_Ended || m_Failed; });
        if (m_Taken < m_Bytes.size()) {
            const size_t n = std::min(static_cast<size_t>(count), m_Bytes.size() - m_Taken);
            std::memcpy(buffer, m_Bytes.data() + m_Taken, n);
            m_Taken += n;
            return static_cast<int32_t>(n);
        }
        ThrowIOExceptionIf(m_Failed);
        return 0;
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

    void Feed(const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Taken));
        m_Taken = 0;
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        m_Changed.notify_all();
    }
    void End()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Ended = true;
        m_Changed.notify_all();
    }
    void Fail()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Failed = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<uint8_t> m_Bytes;  // those before m_Taken were read
    size_t m_Taken = 0;
    bool m_Ended = false;
    bool m_Failed = false;
};

// A connection whose input is a source the test keeps.
class CSourceConnection : public CConnection {
public:
    CSourceConnection(const CURL& url, CInputStream& source) : CConnection(url), m_Source(source) {}
    CInputStream* GetInputStream() override { return &m_Source; }
    COutputStream* GetOutputStream() override { return nullptr; }
    CString GetLocalPath() override { return CString(); }

private:
    CInputStream& m_Source;
};

// Has the stream download from the source, whatever address it is given.
inline void DownloadFrom(CMediaStream& stream, CFedSource& source)
{
    stream.SetConnectionFactory(
        [&source](const CURL& url) { return std::make_unique<CSourceConnection>(url, source); });
}

// Waits a generous while for another thread to get somewhere.
inline bool Eventually(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

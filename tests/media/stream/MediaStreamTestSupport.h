// A download source the test feeds by hand, and a media stream that
// downloads from it whatever address it is given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "foundation/errors/IOException.h"
#include "media/stream/MediaStream.h"

// Each read waits until bytes were fed, the end was given or a failure.
class CFedSource : public CInputStream {
public:
    int32_t Read(void* buffer, int32_t count) override
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return !m_Bytes.empty() || m_Ended || m_Failed; });
        if (!m_Bytes.empty()) {
            const int32_t n = std::min(count, static_cast<int32_t>(m_Bytes.size()));
            std::copy_n(m_Bytes.begin(), n, static_cast<uint8_t*>(buffer));
            m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + n);
            return n;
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
    std::deque<uint8_t> m_Bytes;
    bool m_Ended = false;
    bool m_Failed = false;
};

class CFedConnection : public CConnection {
public:
    CFedConnection(const CURL& url, CFedSource& source) : CConnection(url), m_Source(source) {}
    CInputStream* GetInputStream() override { return &m_Source; }
    COutputStream* GetOutputStream() override { return nullptr; }
    CString GetLocalPath() override { return CString(); }

private:
    CFedSource& m_Source;
};

// Has the stream download from the source, whatever address it is given.
inline void DownloadFrom(CMediaStream& stream, CFedSource& source)
{
    stream.SetConnectionFactory([&source](const CURL& url) { return std::make_unique<CFedConnection>(url, source); });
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

#include "media/stream/MediaStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "foundation/net/InetInputStream.h"

namespace {

constexpr int32_t kBlockBytes = 100000;
constexpr int32_t kChunkBytes = 8000;
// Ahead of the reader: below this a buffered stream starves, above the
// other one a stream with a good rate is buffered.
constexpr int32_t kStarvedAhead = 10000;
constexpr int32_t kBufferedAhead = 19999;
constexpr int32_t kRateIntervalMs = 100;
constexpr double kRateSmoothing = 0.4;

}  // namespace

CMediaStream::CMediaStream(ITimeSource& timeSource) : m_TimeSource(timeSource)
{
    ClearState();
}

CMediaStream::~CMediaStream()
{
    StopDownload();
    ClearState();
}

void CMediaStream::StopDownload()
{
    m_StopRequested.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Active = false;
        // A download blocked in the network ends at once.
        if (auto* inet = dynamic_cast<CInetInputStream*>(m_Source))
            inet->Abort();
        m_DataChanged.notify_all();
    }
    if (m_Thread) {
        m_Thread->Join();
        m_Thread.reset();
    }
}

void CMediaStream::Reset()
{
    StopDownload();
    ClearState();
}

void CMediaStream::ClearState()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Connection.reset();
    m_URL.reset();
    m_Source = nullptr;
    std::free(m_Data);
    m_Data = nullptr;
    m_Downloaded = 0;
    m_Position = 0;
    m_Blocks = 0;
    m_ByteRate = kRateNotMeasured;
    m_Length = kLengthUnknown;
    m_Active = false;
    m_Buffered = false;
    m_Complete = false;
    m_Error = false;
    m_Connected = false;
    m_StopRequested = false;
    m_Running = false;
    m_DataChanged.notify_all();
}

void CMediaStream::Close()
{
    Reset();
}

void CMediaStream::Open(const CString& address)
{
    try {
        Close();
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_URL = std::make_unique<CURL>(address);
            m_Active = true;
        }
        m_Thread = std::make_unique<CThread>(&m_Runner, CString(u"CMediaStream"));
        m_Thread->Start();
    } catch (...) {
        m_Thread.reset();
        OnError();
    }
}

int32_t CMediaStream::Run()
{
    m_Running.store(true, std::memory_order_release);
    try {
        std::unique_ptr<CConnection> connection =
            m_ConnectionFactory ? m_ConnectionFactory(*m_URL) : CConnection::Create(*m_URL);
        ZV_CHECK(connection != nullptr, kErrorGeneric, "no connection for the address");
        CInputStream* source = connection->GetInputStream();
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Connection = std::move(connection);
            m_Source = source;
        }
        // A stop that came while connecting ends here.
        if (m_StopRequested.load(std::memory_order_acquire))
            return 0;
        OnConnect();
        Download();
    } catch (...) {
        if (!m_StopRequested.load(std::memory_order_acquire))
            OnError();
    }
    return 0;
}

void CMediaStream::Download()
{
    m_ScanFrom = 0;
    CPausableClock clock(false, m_TimeSource);
    int32_t mark = clock.GetTimeMs();
    int32_t sinceMark = 0;
    double rate = 0.0;
    while (!IsComplete()) {
        if (m_StopRequested.load(std::memory_order_acquire))
            return;
        uint8_t* target = nullptr;
        CInputStream* source = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (int64_t{m_Blocks} * kBlockBytes < int64_t{m_Downloaded} + kChunkBytes) {
                ZV_CHECK(m_Blocks < INT32_MAX / kBlockBytes, kErrorGeneric, "a download past 2 GB");
                void* grown = std::realloc(m_Data, static_cast<size_t>(m_Blocks + 1) * kBlockBytes);
                ZV_CHECK(grown != nullptr, kErrorGeneric, "no memory for the download");
                m_Data = static_cast<uint8_t*>(grown);
                ++m_Blocks;
            }
            // Only this thread moves the block, and readers stop at the downloaded count.
            target = m_Data + m_Downloaded;
            source = m_Source;
        }
        const int32_t read = source->Read(target, kChunkBytes);

        sinceMark += read;
        const int32_t now = clock.GetTimeMs();
        if (now - mark > kRateIntervalMs) {
            rate += (sinceMark * 1000.0 / (now - mark) - rate) * kRateSmoothing;
            sinceMark = 0;
            mark = now;
        }

        bool complete = false;
        bool buffered = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Downloaded += read;
            if (m_ByteRate == kRateNotMeasured)
                MeasureRate();
            if (read == 0)
                complete = true;
            else if (!IsBuffered() && rate > m_ByteRate && m_Downloaded - m_Position > kBufferedAhead)
                buffered = true;
        }
        if (complete)
            OnComplete();
        else if (buffered)
            OnBuffered();
    }
}

void CMediaStream::MeasureRate()
{
    // The lock is held by the download loop. The bytes from the start up to
    // the reader's distance are looked at; those looked at before without a
    // match are not looked at again (a header needs 4 bytes, so the last 3 are).
    const int32_t end = std::max(0, m_Downloaded - m_Position);
    const int32_t from = std::min(m_ScanFrom, end);
    m_Scanner.Scan(m_Data + from, end - from);
    m_ScanFrom = std::max(from, end - 3);
    if (m_Scanner.IsFound())
        m_ByteRate = m_Scanner.GetBitRate() * 0.125;
}

int32_t CMediaStream::Seek(int32_t origin, int32_t offset)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    int64_t position = int64_t{m_Length} - 1;
    if (origin == kSeekBegin)
        position = offset;
    else if (origin == kSeekCurrent)
        position = int64_t{m_Position} + offset;
    if ((position >= 0 && position < m_Downloaded) || origin == kSeekEnd) {
        m_Position = static_cast<int32_t>(position);
        return 0;
    }
    return -1;
}

int32_t CMediaStream::Tell()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Position;
}

int32_t CMediaStream::Read(void* buffer, int32_t length)
{
    try {
        ZV_CHECK(length <= kMaxRead, kErrorGeneric, "a media stream read of 10,000 bytes or more");
        CheckStreamCount(length);
        bool starved = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Past the downloaded bytes (a seek from the end) there is nothing
            // to wait for: the data there is not known yet.
            if (m_Position > m_Downloaded)
                return 0;
            starved = !IsComplete() && IsBuffered() && m_Downloaded - m_Position <= kStarvedAhead;
        }
        if (starved)
            OnStarved();
        std::unique_lock<std::mutex> lock(m_Lock);
        if (!IsBuffered()) {
            m_DataChanged.wait(lock, [this] { return IsBuffered() || IsComplete() || HasError() || !m_Active; });
            // Released by a failure or a close, not by data.
            if (!IsBuffered() && !IsComplete())
                return 0;
        }
        const int32_t count = std::clamp(m_Downloaded - m_Position, 0, length);
        if (count > 0) {
            std::memcpy(buffer, m_Data + m_Position, static_cast<size_t>(count));
            m_Position += count;
        }
        return count;
    } catch (...) {
        OnError();
        return 0;
    }
}

void CMediaStream::OnBuffered()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Buffered.store(true, std::memory_order_release);
    m_DataChanged.notify_all();
}

void CMediaStream::OnStarved()
{
    m_Buffered.store(false, std::memory_order_release);
}

void CMediaStream::OnComplete()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Length = m_Downloaded;
        m_Complete.store(true, std::memory_order_release);
        m_Active = false;
        m_DataChanged.notify_all();
    }
    if (!IsBuffered())
        OnBuffered();
}

void CMediaStream::OnError()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Error.store(true, std::memory_order_release);
    m_DataChanged.notify_all();
}

void CMediaStream::OnConnect()
{
    m_Connected.store(true, std::memory_order_release);
}

bool CMediaStream::IsDownloading()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Active;
}

double CMediaStream::GetByteRate()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ByteRate;
}

int32_t CMediaStream::GetDownloaded()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Downloaded;
}

int32_t CMediaStream::GetLength()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Length;
}

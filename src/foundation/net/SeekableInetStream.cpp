#include "foundation/net/SeekableInetStream.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/errors/IOException.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"

namespace {

constexpr int64_t kLargestOffset = int64_t{1} << 53;

// A decimal count and what follows it; -1 for no digits or one too large.
int64_t ReadCount(std::string_view& text)
{
    int64_t value = 0;
    size_t used = 0;
    while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
        value = value * 10 + (text[used] - '0');
        if (value > kLargestOffset)
            return -1;
        ++used;
    }
    text.remove_prefix(used);
    return used == 0 ? -1 : value;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// "bytes FIRST-LAST/SIZE", SIZE "*" when unknown (-1).
struct CContentRange {
    int64_t first = -1;
    int64_t last = -1;
    int64_t size = -1;
};
bool ParseContentRange(std::string_view text, CContentRange& range)
{
    text = Trimmed(text);
    constexpr std::string_view kUnit = "bytes ";
    if (text.substr(0, kUnit.size()) != kUnit)
        return false;
    text.remove_prefix(kUnit.size());
    range.first = ReadCount(text);
    if (range.first < 0 || text.empty() || text.front() != '-')
        return false;
    text.remove_prefix(1);
    range.last = ReadCount(text);
    if (range.last < range.first || text.empty() || text.front() != '/')
        return false;
    text.remove_prefix(1);
    if (text == "*")
        return true;
    range.size = ReadCount(text);
    return text.empty() && range.size > range.last;
}

int64_t ParseLength(std::string_view text)
{
    text = Trimmed(text);
    const int64_t length = ReadCount(text);
    return text.empty() ? length : -1;
}

}  // namespace

void CSeekableInetStream::Open(const CURL& url)
{
    if (m_Requests > 0)
        Fail("already open");
    m_URL = url;
    Request(0);
}

void CSeekableInetStream::Fail(const char* reason)
{
    ZV_LOG(LOG_LOADER, u"TRANSM: cannot read %s (%S)", m_URL.GetURL(), reason);
    std::unique_ptr<CInetInputStream> transfer;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        transfer = std::move(m_Transfer);
    }
    m_TransferEnd = -1;
    ZV_THROW_DETAIL(kErrorGeneric, "the address could not be read", reason);
}

void CSeekableInetStream::Refuse(const char* reason)
{
    m_Refusal = reason;
    Fail(reason);
}

void CSeekableInetStream::Request(int64_t firstByte)
{
    std::unique_ptr<CInetInputStream> previous;
    auto transfer = std::make_unique<CInetInputStream>();
    if (m_KeepWithinOrigin)
        transfer->KeepWithinOrigin();
    transfer->StartAt(firstByte);
    CInetInputStream* opening = transfer.get();
    // Nothing is thrown while the lock is held: unwinding takes a lock of
    // the runtime's own, which must not come after this one.
    bool aborted = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        previous = std::move(m_Transfer);
        aborted = m_Aborted.load();
        if (!aborted)
            m_Transfer = std::move(transfer);  // reachable by Abort while it opens
    }
    previous.reset();  // its connection goes before the next one is made
    ThrowIOExceptionIf(aborted, "aborted");
    m_TransferEnd = -1;
    ++m_Requests;
    try {
        opening->Open(m_URL);
    } catch (...) {
        // Nothing is read from a transfer that did not open: the next read asks again.
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            previous = std::move(m_Transfer);
        }
        throw;
    }
    TakeAnswer(*opening, firstByte);
}

void CSeekableInetStream::TakeAnswer(CInetInputStream& transfer, int64_t firstByte)
{
    m_ContentType = transfer.GetContentType();
    int64_t size = -1;
    if (transfer.GetStatus() == 206) {
        CContentRange range;
        if (firstByte < 0 || !ParseContentRange(transfer.GetHeader("Content-Range"), range) || range.first != firstByte)
            Refuse("a part that was not asked for");
        m_TakesRanges = true;
        m_TransferAt = firstByte;
        m_TransferEnd = range.last + 1;
        size = range.size;
    } else {
        // The whole body, whatever was asked.
        m_TakesRanges = false;
        m_TransferAt = 0;
        size = ParseLength(transfer.GetHeader("Content-Length"));
    }
    if (size >= 0) {
        if (m_Size >= 0 && size != m_Size)
            Refuse("the body changed its size");
        m_Size = size;
    }
    if (!m_TakesRanges)
        m_TransferEnd = m_Size;
}

int32_t CSeekableInetStream::ReadTransfer(void* buffer, int32_t count)
{
    // Bytes past where the answer said its body ends are not the body's.
    const int64_t left = m_TransferEnd >= 0 ? m_TransferEnd - m_TransferAt : count;
    const int32_t read = left > 0 ? m_Transfer->Read(buffer, static_cast<int32_t>(std::min<int64_t>(count, left))) : 0;
    if (read == 0 && left > 0 && m_TransferEnd >= 0)
        Fail("the transfer ended before its body did");
    m_TransferAt += read;
    return read;
}

bool CSeekableInetStream::Reach()
{
    const bool partLeft = m_TransferEnd < 0 || m_Position < m_TransferEnd;
    if (!partLeft && m_TakesRanges && m_Size < 0)
        return false;  // parts of a body of unknown size: the last one ended
    const bool readOn = m_Transfer && m_Position >= m_TransferAt && partLeft &&
                        (!m_TakesRanges || m_Position - m_TransferAt <= kReadOnBytes);
    // A part that ended where its range said, short of the position, is
    // followed by a request for the rest, as a jump is.
    if (!readOn)
        Request(m_TakesRanges ? m_Position : -1);
    char skipped[16384];
    while (m_TransferAt < m_Position) {
        const int64_t want = std::min<int64_t>(static_cast<int64_t>(sizeof skipped), m_Position - m_TransferAt);
        if (ReadTransfer(skipped, static_cast<int32_t>(want)) == 0)
            return false;
    }
    return true;
}

int32_t CSeekableInetStream::Read(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    ThrowIOExceptionIf(m_Requests == 0 || m_Aborted.load(), "not open");
    if (m_Refusal)
        ZV_THROW_DETAIL(kErrorGeneric, "the address could not be read", m_Refusal);
    if (m_Size >= 0)
        count = static_cast<int32_t>(std::min<int64_t>(count, std::max<int64_t>(m_Size - m_Position, 0)));
    if (count == 0 || !Reach())
        return 0;
    const int32_t read = ReadTransfer(buffer, count);
    m_Position += read;
    return read;
}

bool CSeekableInetStream::Seek(int64_t position)
{
    if (position < 0 || position > kLargestOffset || (m_Size >= 0 && position > m_Size))
        return false;
    m_Position = position;
    return true;
}

void CSeekableInetStream::Abort()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Aborted.store(true);
    if (m_Transfer)
        m_Transfer->Abort();
}

/*
 * Downloads an address on a worker pool while a reader consumes the bytes, and decides when enough
 * has arrived to play. Bytes go into a growing memory window that may move once to a cache file,
 * later used as a ring; m_Base, m_Position and m_Downloaded are stream offsets of the oldest held
 * byte, the reader and the end. When nothing more fits, the job marks itself suspended and
 * returns, and a later Read queues the next one. m_Lock guards these counts and the buffers, and
 * m_DataChanged wakes a waiting reader. State may be cleared only after the job has been stopped.
 */
#include "media/stream/MediaStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "foundation/files/CacheFile.h"
#include "foundation/net/InetInputStream.h"

namespace {

// The download asks for this much per pass, and the room checks look for the same amount, so a
// read always fits its target.
constexpr int32_t kChunkBytes = 8000;
// Ahead of the reader: below this a buffered stream starves, above the
// other one a stream with a good rate is buffered.
constexpr int32_t kStarvedAhead = 10000;
constexpr int32_t kBufferedAhead = 19999;
constexpr int32_t kRateIntervalMs = 100;
// Each sample moves the average 40% of the way: from 0, two samples of 40,000 bytes a second give
// 16,000 and then 25,600.
constexpr double kRateSmoothing = 0.4;
// A cache file grows by this much of the cache at a time.
constexpr int64_t kFileStep = int64_t{1} << 20;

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
    // Set before the lock is taken: a job that publishes its connection after this call has held
    // the lock sees the flag and returns.
    m_StopRequested.store(true, std::memory_order_release);
    uint64_t ticket = 0;
    std::shared_ptr<CMediaLoads> loads;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Active = false;
        m_Suspended = false;
        // A download blocked in the network, connecting or reading, ends at once.
        if (m_Connection)
            m_Connection->Abort();
        if (auto* inet = dynamic_cast<CInetInputStream*>(m_Source))
            inet->Abort();
        m_DataChanged.notify_all();
        // With the stop requested no reader queues another job.
        ticket = std::exchange(m_Ticket, 0);
        loads = m_Loads;
    }
    // Waited for without the lock, because a job that is still running needs m_Lock to reach its
    // end.
    if (ticket != 0)
        loads->GetStreamPool().CancelOrWait(ticket);
}

void CMediaStream::Reset()
{
    StopDownload();
    ClearState();
}

void CMediaStream::ClearState()
{
    // Needs the job stopped first, since it frees the block and drops the connection the job works
    // with. It also lowers the stop flag for the next Open. m_ReadInterrupts is left alone, as its
    // count belongs to the callers that pair InterruptReads with ResumeReads.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Connection.reset();
    m_URL.reset();
    m_Source = nullptr;
    std::free(m_Data);
    m_Data = nullptr;
    m_Held.Release();
    m_File.Close();
    m_Cached.Release();
    m_FileBytes = 0;
    m_FileTried = false;
    m_Base = 0;
    m_Downloaded = 0;
    m_Position = 0;
    m_Blocks = 0;
    m_ByteRate = kRateNotMeasured;
    m_Length = kLengthUnknown;
    m_Active = false;
    m_Suspended = false;
    m_Ticket = 0;
    m_Buffered = false;
    m_Complete = false;
    m_Error = false;
    m_Connected = false;
    m_StopRequested = false;
    m_Running = false;
    m_Cut = false;
    m_Cancelled = false;
    m_EverBuffered = false;
    m_DataChanged.notify_all();
}

void CMediaStream::InterruptReads()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A count and not a flag, so overlapping interrupts hold reads off until the last one is
    // resumed.
    ++m_ReadInterrupts;
    m_DataChanged.notify_all();
}

void CMediaStream::ResumeReads()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    --m_ReadInterrupts;
}

void CMediaStream::Close()
{
    Reset();
}

void CMediaStream::Open(const CString& address)
{
    try {
        Close();
        std::lock_guard<std::mutex> lock(m_Lock);
        m_URL = std::make_unique<CURL>(address);
        // Loads set for the next run win; otherwise those of the previous run are used again, and
        // a private set is made only when there are none.
        if (m_NextLoads)
            m_Loads = m_NextLoads;
        else if (!m_Loads)
            m_Loads = CMediaLoads::Make();
        m_Held = CMediaMemoryShare(m_Loads->GetMemory());
        m_Cached = CMediaMemoryShare(m_Loads->GetCache());
        m_WindowBytes = std::max(m_Loads->GetStreamWindowBytes(), kBlockBytes);
        m_Active = true;
        m_Ticket = m_Loads->GetStreamPool().Submit([this] { RunJob(true); }, CMediaLoads::ServerOf(address));
    } catch (...) {
        // Unwinding has released the lock by now, which matters because Fail takes it again.
        Fail(MediaReasonOfCurrentFailure());
    }
}

void CMediaStream::RunJob(bool connect)
{
    m_Running.store(true, std::memory_order_release);
    try {
        // A resumed job skips this part: the open source, the measured rate and the content
        // verdict carry over from the job that suspended.
        if (connect) {
            m_ScanFrom = 0;
            m_Rate = 0.0;
            m_Vouched = false;
            m_CheckAgainAt = 0;
            std::unique_ptr<CConnection> connection =
                m_ConnectionFactory ? m_ConnectionFactory(*m_URL) : CConnection::Create(*m_URL);
            ZV_CHECK(connection != nullptr, kErrorGeneric, "no connection for the address");
            CConnection* reachable = connection.get();
            {
                // Published before it opens, so that a stop also ends a
                // server that never answers.
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Connection = std::move(connection);
                // Checked under the lock that published the connection. Either StopDownload finds
                // the connection and aborts it, or this test sees the flag.
                if (m_StopRequested.load(std::memory_order_acquire))
                    return;
            }
            // Called without the lock, so StopDownload can get in and abort a connection that
            // blocks here.
            CInputStream* source = reachable->GetInputStream();
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Source = source;
            }
            // A stop that came while connecting ends here.
            if (m_StopRequested.load(std::memory_order_acquire))
                return;
            OnConnect();
        }
        Download();
    } catch (...) {
        // An abort surfaces as an exception from the blocked call; a requested stop is no failure
        // and is not logged.
        if (m_StopRequested.load(std::memory_order_acquire))
            return;
        if (IsCancelledFailure()) {
            EndCancelled();
            return;
        }
        const CString reason = MediaReasonOfCurrentFailure();
        // What came before the break plays.
        if (m_Connected.load(std::memory_order_acquire) && GetDownloaded() > 0 && !HasError())
            Finish(true, reason);
        else
            Fail(reason);
    }
}

int32_t CMediaStream::Droppable() const
{
    // After a seek past the bytes (a reader looking at the end) the reader
    // comes back: nothing is dropped then.
    if (m_Position > m_Downloaded)
        return 0;
    // Counts the held bytes that lie more than kKeepBehind behind the reader, leaving that much
    // for short seeks back.
    return std::max(0, m_Position - kKeepBehind - m_Base);
}

bool CMediaStream::HasRoom() const
{
    // Answers what MakeRoom would find, without changing anything, with the lock held. The two
    // must use the same limits: a test more generous than MakeRoom would queue jobs that suspend
    // again at once.
    if (m_File.IsOpen())
        return HasFileRoom();
    const int32_t capacity = m_Blocks * kBlockBytes;
    if (capacity - (m_Downloaded - m_Base) >= kChunkBytes)
        return true;
    if (capacity < m_WindowBytes && m_Held.GetMemory() && m_Held.GetMemory()->GetAvailable() >= kBlockBytes)
        return true;
    // Dropping little at a time would move the block for every chunk.
    return Droppable() >= std::max(kChunkBytes, capacity / 4);
}

CMediaStream::ERoom CMediaStream::MakeRoom()
{
    if (m_File.IsOpen())
        return MakeFileRoom();
    const int32_t capacity = m_Blocks * kBlockBytes;
    const int32_t used = m_Downloaded - m_Base;
    // Tries the cheapest way first: spare space, then a larger block, then dropping what the
    // reader has passed. The caller holds the lock, as both realloc and memmove can pull the block
    // from under a reader.
    if (capacity - used >= kChunkBytes)
        return ERoom::kMade;
    bool refused = false;
    if (capacity < m_WindowBytes) {
        // The bytes are reserved in the shared budget before the allocation, and handed back if it
        // fails.
        if (m_Held.Grow(kBlockBytes)) {
            void* grown = std::realloc(m_Data, static_cast<size_t>(capacity) + kBlockBytes);
            if (grown == nullptr) {
                m_Held.Shrink(kBlockBytes);
                ZV_THROW(kErrorGeneric, "no memory for the download");
            }
            m_Data = static_cast<uint8_t*>(grown);
            ++m_Blocks;
            return ERoom::kMade;
        }
        refused = true;
    }
    const int32_t droppable = Droppable();
    // With a block of 80,000 bytes at least 20,000 must be droppable, so one move pays for several
    // chunks.
    if (droppable >= std::max(kChunkBytes, capacity / 4)) {
        std::memmove(m_Data, m_Data + droppable, static_cast<size_t>(used - droppable));
        m_Base += droppable;
        return ERoom::kMade;
    }
    // Too little to play from: waiting for the reader would wait for ever.
    return refused && capacity < m_WindowBytes / 8 ? ERoom::kRefused : ERoom::kNone;
}

bool CMediaStream::HasFileRoom() const
{
    const int64_t free = m_FileBytes - (m_Downloaded - m_Base);
    if (free >= kChunkBytes)
        return true;
    // The file grows only while it still starts at byte 0. A byte's slot is its position modulo
    // m_FileBytes, so a new size after the ring has wrapped would misplace the bytes already held.
    if (m_Base == 0 && m_FileBytes < CMediaLoads::kStreamCacheBytes &&
        m_Cached.GetMemory()->GetAvailable() >= kFileStep)
        return true;
    return Droppable() >= kChunkBytes - free;
}

CMediaStream::ERoom CMediaStream::MakeFileRoom()
{
    const int64_t free = m_FileBytes - (m_Downloaded - m_Base);
    if (free >= kChunkBytes)
        return ERoom::kMade;
    // Whole while it may grow; then a ring over what it holds.
    if (m_Base == 0 && m_FileBytes < CMediaLoads::kStreamCacheBytes && m_Cached.Grow(kFileStep)) {
        m_FileBytes += kFileStep;
        return ERoom::kMade;
    }
    const int64_t needed = kChunkBytes - free;
    if (Droppable() >= needed) {
        // With a file of 1,048,576 bytes, m_Base 0 and 1,044,000 downloaded, 4,576 are free.
        // Moving m_Base up by 3,424 makes exactly one chunk of room, and no bytes are moved.
        m_Base += static_cast<int32_t>(needed);
        return ERoom::kMade;
    }
    return ERoom::kNone;
}

bool CMediaStream::MoveToCacheFile()
{
    // Only this job moves the block or changes the counts it reads here.
    const int64_t held = m_Downloaded;
    // Rounds up to the next whole step strictly above the held bytes: 8,000,000 gives 8 steps, or
    // 8,388,608.
    const int64_t size = (held / kFileStep + 1) * kFileStep;
    if (m_Base != 0 || size > CMediaLoads::kStreamCacheBytes)
        return false;
    // A local share, so each early return below gives the reserved bytes back by itself.
    CMediaMemoryShare cached(m_Loads->GetCache());
    if (!cached.Grow(size))
        return false;
    CFileDescriptor file = OpenUnnamedCacheFile();
    // The copy runs without the lock, and readers go on using the memory block. They change over
    // only below, once the whole file is written.
    if (!file.IsOpen() || !WriteAllAt(file.Get(), m_Data, held, 0))
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Cached = std::move(cached);
    m_File = std::move(file);
    m_FileBytes = size;
    std::free(m_Data);
    m_Data = nullptr;
    m_Blocks = 0;
    m_Held.Release();
    return true;
}

bool CMediaStream::StoreInFile(int32_t count)
{
    // The ring's slots past the download; no reader looks there.
    const int64_t at = m_Downloaded % m_FileBytes;
    // A chunk that reaches the end of the ring is split: at slot 1,044,000 of 1,048,576, 4,576
    // bytes go there and 3,424 to the start.
    const int64_t first = std::min<int64_t>(count, m_FileBytes - at);
    return WriteAllAt(m_File.Get(), m_Chunk.data(), first, at) &&
           WriteAllAt(m_File.Get(), m_Chunk.data() + first, count - first, 0);
}

bool CMediaStream::CopyHeld(int32_t position, void* buffer, int32_t count)
{
    // The caller holds the lock and has checked that the whole range lies between m_Base and
    // m_Downloaded; nothing is checked here.
    if (!m_File.IsOpen()) {
        std::memcpy(buffer, m_Data + (position - m_Base), static_cast<size_t>(count));
        return true;
    }
    const int64_t at = position % m_FileBytes;
    const int64_t first = std::min<int64_t>(count, m_FileBytes - at);
    return ReadAllAt(m_File.Get(), buffer, first, at) &&
           ReadAllAt(m_File.Get(), static_cast<uint8_t*>(buffer) + first, count - first, 0);
}

bool CMediaStream::IsCached()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_File.IsOpen();
}

void CMediaStream::ResumeIfRoom()
{
    // Called with the lock held. Clearing m_Suspended before submitting keeps it to one queued
    // job, however many reads follow.
    if (!m_Suspended || m_StopRequested.load(std::memory_order_acquire) || !HasRoom())
        return;
    m_Suspended = false;
    m_Ticket = m_Loads->GetStreamPool().Submit([this] { RunJob(false); },
                                               CMediaLoads::ServerOf(m_URL ? m_URL->GetURL() : CString()));
}

void CMediaStream::Download()
{
    // The clock and the byte count start afresh in each job, so time spent suspended does not
    // lower the measured rate.
    CPausableClock clock(false, m_TimeSource);
    int32_t mark = clock.GetTimeMs();
    int32_t sinceMark = 0;
    m_Chunk.resize(kChunkBytes);
    while (!IsComplete()) {
        if (m_StopRequested.load(std::memory_order_acquire))
            return;
        uint8_t* target = nullptr;
        CInputStream* source = nullptr;
        bool toFile = false;
        bool mayMove = false;
        ERoom room;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            room = MakeRoom();
            toFile = m_File.IsOpen();
            // The move is tried once per stream, and only while the window still holds the first
            // byte, because the file's slots are counted from there.
            mayMove = room != ERoom::kMade && !toFile && !m_FileTried && m_Base == 0;
            if (mayMove)
                m_FileTried = true;
            // Only this job moves the block, and readers stop at the downloaded count.
            target = toFile ? m_Chunk.data() : m_Data + (m_Downloaded - m_Base);
            source = m_Source;
        }
        // The window is full from the first byte: the rest goes to a file.
        if (mayMove && MoveToCacheFile()) {
            // The window was full, so there is enough to try playing; more can still come, hence
            // not the last check.
            if (!IsBuffered() && !ReportBuffered(false))
                return;
            continue;
        }
        ZV_CHECK(room != ERoom::kRefused, kErrorGeneric, "no room left in the presentation's media memory");
        // The check is marked as last because the reader cannot free space before the stream is
        // buffered. An undecided verdict here would leave both sides waiting.
        if (room == ERoom::kNone) {
            // As much as the stream may hold is there: it can play.
            if (!IsBuffered() && !ReportBuffered(true))
                return;
            std::lock_guard<std::mutex> lock(m_Lock);
            // The reader may have made room meanwhile; otherwise it queues
            // the next job when it does.
            if (HasRoom())
                continue;
            // Set under the same lock as the HasRoom test. Otherwise a reader could make room in
            // between, see no suspended job and queue none.
            m_Suspended = true;
            return;
        }
        // Reads without the lock, so a slow server blocks neither the reader nor a stop.
        const int32_t read = source->Read(target, kChunkBytes);
        ZV_CHECK(!toFile || read == 0 || StoreInFile(read), kErrorGeneric, "the cache file could not be written");

        sinceMark += read;
        const int32_t now = clock.GetTimeMs();
        if (now - mark > kRateIntervalMs) {
            // 8,000 bytes in 200 ms make a sample of 40,000 bytes a second.
            m_Rate += (sinceMark * 1000.0 / (now - mark) - m_Rate) * kRateSmoothing;
            sinceMark = 0;
            mark = now;
        }

        bool buffered = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Raised only after the bytes are stored, since readers take everything below this
            // count as valid.
            m_Downloaded += read;
            // Scanning needs the memory block, which is gone once the stream has moved to a file.
            if (m_ByteRate == kRateNotMeasured && !m_File.IsOpen())
                MeasureRate();
            // Needs both a download faster than the sound plays and at least 20,000 bytes ahead of
            // the reader.
            buffered = read != 0 && !IsBuffered() && m_Rate > m_ByteRate && m_Downloaded - m_Position > kBufferedAhead;
        }
        if (read == 0) {
            Finish(false, CString());
            return;
        }
        if (buffered && !ReportBuffered(false))
            return;
    }
}

CMediaStream::EContent CMediaStream::CheckContent(bool last, CString& why)
{
    // A positive verdict is kept until the next connect, so later rebuffering does not run the
    // check again.
    if (m_Vouched || !m_ContentCheck)
        return EContent::kPlays;
    const int32_t count = GetDownloaded();
    if (!last && count < m_CheckAgainAt)
        return EContent::kNeedsMore;
    // Read on the download's own thread: nothing moves the bytes meanwhile.
    const CByteReader read = [this, count](int32_t offset, void* buffer, int32_t wanted) {
        // Written as a subtraction because offset + wanted could overflow.
        if (offset < 0 || wanted < 0 || offset > count - wanted)
            return false;
        std::lock_guard<std::mutex> lock(m_Lock);
        return offset >= m_Base && CopyHeld(offset, buffer, wanted);
    };
    EContent verdict = m_ContentCheck(read, count, last, why);
    // No more bytes will come to settle it, so undecided counts as refused.
    if (verdict == EContent::kNeedsMore && last)
        verdict = EContent::kRefused;
    // Undecided at 20,000 bytes, it is asked next at 40,000. Doubling keeps the number of checks
    // small on a long download.
    if (verdict == EContent::kNeedsMore)
        m_CheckAgainAt = std::max(count, 1) * 2;  // asked again once the bytes have doubled
    if (verdict == EContent::kRefused && why.IsEmpty())
        why = CString(u"nothing in it plays");
    m_Vouched = verdict == EContent::kPlays;
    return verdict;
}

void CMediaStream::EndCancelled()
{
    m_Cancelled.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_Lock);
    // A reader waiting in Read wakes because the stream is no longer active, and gets 0 bytes
    // without an error being set.
    m_Active = false;
    m_DataChanged.notify_all();
}

void CMediaStream::FailDownload(const CString& reason)
{
    Fail(reason);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Active = false;
    m_DataChanged.notify_all();
}

// False tells the job to end because the content was refused. An undecided verdict returns true
// and leaves the stream unbuffered, so the download goes on.
bool CMediaStream::ReportBuffered(bool last)
{
    CString why;
    const EContent verdict = CheckContent(last, why);
    if (verdict == EContent::kRefused) {
        FailDownload(why);
        return false;
    }
    if (verdict == EContent::kPlays)
        OnBuffered();
    return true;
}

void CMediaStream::Finish(bool cut, const CString& reason)
{
    const CString broke =
        cut ? CString::Formatted(u"the download broke off after %ld bytes: %s", GetDownloaded(), reason) : CString();
    CString why;
    // A stream already buffered has passed its check. One too short to have been buffered gets its
    // final check here.
    if (!IsBuffered() && CheckContent(true, why) != EContent::kPlays) {
        FailDownload(cut ? broke : why);
        return;
    }
    if (cut) {
        LogMediaFailure(LOG_SCENE, u"CMediaStream::Open", GetPath(), broke);
        m_Cut.store(true, std::memory_order_release);
    }
    // A broken download also ends as complete: its length becomes what arrived, and m_Cut tells
    // the difference.
    OnComplete();
}

void CMediaStream::MeasureRate()
{
    // The lock is held by the download loop. The bytes from the start up to
    // the reader's distance are looked at; those looked at before without a
    // match are not looked at again (a header needs 4 bytes, so the last 3
    // are), nor those the window has dropped.
    const int32_t end = std::max(0, m_Downloaded - m_Position);
    // Capping at end leaves an empty range when the reader is close to the download or past it, so
    // the pointer below never starts before the block.
    const int32_t from = std::min(std::max(m_ScanFrom, m_Base), end);
    if (end > from)
        m_Scanner.Scan(m_Data + (from - m_Base), std::min(end, m_Downloaded) - from);
    // After a scan of 8,000 bytes the next starts at 7,997, where a header split between two
    // chunks could begin.
    m_ScanFrom = std::max(from, end - 3);
    // Bits to bytes: 131,072 bits a second become 16,384 bytes a second.
    if (m_Scanner.IsFound())
        m_ByteRate = m_Scanner.GetBitRate() * 0.125;
}

int32_t CMediaStream::Seek(int32_t origin, int32_t offset)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The end position ignores the offset and points at the last byte: a length of 50,000 gives
    // 49,999.
    int64_t position = int64_t{m_Length} - 1;
    if (origin == kSeekBegin)
        position = offset;
    else if (origin == kSeekCurrent)
        position = int64_t{m_Position} + offset;
    // Bytes the window has dropped cannot be read again.
    if ((position >= m_Base && position < m_Downloaded) || origin == kSeekEnd) {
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
            if (m_Position > m_Downloaded || m_ReadInterrupts > 0)
                return 0;
            // Starving begins at 10,000 bytes ahead, but buffering again takes 20,000. The gap
            // keeps the state from flipping with every chunk. A complete stream never starves, so
            // its tail plays out.
            starved = !IsComplete() && IsBuffered() && m_Downloaded - m_Position <= kStarvedAhead;
        }
        if (starved)
            OnStarved();
        std::unique_lock<std::mutex> lock(m_Lock);
        if (!IsBuffered()) {
            // A suspended job would never signal the wait below, so it is queued first if there is
            // room.
            ResumeIfRoom();
            m_DataChanged.wait(lock, [this] {
                return IsBuffered() || IsComplete() || HasError() || !m_Active || m_ReadInterrupts > 0;
            });
            // Released by a failure, a close or an interrupt, not by data.
            if (m_ReadInterrupts > 0 || (!IsBuffered() && !IsComplete()))
                return 0;
        }
        const int32_t count = std::clamp(m_Downloaded - m_Position, 0, length);
        if (count > 0) {
            ZV_CHECK(CopyHeld(m_Position, buffer, count), kErrorGeneric, "the cache file could not be read");
            m_Position += count;
            // The advance may have made old bytes droppable, which is what a suspended download
            // waits for.
            ResumeIfRoom();
        }
        return count;
    } catch (...) {
        // The locks above are gone by now, so OnError can take m_Lock.
        OnError();
        return 0;
    }
}

void CMediaStream::OnBuffered()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Buffered.store(true, std::memory_order_release);
    // Starving clears m_Buffered but not this one, which lasts until the state is cleared.
    m_EverBuffered.store(true, std::memory_order_release);
    m_DataChanged.notify_all();
}

void CMediaStream::OnStarved()
{
    // Nobody waits for this change, so no one is notified. If the download completes just before,
    // Read still does not block, because its wait also ends on completion.
    m_Buffered.store(false, std::memory_order_release);
}

void CMediaStream::OnComplete()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The length is known only from here on, as the count of bytes that arrived.
        m_Length = m_Downloaded;
        m_Complete.store(true, std::memory_order_release);
        m_Active = false;
        m_DataChanged.notify_all();
    }
    // Outside the block above, because OnBuffered locks m_Lock itself.
    if (!IsBuffered())
        OnBuffered();
}

void CMediaStream::OnError()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Error.store(true, std::memory_order_release);
    m_DataChanged.notify_all();
}

CString CMediaStream::GetPath()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_URL ? m_URL->GetURL() : CString();
}

void CMediaStream::Fail(const CString& reason)
{
    // Only the first failure is logged. GetPath and OnError both take m_Lock, so the caller must
    // not hold it.
    if (!HasError())
        LogMediaFailure(LOG_SCENE, u"CMediaStream::Open", GetPath(), reason);
    OnError();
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

bool CMediaStream::IsHeldBack()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Suspended;
}

int32_t CMediaStream::GetHeldBytes()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Counts allocated memory rather than downloaded bytes, and is 0 once the stream lives in a
    // file.
    return m_Blocks * kBlockBytes;
}

bool CMediaStream::HoldsItsStart()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Base == 0;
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

// A progressive download seen as an input stream. Opened on an address, it
// downloads as a job of its presentation's stream threads (CMediaLoads) into
// a block, measures the download rate against the rate the content needs
// (read from the first MPEG audio header), and declares itself buffered once
// it can be played without pausing. Readers (the sound library's decoding
// side) read the block while the download goes on; a reader that gets within
// 10,000 bytes of the download waits until enough is buffered again, or until
// the download completes, fails or is closed, which release it with 0 bytes.
//
// The block is a window (CMediaLoads::GetStreamWindowBytes) taken from the
// bytes the presentation's media may hold together. A stream longer than the
// window goes on in an unnamed file of the user's cache folder, which keeps
// it whole (played again or sought back, it is not fetched again) up to the
// cache the presentation's streams share (CMediaLoads::GetCache) and
// kStreamCacheBytes. Without a file, or past it, the stream drops what lies
// well behind the reader (seeking back there is refused), and when it is
// full with nothing to drop, the stream counts as buffered and its download
// pauses, giving its thread back, until the reader makes room (the
// connection stays open, the server waits). A stream refused room before it
// holds an eighth of its window fails.
//
// A content check (SetContentCheck) may vouch for the bytes before the
// stream first counts as buffered: bytes it refuses fail the stream. A
// download that breaks off once bytes have come is cut: it completes with
// what came (the reason logged then), and WasCut tells so. A download ended
// by a cancel (the run it belongs to ended) is neither: it stops where it
// is, logs and reports nothing, and WasCancelled tells so.
//
// Open, Close and the queries run on the control thread, reads on the
// reader's thread, the download on a worker; the block, the counts and the
// position sit under one lock, the flags are atomic. The notification
// operations (OnBuffered ... OnConnect) may be overridden; they run on
// whatever thread reports, the download's included, and never under the
// lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/bytes/Stream.h"
#include "foundation/files/FileDescriptor.h"
#include "foundation/net/Connection.h"
#include "foundation/threads/PausableClock.h"
#include "foundation/threads/TimeSource.h"
#include "media/stream/AudioHeaderScanner.h"
#include "media/stream/MediaLoads.h"

class CMediaStream : public CInputStream {
public:
    // The byte rate before the content's rate is known.
    static constexpr double kRateNotMeasured = 5000000000.0;
    // The length until the download completes.
    static constexpr int32_t kLengthUnknown = 0x1FFFFFF;
    // Reads of more bytes are refused.
    static constexpr int32_t kMaxRead = 9999;
    // The block grows by this much at a time.
    static constexpr int32_t kBlockBytes = 100000;
    // Bytes kept behind the reader when the window moves on.
    static constexpr int32_t kKeepBehind = 64 * 1024;

    explicit CMediaStream(ITimeSource& timeSource = GetSystemTimeSource());
    ~CMediaStream() override;
    CMediaStream(const CMediaStream&) = delete;
    CMediaStream& operator=(const CMediaStream&) = delete;

    // Origin 1 from the start, 2 from the position; any other origin goes to
    // length - 1 (the offset unused). Taken (0) inside the downloaded bytes or
    // for origin 3; otherwise the position stays (-1).
    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override;
    // See the class comment. Never more than the downloaded bytes after the
    // position; 0 at once past them (after a seek from the end), and 0 when
    // the read is refused (an error is reported then).
    int32_t Read(void* buffer, int32_t length) override;
    // Stops and joins the download and empties the stream.
    void Close() override;
    // Connected and not failed.
    bool IsOpen() override { return IsConnected() && !HasError(); }
    CString GetContentType() override { return CString(); }
    // The address being downloaded.
    CString GetPath() override;

    // Closes, then queues the download of the address on the stream threads
    // of the media loads given (its own when none was). A failure is
    // reported through OnError, never raised.
    virtual void Open(const CString& address);
    // The presentation's media loads, for the downloads opened after.
    void SetMediaLoads(std::shared_ptr<CMediaLoads> loads) { m_NextLoads = std::move(loads); }
    virtual bool IsComplete() const { return m_Complete.load(std::memory_order_acquire); }
    virtual bool IsBuffered() const { return m_Buffered.load(std::memory_order_acquire); }
    virtual bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    virtual bool IsConnected() const { return m_Connected.load(std::memory_order_acquire); }
    // A download was opened and has neither completed, nor stopped, nor been closed.
    bool IsDownloading();
    // The download waits for the reader to make room in the window.
    bool IsHeldBack();
    // Stops a download under way and empties the stream.
    virtual void Reset();
    // Until as many ResumeReads came, every read answers 0 at once, one
    // waiting for bytes included; the download goes on. Whoever joins a
    // reader (a sound stream's decoding thread) interrupts its reads first:
    // a starving download may never bring the bytes it waits for.
    void InterruptReads();
    void ResumeReads();

    virtual void OnBuffered();
    virtual void OnStarved();
    // Length becomes the downloaded count; buffered too when it was not.
    virtual void OnComplete();
    virtual void OnError();
    // Logs why the stream failed, naming its address, the first time only;
    // then OnError.
    void Fail(const CString& reason);
    virtual void OnConnect();

    // Reads the first count bytes of the download into buffer at offset; false
    // when they cannot be had.
    using CByteReader = std::function<bool(int32_t offset, void* buffer, int32_t count)>;
    enum class EContent { kPlays, kNeedsMore, kRefused };
    // Given the bytes downloaded so far and whether more will come: whether
    // they play, and why not. Runs on the download's thread.
    using CContentCheck = std::function<EContent(const CByteReader& read, int32_t count, bool last, CString& why)>;
    void SetContentCheck(CContentCheck check) { m_ContentCheck = std::move(check); }
    // The download broke off: it completed with the bytes that came.
    bool WasCut() const { return m_Cut.load(std::memory_order_acquire); }
    // The download was ended by a cancel, not by a failure.
    bool WasCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    // Whether the stream was buffered at any time since it was opened.
    bool WasBuffered() const { return m_EverBuffered.load(std::memory_order_acquire); }
    // Whether the bytes beyond the window go to a cache file.
    bool IsCached();

    // Where the bytes of an address come from (tests put their own sources
    // there); CConnection::Create unless set. Set it before Open.
    using CConnectionFactory = std::function<std::unique_ptr<CConnection>(const CURL&)>;
    void SetConnectionFactory(CConnectionFactory factory) { m_ConnectionFactory = std::move(factory); }

    double GetByteRate();
    int32_t GetDownloaded();
    int32_t GetLength();
    // The bytes the window takes now.
    int32_t GetHeldBytes();
    // False once the window has let the first bytes go: read from its start
    // again, the address must be downloaded again.
    bool HoldsItsStart();

protected:
    // Download thread: reads the source to its end, measuring and buffering.
    virtual void Download();
    // Reads the content's byte rate from the first audio header downloaded.
    virtual void MeasureRate();
    // Ends the download and waits for its job; derived streams call it first
    // in their destructors.
    void StopDownload();

private:
    enum class ERoom { kMade, kNone, kRefused };

    // A job of the stream threads: connects first, then downloads until the
    // end or until the window is full.
    void RunJob(bool connect);
    void ClearState();
    // Under the lock: room for the next chunk, by growing the window or by
    // dropping what lies behind the reader.
    ERoom MakeRoom();
    // Under the lock: whether MakeRoom would succeed now.
    bool HasRoom() const;
    int32_t Droppable() const;
    // Under the lock: a download waiting for room goes on once there is some.
    void ResumeIfRoom();
    // Download thread: the block's bytes go on in a cache file; false when
    // none can be had.
    bool MoveToCacheFile();
    // Under the lock, cache file only: room for the next chunk.
    ERoom MakeFileRoom();
    bool HasFileRoom() const;
    // The bytes from position to position + count (all held): from the block
    // or the file.
    bool CopyHeld(int32_t position, void* buffer, int32_t count);
    // Download thread, with the chunk read into m_Chunk: stores it.
    bool StoreInFile(int32_t count);
    // Download thread: the content check's verdict on the bytes so far (last:
    // no more will come); kPlays once it took them.
    EContent CheckContent(bool last, CString& why);
    // Download thread: buffered once the check takes the bytes; false when it
    // refused them and the stream failed.
    bool ReportBuffered(bool last);
    void FailDownload(const CString& reason);
    // Download thread: a cancel ended it; readers waiting are let go.
    void EndCancelled();
    // Download thread: the source ended (cut: broke off, for that reason).
    void Finish(bool cut, const CString& reason);

    // Under the lock. The block holds the bytes from m_Base (a position in
    // the whole download) to m_Downloaded.
    std::mutex m_Lock;
    std::condition_variable m_DataChanged;
    uint8_t* m_Data = nullptr;
    int32_t m_Base = 0;
    int32_t m_Downloaded = 0;
    int32_t m_Position = 0;
    int32_t m_Blocks = 0;
    CMediaMemoryShare m_Held;   // the block's bytes in the presentation's media memory
    int32_t m_WindowBytes = 0;  // the most the block may take
    double m_ByteRate = kRateNotMeasured;
    int32_t m_Length = kLengthUnknown;
    bool m_Active = false;  // a download runs: readers may wait for it
    int32_t m_ReadInterrupts = 0;
    bool m_Suspended = false;  // the download waits for room; no job runs
    CInputStream* m_Source = nullptr;
    // Past the window: the file (a ring of m_FileBytes, whole while m_Base is 0).
    CFileDescriptor m_File;
    CMediaMemoryShare m_Cached;  // the file's bytes in the presentation's cache
    int64_t m_FileBytes = 0;
    bool m_FileTried = false;
    std::shared_ptr<CMediaLoads> m_Loads;  // those the download was opened with
    uint64_t m_Ticket = 0;                 // its last job

    std::atomic<bool> m_Buffered{false};
    std::atomic<bool> m_Complete{false};
    std::atomic<bool> m_Error{false};
    std::atomic<bool> m_Connected{false};
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Cut{false};
    std::atomic<bool> m_Cancelled{false};
    std::atomic<bool> m_EverBuffered{false};

    // The download job's own.
    CAudioHeaderScanner m_Scanner;
    int32_t m_ScanFrom = 0;
    double m_Rate = 0.0;
    bool m_Vouched = false;      // the content check took the bytes
    int32_t m_CheckAgainAt = 0;  // bytes before the check is asked again
    std::vector<uint8_t> m_Chunk;
    CContentCheck m_ContentCheck;
    ITimeSource& m_TimeSource;
    std::unique_ptr<CConnection> m_Connection;

    // The control thread's own.
    CConnectionFactory m_ConnectionFactory;
    std::unique_ptr<CURL> m_URL;
    std::shared_ptr<CMediaLoads> m_NextLoads;
};

// Interrupts a media stream's reads for its lifetime (none: nothing).
class CMediaReadInterrupt {
public:
    explicit CMediaReadInterrupt(CMediaStream* stream) : m_Stream(stream)
    {
        if (m_Stream)
            m_Stream->InterruptReads();
    }
    ~CMediaReadInterrupt()
    {
        if (m_Stream)
            m_Stream->ResumeReads();
    }
    CMediaReadInterrupt(const CMediaReadInterrupt&) = delete;
    CMediaReadInterrupt& operator=(const CMediaReadInterrupt&) = delete;

private:
    CMediaStream* m_Stream;
};

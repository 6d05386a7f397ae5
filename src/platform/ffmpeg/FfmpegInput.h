// One source opened for FFmpeg to demultiplex, in the standard safe form:
// a local file through a descriptor of ours, checked to be a regular file
// before anything reads it; a web address through a seekable web stream
// (ranges where the server takes them, one transfer at a time, over the
// installed transport), an rfile through the system's own connection, both
// as custom I/O, so FFmpeg's network protocols are never used; demuxers
// limited to the registered kinds (AVI, QuickTime/MP4, MPEG program and
// elementary streams, ASF/WMV), so no playlist or concat file opens another
// source; a capture device through libavdevice's V4L2 input. Decoders are
// told the largest frame the system takes (the picture cap).
//
// Interrupt may come from any thread: it ends a read under way (a blocked
// network read too) and fails every later one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/files/FileDescriptor.h"
#include "foundation/text/CString.h"

struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;
class CConnection;
class CInputStream;
class CSeekableInetStream;

class CFfmpegInput {
public:
    // The demuxers of the registered kinds, as FFmpeg names them.
    static constexpr const char* kFormatWhitelist = "avi,mov,mpeg,mpegvideo,asf";
    // Frames above this many pixels are refused by the decoders.
    static int64_t MaxFramePixels();

    CFfmpegInput();
    ~CFfmpegInput();
    CFfmpegInput(const CFfmpegInput&) = delete;
    CFfmpegInput& operator=(const CFfmpegInput&) = delete;

    // Each opens once and answers 0 or a negative result; the streams are
    // then read (their parameters found).
    int32_t OpenLocalFile(const CString& path);
    int32_t OpenAddress(const CString& address);
    int32_t OpenStream(std::unique_ptr<CInputStream> stream);
    int32_t OpenCaptureDevice(const std::string& device);

    AVFormatContext* GetContext() const { return m_Context; }
    bool IsSeekable() const { return m_Seekable; }
    // Whether a web source's server has answered a jump already (its open
    // took more than one transfer) or takes no ranges at all; true for
    // every other source.
    bool IsRangeChecked() const;
    // A capture device: no end, no seeking, frames shown as they come.
    bool IsLive() const { return m_Live; }

    // Why the last open failed, in words; empty when it did not.
    const CString& GetFailure() const { return m_Failure; }
    // Why the read that answered result (a negative result of FFmpeg's
    // reads) failed: the source's own failure (a transfer that broke off, a
    // file that stopped answering) or the system's error; empty at the end
    // of the data, for data that does not parse and when interrupted. On the
    // thread that reads.
    CString ReadFailureOf(int result) const;

    void Interrupt();
    bool IsInterrupted() const { return m_Interrupted.load(std::memory_order_acquire); }

private:
    static int InterruptCallback(void* opaque);
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence);
    static int ReadFilePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekFilePacket(void* opaque, int64_t offset, int whence);
    static int ReadWebPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekWebPacket(void* opaque, int64_t offset, int whence);
    // Keeps why the read failed, or clears it for one that did not.
    void NoteRead(const CString& failure);
    using ReadFunction = int (*)(void*, uint8_t*, int);
    using SeekFunction = int64_t (*)(void*, int64_t, int);

    // Custom I/O through the functions given, then the demuxer's open.
    int32_t OpenIO(ReadFunction read, SeekFunction seek);

    int32_t OpenCustom(CInputStream* stream);
    int32_t OpenWeb(const CString& address);
    int32_t Open(const char* url, const void* format, AVDictionary** options);
    int32_t FindStreams();
    // Notes why the open failed, from the error and the source's first bytes.
    void NoteOpenFailure(int error);

    AVFormatContext* m_Context = nullptr;
    AVIOContext* m_IO = nullptr;
    CFileDescriptor m_File;  // a local file's
    std::unique_ptr<CConnection> m_Connection;
    std::unique_ptr<CSeekableInetStream> m_Web;
    std::unique_ptr<CInputStream> m_OwnedStream;
    CInputStream* m_Stream = nullptr;
    int64_t m_StreamSize = -1;
    bool m_Seekable = false;
    bool m_ReadsInOrder = false;  // seeks cost a read from the start
    bool m_Live = false;
    std::atomic<bool> m_Interrupted{false};
    std::mutex m_AbortLock;  // Interrupt against the stream being set
    CString m_Failure;
    CString m_ReadFailure;  // of the last read of the source; the reading thread's
};

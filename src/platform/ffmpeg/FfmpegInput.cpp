#include "platform/ffmpeg/FfmpegInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include "foundation/bytes/Stream.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "foundation/files/RegularFile.h"
#include "foundation/net/Connection.h"
#include "foundation/net/InetInputStream.h"
#include "foundation/net/SeekableInetStream.h"
#include "foundation/threads/ThreadWatch.h"
#include "media/stream/MediaLoads.h"
#include "media/video/VideoGraph.h"
#include "platform/ffmpeg/FfmpegFailure.h"
#include "platform/ffmpeg/FfmpegLibraries.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

constexpr int kIOBufferBytes = 32768;
constexpr int64_t kProbeBytes = int64_t{2} << 20;
constexpr int64_t kAnalyzeSeconds = 2;

// Nested opens (a reference to another file inside a container) are refused
// for sources that came as custom I/O: their bytes chose the name.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

}  // namespace

int64_t CFfmpegInput::MaxFramePixels()
{
    return CMediaLoads::kMaxPicturePixels;
}

CFfmpegInput::CFfmpegInput() = default;

CFfmpegInput::~CFfmpegInput()
{
    if (m_Context)
        Ffmpeg().avformat_close_input(&m_Context);
    if (m_IO) {
        Ffmpeg().av_freep(&m_IO->buffer);
        Ffmpeg().avio_context_free(&m_IO);
    }
}

bool CFfmpegInput::IsRangeChecked() const
{
    // A server that answered with the whole body has no ranges to check: a
    // jump back to the start would only ask for the whole body again.
    return !m_Web || !m_Web->TakesRanges() || m_Web->GetRequests() > 1;
}

int CFfmpegInput::InterruptCallback(void* opaque)
{
    return static_cast<CFfmpegInput*>(opaque)->IsInterrupted() ? 1 : 0;
}

void CFfmpegInput::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_AbortLock);
    m_Interrupted.store(true, std::memory_order_release);
    if (auto* network = dynamic_cast<CInetInputStream*>(m_Stream))
        network->Abort();
    if (m_Web)
        m_Web->Abort();
}

int CFfmpegInput::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    if (self->IsInterrupted())
        return AVERROR_EXIT;
    // Nothing may be thrown through the library.
    try {
        const int32_t read = self->m_Stream->Read(buffer, size);
        self->NoteRead(CString());
        return read > 0 ? read : AVERROR_EOF;
    } catch (...) {
        self->NoteRead(MediaReasonOfCurrentFailure());
        return AVERROR(EIO);
    }
}

int64_t CFfmpegInput::SeekPacket(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return self->m_StreamSize;
    if (!self->m_Seekable || offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    int32_t origin = kSeekBegin;
    if (whence == SEEK_CUR)
        origin = kSeekCurrent;
    else if (whence == SEEK_END)
        origin = kSeekEnd;
    else if (whence != SEEK_SET)
        return -1;
    try {
        if (self->m_Stream->Seek(origin, static_cast<int32_t>(offset)) != 0)
            return -1;
        return self->m_Stream->Tell();
    } catch (...) {
        return -1;
    }
}

int CFfmpegInput::ReadFilePacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    for (;;) {
        if (self->IsInterrupted())
            return AVERROR_EXIT;
        const ssize_t read = ReadFileChunk(self->m_File.Get(), buffer, static_cast<size_t>(size));
        if (read >= 0)
            self->NoteRead(CString());
        if (read > 0)
            return static_cast<int>(read);
        if (read == 0)
            return AVERROR_EOF;
        if (errno != EINTR) {
            const int error = errno;
            self->NoteRead(MediaReasonOfError(error));
            return AVERROR(error);
        }
    }
}

int64_t CFfmpegInput::SeekFilePacket(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return self->m_StreamSize;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    const off_t at = ::lseek(self->m_File.Get(), static_cast<off_t>(offset), whence);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

int CFfmpegInput::ReadWebPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    if (self->IsInterrupted())
        return AVERROR_EXIT;
    try {
        const int32_t read = self->m_Web->Read(buffer, size);
        self->NoteRead(CString());
        return read > 0 ? read : AVERROR_EOF;
    } catch (...) {
        if (self->IsInterrupted())
            return AVERROR_EXIT;
        self->NoteRead(MediaReasonOfCurrentFailure());
        return AVERROR(EIO);
    }
}

void CFfmpegInput::NoteRead(const CString& failure)
{
    if (!failure.IsEmpty() || !m_ReadFailure.IsEmpty())
        m_ReadFailure = failure;
}

CString CFfmpegInput::ReadFailureOf(int result) const
{
    if (result >= 0 || result == AVERROR_EOF || result == AVERROR_EXIT || IsInterrupted())
        return CString();
    if (!m_ReadFailure.IsEmpty())
        return m_ReadFailure;
    // The system's errors (a capture device that went away); FFmpeg's own
    // codes say the data stopped making sense, which ends it as the end does.
    constexpr int kLargestSystemError = 4095;
    if (result >= -kLargestSystemError && result != AVERROR(EAGAIN))
        return FfmpegErrorText(result);
    return CString();
}

// Only moves the position: the stream asks the server again, when it must,
// at the next read.
int64_t CFfmpegInput::SeekWebPacket(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    CSeekableInetStream& web = *self->m_Web;
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return web.GetSize();
    int64_t from = 0;
    if (whence == SEEK_CUR)
        from = web.Tell();
    else if (whence == SEEK_END)
        from = web.GetSize();
    else if (whence != SEEK_SET)
        return -1;
    if (from < 0 || (offset > 0 && from > INT64_MAX - offset))
        return -1;
    return web.Seek(from + offset) ? web.Tell() : -1;
}

int32_t CFfmpegInput::Open(const char* url, const void* format, AVDictionary** options)
{
    if (!m_Context) {
        m_Context = Ffmpeg().avformat_alloc_context();
        if (!m_Context)
            return kVideoFail;
    }
    m_Context->interrupt_callback.callback = &CFfmpegInput::InterruptCallback;
    m_Context->interrupt_callback.opaque = this;
    // Finding the streams reads and keeps no more than this.
    m_Context->probesize = kProbeBytes;
    m_Context->max_analyze_duration = kAnalyzeSeconds * AV_TIME_BASE;
    const int result =
        Ffmpeg().avformat_open_input(&m_Context, url, static_cast<const AVInputFormat*>(format), options);
    // A failed open frees the context.
    if (result < 0)
        return result;
    return FindStreams();
}

int32_t CFfmpegInput::FindStreams()
{
    std::vector<AVDictionary*> options(m_Context->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        Ffmpeg().av_dict_set_int(&streamOptions, "max_pixels", MaxFramePixels(), 0);
    const int result = Ffmpeg().avformat_find_stream_info(m_Context, options.empty() ? nullptr : options.data());
    for (AVDictionary*& streamOptions : options)
        Ffmpeg().av_dict_free(&streamOptions);
    return result < 0 ? result : kVideoOk;
}

int32_t CFfmpegInput::OpenLocalFile(const CString& path)
{
    if (m_Context || m_IO || path.IsEmpty() || !LoadFfmpeg())
        return kVideoFail;
    // Read through a descriptor checked to be a regular file: a pipe or a
    // device named here must not hold the open or a read.
    CRegularFileOpen opened = OpenRegularFile(path.ToUtf8().c_str());
    if (!opened.file.IsOpen()) {
        m_Failure = CString::FromAnsi(opened.why);
        return AVERROR(opened.error != 0 ? opened.error : EINVAL);
    }
    m_File = std::move(opened.file);
    struct stat info {};
    m_StreamSize = ::fstat(m_File.Get(), &info) == 0 ? info.st_size : -1;
    m_Seekable = true;
    return OpenIO(&CFfmpegInput::ReadFilePacket, &CFfmpegInput::SeekFilePacket);
}

int32_t CFfmpegInput::OpenAddress(const CString& address)
{
    if (m_Context)
        return kVideoFail;
    // Schemes as the connections take them: written in lower case.
    const CString scheme = CURL(address).GetScheme();
    if (scheme.EqualsWide(u"http") || scheme.EqualsWide(u"https"))
        return OpenWeb(address);
    try {
        // The server's answer is waited for where Interrupt cannot reach:
        // marked, so an owner that goes gives the thread up; only locals
        // are written meanwhile.
        std::unique_ptr<CConnection> connection;
        CInputStream* stream = nullptr;
        {
            const COutsideWait wait;
            connection = CConnection::Create(CURL(address));
            stream = connection->GetInputStream();
        }
        m_Connection = std::move(connection);
        if (!stream)
            return kVideoFail;
        return OpenCustom(stream);
    } catch (const CZevroException&) {
        m_Failure = MediaReasonOfCurrentFailure();
        return kVideoFail;
    }
}

int32_t CFfmpegInput::OpenWeb(const CString& address)
{
    if (!LoadFfmpeg())
        return kVideoFail;
    {
        std::lock_guard<std::mutex> lock(m_AbortLock);
        if (IsInterrupted())
            return AVERROR_EXIT;
        m_Web = std::make_unique<CSeekableInetStream>();  // reachable by Interrupt while it opens
    }
    try {
        m_Web->Open(CURL(address));
    } catch (const CZevroException&) {
        if (IsInterrupted())
            return AVERROR_EXIT;
        m_Failure = MediaReasonOfCurrentFailure();
        return kVideoFail;
    }
    // A server that does not take ranges is read again from the start for
    // a jump back, so the video still seeks and plays again; its demuxer is
    // told it reads in order, so that it does not read the whole body
    // through to look for an index at its end.
    m_StreamSize = m_Web->GetSize();
    m_Seekable = true;
    m_ReadsInOrder = !m_Web->TakesRanges();
    return OpenIO(&CFfmpegInput::ReadWebPacket, &CFfmpegInput::SeekWebPacket);
}

int32_t CFfmpegInput::OpenStream(std::unique_ptr<CInputStream> stream)
{
    if (m_Context || !stream)
        return kVideoFail;
    m_OwnedStream = std::move(stream);
    return OpenCustom(m_OwnedStream.get());
}

int32_t CFfmpegInput::OpenCustom(CInputStream* stream)
{
    if (!LoadFfmpeg())
        return kVideoFail;
    {
        std::lock_guard<std::mutex> lock(m_AbortLock);
        m_Stream = stream;
        if (IsInterrupted())
            return AVERROR_EXIT;
    }
    try {
        m_Seekable = stream->Seek(kSeekCurrent, 0) == 0 && stream->Tell() >= 0;
        if (m_Seekable) {
            const int32_t at = stream->Tell();
            if (stream->Seek(kSeekEnd, 0) == 0)
                m_StreamSize = stream->Tell();
            m_Seekable = stream->Seek(kSeekBegin, at) == 0;
        }
    } catch (...) {
        m_Seekable = false;
        m_StreamSize = -1;
    }
    return OpenIO(&CFfmpegInput::ReadPacket, &CFfmpegInput::SeekPacket);
}

int32_t CFfmpegInput::OpenIO(ReadFunction read, SeekFunction seek)
{
    auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kIOBufferBytes));
    if (!buffer)
        return kVideoFail;
    m_IO = Ffmpeg().avio_alloc_context(buffer, kIOBufferBytes, 0, this, read, nullptr, seek);
    if (!m_IO) {
        Ffmpeg().av_free(buffer);
        return kVideoFail;
    }
    m_IO->seekable = m_Seekable && !m_ReadsInOrder ? AVIO_SEEKABLE_NORMAL : 0;
    m_Context = Ffmpeg().avformat_alloc_context();
    if (!m_Context)
        return kVideoFail;
    m_Context->pb = m_IO;
    m_Context->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_Context->io_open = &RefuseNestedOpen;
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
    const int32_t result = Open(nullptr, nullptr, &options);
    Ffmpeg().av_dict_free(&options);
    if (result < 0)
        NoteOpenFailure(result);
    return result;
}

void CFfmpegInput::NoteOpenFailure(int error)
{
    // A source whose read failed says why better than what the demuxer made of it.
    if (!m_ReadFailure.IsEmpty() && !IsInterrupted()) {
        m_Failure = m_ReadFailure;
        return;
    }
    constexpr int32_t kHeadBytes = 4096;
    std::vector<uint8_t> head(kHeadBytes);
    bool readable = false;
    if (m_File.IsOpen()) {
        // Read as the demuxer's reads are: a stalled share must not hold this one.
        const ssize_t read =
            ::lseek(m_File.Get(), 0, SEEK_SET) == 0 ? ReadFileChunk(m_File.Get(), head.data(), head.size()) : -1;
        readable = read >= 0;
        head.resize(readable ? static_cast<size_t>(read) : 0);
    } else if (m_IO && m_IO->buffer && m_IO->buf_end > m_IO->buffer && m_IO->pos == m_IO->buf_end - m_IO->buffer) {
        // A stream that cannot go back: the probe's bytes are still in the
        // buffer when it holds the source from its first byte.
        const auto held = static_cast<size_t>(m_IO->buf_end - m_IO->buffer);
        head.assign(m_IO->buffer, m_IO->buffer + std::min(held, head.size()));
        readable = true;
    } else if (m_Stream && m_Seekable && !IsInterrupted()) {
        try {
            readable = m_Stream->Seek(kSeekBegin, 0) == 0;
            const int32_t read = readable ? m_Stream->Read(head.data(), kHeadBytes) : 0;
            head.resize(static_cast<size_t>(std::max(read, 0)));
        } catch (...) {
            readable = false;
        }
    }
    if (!readable)
        head.clear();
    m_Failure = FfmpegOpenFailure(error, head, readable);
}

int32_t CFfmpegInput::OpenCaptureDevice(const std::string& device)
{
    if (m_Context || device.empty() || !LoadFfmpegDevices())
        return kVideoFail;
    const AVInputFormat* v4l2 = Ffmpeg().av_find_input_format("video4linux2");
    if (!v4l2)
        return kVideoFail;
    m_Live = true;
    const int32_t result = Open(device.c_str(), v4l2, nullptr);
    if (result < 0)
        m_Failure = CString::Formatted(u"%S: %s", device.c_str(), FfmpegErrorText(result));
    return result;
}

// Names why arbitrary bytes do not open as a video, as a failed open does:
// the failure sniffing with each kind of error and the bytes as the head a
// source gave, then a whole open of the bytes as a stream of the system's,
// one that seeks and one that hands out a few bytes at a time and cannot go
// back. The reason must be short text without NULs; no bytes must read "an
// empty file", printable bytes "text" (whatever FFmpeg guesses of them),
// and an open stopped must say so; never a crash, a hang or an over-read.
//
// Layout: a byte that picks the error, a byte of flags (bit 0: the head was
// readable; bits 1-3: the most a trickled read hands out), then the bytes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "TrickleSource.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/errors/MediaFailure.h"
#include "platform/ffmpeg/FfmpegFailure.h"
#include "platform/ffmpeg/FfmpegInput.h"
#include "platform/ffmpeg/FfmpegLibraries.h"

namespace {

constexpr int32_t kLongestReason = 1024;

void CheckReason(const CString& reason)
{
    if (reason.IsEmpty() || reason.GetLength() > kLongestReason)
        __builtin_trap();
    for (int32_t i = 0; i < reason.GetLength(); ++i)
        if (reason.GetText()[i] == u'\0')
            __builtin_trap();
}

// A stream that hands out a few bytes at a time and owns what it reads.
class COwnedTrickle : public CTrickleSource {
public:
    COwnedTrickle(std::unique_ptr<CInputStream> source, int32_t chunk)
        : CTrickleSource(source.get(), chunk), m_Source(std::move(source))
    {
    }

private:
    std::unique_ptr<CInputStream> m_Source;
};

std::unique_ptr<CInputStream> MemoryStream(CFixedByteBuffer& buffer, std::vector<uint8_t>& bytes)
{
    auto stream = std::make_unique<CByteBufferInputStream>(&buffer);
    stream->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    return stream;
}

void Open(std::unique_ptr<CInputStream> stream)
{
    CFfmpegInput input;
    if (input.OpenStream(std::move(stream)) < 0)
        CheckReason(input.GetFailure());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536 || !LoadFfmpeg())
        return 0;
    static const int kErrors[] = {AVERROR_INVALIDDATA,
                                  AVERROR(EINVAL),
                                  AVERROR_EOF,
                                  AVERROR_DEMUXER_NOT_FOUND,
                                  AVERROR(EIO),
                                  AVERROR_EXIT,
                                  AVERROR(ENOMEM),
                                  AVERROR_PATCHWELCOME,
                                  AVERROR(EPERM),
                                  AVERROR_DECODER_NOT_FOUND,
                                  -1,
                                  AVERROR(ETIMEDOUT)};
    const int error = kErrors[data[0] % (sizeof kErrors / sizeof kErrors[0])];
    const bool readable = (data[1] & 1) != 0;
    std::vector<uint8_t> head(data + 2, data + size);

    const CString reason = FfmpegOpenFailure(
        error, std::vector<uint8_t>(head.begin(), head.begin() + std::min<size_t>(head.size(), 4096)), readable);
    CheckReason(reason);
    const bool dataError = error == AVERROR_INVALIDDATA || error == AVERROR(EINVAL) || error == AVERROR_EOF ||
                           error == AVERROR_DEMUXER_NOT_FOUND || error == AVERROR_PATCHWELCOME ||
                           error == AVERROR_DECODER_NOT_FOUND;
    if (error == AVERROR_EXIT && reason != CString(u"the load was stopped"))
        __builtin_trap();
    if (dataError && readable) {
        const size_t looked = std::min<size_t>(head.size(), 4096);
        const bool printable = std::all_of(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(looked),
                                           [](uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; });
        if (looked == 0 && reason != MediaReasonOfHead(nullptr, 0))
            __builtin_trap();
        if (looked > 0 && printable && reason != MediaReasonOfFormat(CString(u"text")))
            __builtin_trap();
    }

    // The open itself, seeking and trickled.
    CFixedByteBuffer whole;
    Open(MemoryStream(whole, head));
    static const int32_t kChunks[] = {1, 2, 3, 7, 64, 512, 4096, 65536};
    CFixedByteBuffer trickled;
    Open(std::make_unique<COwnedTrickle>(MemoryStream(trickled, head), kChunks[(data[1] >> 1) & 7]));
    return 0;
}

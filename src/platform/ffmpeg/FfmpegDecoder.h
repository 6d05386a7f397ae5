// One decoded stream of an FFmpeg input: its codec, opened with the picture
// cap as the largest frame and the threads it is given, pictures from a pool
// of a fixed number of frames when asked (CFfmpegFramePool), and frame times
// in 100-ns units from the start of the media.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ffmpeg/FfmpegFramePool.h"
#include "platform/ffmpeg/FfmpegLibraries.h"

class CFfmpegDecoder {
public:
    enum class EReceive { Frame, NeedInput, End };

    struct COptions {
        int64_t maxPixels = 0;   // pictures above it are refused before they are made; 0: the picture cap
        int32_t threads = 1;     // decoding threads
        int32_t poolFrames = 0;  // decoded frames held at most; 0: the library's own allocator
    };

    // Null when the stream's codec is missing or does not open.
    static std::unique_ptr<CFfmpegDecoder> Open(AVFormatContext* context, int32_t streamIndex);
    static std::unique_ptr<CFfmpegDecoder> Open(AVFormatContext* context, int32_t streamIndex, const COptions& options);

    // False when the decoder refuses the packet (it is then skipped); a null
    // packet starts draining.
    bool Send(const AVPacket* packet);
    EReceive Receive(AVFrame* frame);
    // After a seek: drops what the codec holds and ends draining.
    void Flush();

    int32_t GetStreamIndex() const { return m_StreamIndex; }
    AVCodecContext* GetCodec() const { return m_Codec.get(); }
    // The pool pictures come from; null without one.
    const CFfmpegFramePool* GetFramePool() const { return m_Pool.get(); }
    // The frame's time from the start of the media (0 when it has none).
    int64_t PositionOf(const AVFrame* frame) const;

private:
    CFfmpegDecoder() = default;

    std::unique_ptr<CFfmpegFramePool> m_Pool;  // outlives the codec
    CAvCodecContextPtr m_Codec;
    AVRational m_TimeBase{1, 1};
    int64_t m_StartOffset = 0;  // the media's first time, in stream units
    int32_t m_StreamIndex = -1;
};

// One decoded stream of an FFmpeg input: its codec, opened with the picture
// cap as the largest frame and two threads at most, and frame times in 100-ns units from the start
// of the media.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ffmpeg/FfmpegLibraries.h"

class CFfmpegDecoder {
public:
    enum class EReceive { Frame, NeedInput, End };

    // Null when the stream's codec is missing or does not open. Pictures
    // above maxPixels (0: the picture cap) are refused by the codec before
    // it makes them.
    static std::unique_ptr<CFfmpegDecoder> Open(AVFormatContext* context, int32_t streamIndex, int64_t maxPixels = 0);

    // False when the decoder refuses the packet (it is then skipped); a null
    // packet starts draining.
    bool Send(const AVPacket* packet);
    EReceive Receive(AVFrame* frame);
    // After a seek: drops what the codec holds and ends draining.
    void Flush();

    int32_t GetStreamIndex() const { return m_StreamIndex; }
    AVCodecContext* GetCodec() const { return m_Codec.get(); }
    // The frame's time from the start of the media (0 when it has none).
    int64_t PositionOf(const AVFrame* frame) const;

private:
    CFfmpegDecoder() = default;

    CAvCodecContextPtr m_Codec;
    AVRational m_TimeBase{1, 1};
    int64_t m_StartOffset = 0;  // the media's first time, in stream units
    int32_t m_StreamIndex = -1;
};

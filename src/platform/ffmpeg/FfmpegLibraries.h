// The FFmpeg headers this platform layer uses, and owning pointers for the
// library's objects. Only src/platform includes this.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

struct CAvFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CAvPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CAvCodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct CSwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct CSwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct CAvDictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

using CAvFramePtr = std::unique_ptr<AVFrame, CAvFrameDeleter>;
using CAvPacketPtr = std::unique_ptr<AVPacket, CAvPacketDeleter>;
using CAvCodecContextPtr = std::unique_ptr<AVCodecContext, CAvCodecContextDeleter>;
using CSwsContextPtr = std::unique_ptr<SwsContext, CSwsContextDeleter>;
using CSwrContextPtr = std::unique_ptr<SwrContext, CSwrContextDeleter>;

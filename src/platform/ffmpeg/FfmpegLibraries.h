// The FFmpeg headers this platform layer uses, the library's functions it
// calls, and owning pointers for the library's objects. Only src/platform
// includes this.
//
// The program is not linked with FFmpeg: its libraries (and the hundred and
// thirty they bring along) are loaded when the first video opens, or ahead
// on a thread of their own (MediaLibraryPreload.h), so that a start does not
// wait for them; libavdevice (eighty more) only when a capture device opens.
// Every call goes through the table of functions the loading fills.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

// clang-format off
#define ZM_FFMPEG_FUNCTIONS(F) \
    F(av_buffer_alloc) F(av_buffer_pool_get) F(av_buffer_pool_init2) F(av_buffer_pool_uninit) \
    F(av_channel_layout_copy) F(av_channel_layout_default) F(av_channel_layout_uninit) F(av_dict_free) \
    F(av_dict_set) F(av_dict_set_int) F(av_find_best_stream) F(av_find_input_format) F(av_frame_alloc) \
    F(av_frame_free) F(av_frame_unref) F(av_free) F(av_freep) F(av_get_bits_per_pixel) \
    F(av_image_fill_linesizes) F(av_image_fill_plane_sizes) F(av_log_set_level) F(av_malloc) \
    F(av_packet_alloc) F(av_packet_free) F(av_packet_move_ref) F(av_packet_unref) F(av_pix_fmt_desc_get) \
    F(av_read_frame) F(av_rescale) F(av_rescale_q) F(av_seek_frame) F(avcodec_align_dimensions2) \
    F(avcodec_alloc_context3) F(avcodec_default_get_buffer2) F(avcodec_find_decoder) \
    F(avcodec_flush_buffers) F(avcodec_free_context) F(avcodec_open2) F(avcodec_parameters_to_context) \
    F(avcodec_receive_frame) F(avcodec_send_packet) F(avformat_alloc_context) \
    F(avformat_close_input) F(avformat_find_stream_info) F(avformat_open_input) F(avio_alloc_context) \
    F(avio_context_free) F(swr_alloc_set_opts2) F(swr_convert) F(swr_free) F(swr_get_out_samples) \
    F(swr_init) F(sws_freeContext) F(sws_getCachedContext) F(sws_scale) \
    F(av_probe_input_format2) F(av_strerror) F(avcodec_get_name) F(av_max_alloc)
// clang-format on

struct CFfmpegFunctions {
#define ZM_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    ZM_FFMPEG_FUNCTIONS(ZM_FFMPEG_POINTER)
#undef ZM_FFMPEG_POINTER
};

// Loads the libraries once, from any thread; false when one of them or one
// of the functions is missing (every later call answers the same). Each way
// in to the library (opening a source) asks this first.
bool LoadFfmpeg();
// LoadFfmpeg, then libavdevice with its input devices registered, once; false
// when either is missing. A capture device's open asks this first.
bool LoadFfmpegDevices();

// The functions, filled once LoadFfmpeg has said true.
const CFfmpegFunctions& Ffmpeg();

struct CAvFrameDeleter {
    void operator()(AVFrame* frame) const { Ffmpeg().av_frame_free(&frame); }
};
struct CAvPacketDeleter {
    void operator()(AVPacket* packet) const { Ffmpeg().av_packet_free(&packet); }
};
struct CAvCodecContextDeleter {
    void operator()(AVCodecContext* context) const { Ffmpeg().avcodec_free_context(&context); }
};
struct CSwsContextDeleter {
    void operator()(SwsContext* context) const { Ffmpeg().sws_freeContext(context); }
};
struct CSwrContextDeleter {
    void operator()(SwrContext* context) const { Ffmpeg().swr_free(&context); }
};
struct CAvDictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { Ffmpeg().av_dict_free(&dictionary); }
};

using CAvFramePtr = std::unique_ptr<AVFrame, CAvFrameDeleter>;
using CAvPacketPtr = std::unique_ptr<AVPacket, CAvPacketDeleter>;
using CAvCodecContextPtr = std::unique_ptr<AVCodecContext, CAvCodecContextDeleter>;
using CSwsContextPtr = std::unique_ptr<SwsContext, CSwsContextDeleter>;
using CSwrContextPtr = std::unique_ptr<SwrContext, CSwrContextDeleter>;

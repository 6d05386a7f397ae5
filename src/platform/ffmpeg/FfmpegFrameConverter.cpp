/*
 * Scales and converts decoded frames to BGRA in the caller's block, using one swscale context kept
 * from call to call. The source size and format are read from each frame, so they may change
 * between calls, while the output size stays fixed.
 */
#include "platform/ffmpeg/FfmpegFrameConverter.h"

CFfmpegFrameConverter::CFfmpegFrameConverter(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}

bool CFfmpegFrameConverter::Convert(const AVFrame* frame, uint8_t* target, int32_t pitch)
{
    if (!frame || !target || pitch < GetRowBytes() || frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return false;
    // The call returns the context it is given or frees it and makes another, so m_Owner must let
    // go of it first, or it would be freed twice.
    m_Scaler = Ffmpeg().sws_getCachedContext(m_Owner.release(), frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), m_Width, m_Height,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    m_Owner.reset(m_Scaler);
    if (!m_Scaler)
        return false;
    // Bottom row first: start at the last row and step backwards.
    uint8_t* const planes[4] = {target + static_cast<size_t>(m_Height - 1) * static_cast<size_t>(pitch), nullptr,
                                nullptr, nullptr};
    // With 3 rows at a pitch of 400, writing starts at byte 800 and goes on to 400, then 0.
    const int strides[4] = {-pitch, 0, 0, 0};
    if (Ffmpeg().sws_scale(m_Scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return false;
    // Frames are opaque: a source's own alpha does not pass.
    const AVPixFmtDescriptor* format = Ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (format && (format->flags & AV_PIX_FMT_FLAG_ALPHA) != 0) {
        for (int32_t row = 0; row < m_Height; ++row) {
            uint8_t* pixels = target + static_cast<size_t>(row) * static_cast<size_t>(pitch);
            for (int32_t i = 3; i < GetRowBytes(); i += 4)
                pixels[i] = 255;
        }
    }
    return true;
}

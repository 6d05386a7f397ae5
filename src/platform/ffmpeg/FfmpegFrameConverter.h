// Turns decoded frames of any format and size into the renderer's frames:
// 32-bit, bytes blue, green, red, 255, bottom row first, at the size the
// renderer accepted (a stream that changes size mid-way is scaled to it),
// written straight into the block they are shown from.
#pragma once

#include <cstdint>

#include "platform/ffmpeg/FfmpegLibraries.h"

class CFfmpegFrameConverter {
public:
    // The size was accepted by the renderer, so it is within the image cap.
    CFfmpegFrameConverter(int32_t width, int32_t height);

    // Writes the frame's rows, bottom row first, to target rows pitch bytes
    // apart (each GetRowBytes long); false when the frame cannot be converted.
    bool Convert(const AVFrame* frame, uint8_t* target, int32_t pitch);
    int32_t GetRowBytes() const { return 4 * m_Width; }
    int32_t GetHeight() const { return m_Height; }

private:
    const int32_t m_Width;
    const int32_t m_Height;
    SwsContext* m_Scaler = nullptr;  // reused while frames keep their shape
    CSwsContextPtr m_Owner;
};

// Turns decoded frames of any format and size into the renderer's frames:
// 32-bit, bytes blue, green, red, 255, bottom row first, at the size the
// renderer accepted (a stream that changes size mid-way is scaled to it).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ffmpeg/FfmpegLibraries.h"

class CFfmpegFrameConverter {
public:
    // The size was accepted by the renderer, so it is within the image cap.
    CFfmpegFrameConverter(int32_t width, int32_t height);

    // False when the frame cannot be converted (the bytes are then unchanged).
    bool Convert(const AVFrame* frame);
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    int32_t GetPitch() const { return 4 * m_Width; }

private:
    const int32_t m_Width;
    const int32_t m_Height;
    std::vector<uint8_t> m_Bytes;
    SwsContext* m_Scaler = nullptr;  // reused while frames keep their shape
    CSwsContextPtr m_Owner;
};

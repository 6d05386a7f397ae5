// The frames a video decoder decodes into: each plane from a pool of its
// own, made once for the stream's shape and reused frame after frame, up to
// a fixed number of frames. A decoder that asks for one more is refused (it
// drops that frame), so a video never holds more decoded frames than its
// memory counts, and what the pools hold is known, not guessed.
//
// Threads: a decoder's threads ask for frames at once; the pools are
// changed under one lock and the figures are atomic. Frames handed out may
// outlive the pool object: FFmpeg frees a pool once its last buffer is back.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/ffmpeg/FfmpegLibraries.h"

class CFfmpegFramePool {
public:
    explicit CFfmpegFramePool(int32_t maxFrames);
    ~CFfmpegFramePool();
    CFfmpegFramePool(const CFfmpegFramePool&) = delete;
    CFfmpegFramePool& operator=(const CFfmpegFramePool&) = delete;

    // The codec's pictures come from this pool from now on (palette formats
    // and codecs that take no outside buffers keep the library's allocator).
    // Before the codec opens; the pool outlives the codec.
    void Attach(AVCodecContext* codec);

    int32_t GetMaxFrames() const { return m_MaxFrames; }
    // Frames made for the current shape, and the bytes all their planes hold.
    int32_t GetFrames() const { return m_Frames.load(std::memory_order_acquire); }
    int64_t GetBytes() const { return m_Bytes.load(std::memory_order_acquire); }

private:
    struct CPlane {
        CFfmpegFramePool* owner = nullptr;
        AVBufferPool* pool = nullptr;
        int linesize = 0;
        bool first = false;  // its allocations count the frames
    };

    static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
    static AVBufferRef* Allocate(void* opaque, size_t size);
    int Get(AVCodecContext* codec, AVFrame* frame);
    // Pools for frames of this shape; false when the shape has no layout.
    bool Shape(AVCodecContext* codec, int32_t width, int32_t height, int32_t format);
    void Drop();

    const int32_t m_MaxFrames;
    std::mutex m_Lock;
    std::array<CPlane, 4> m_Planes;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = -1;
    std::atomic<int32_t> m_Frames{0};
    std::atomic<int64_t> m_Bytes{0};
};

/*
 * Supplies a video codec's picture buffers through FFmpeg's get_buffer2 callback. GetBuffer passes
 * the pictures it can serve to Get, which has Shape rebuild the pools when the size or format
 * changes and then takes one buffer per plane. A pool with no free buffer calls Allocate, where
 * the frame limit is applied. Get holds m_Lock throughout; Drop takes no lock itself, so the
 * destructor must not run while the codec can still ask for frames.
 */
#include "platform/ffmpeg/FfmpegFramePool.h"

#include <climits>

namespace {

// What FFmpeg's own pools add to each plane: room for reads past the end
// and for the widest vector alignment.
constexpr size_t kPlanePadding = 16 + 64 - 1;

}  // namespace

CFfmpegFramePool::CFfmpegFramePool(int32_t maxFrames) : m_MaxFrames(maxFrames)
{
    for (CPlane& plane : m_Planes)
        plane.owner = this;
    // An image layout has a plane 0, so counting that plane's buffers alone counts the frames.
    m_Planes[0].first = true;
}

CFfmpegFramePool::~CFfmpegFramePool()
{
    Drop();
}

void CFfmpegFramePool::Attach(AVCodecContext* codec)
{
    codec->opaque = this;
    codec->get_buffer2 = &CFfmpegFramePool::GetBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // Tells frame threads they may call it at once (it locks).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    codec->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

int CFfmpegFramePool::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags)
{
    const AVPixFmtDescriptor* format = Ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // An audio frame's format is a sample format, so the descriptor looked up for it means
    // nothing; the codec type sends it to the default.
    if (codec->codec_type != AVMEDIA_TYPE_VIDEO || !format || (format->flags & AV_PIX_FMT_FLAG_PAL) != 0 ||
        (format->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0 || (codec->codec->capabilities & AV_CODEC_CAP_DR1) == 0)
        return Ffmpeg().avcodec_default_get_buffer2(codec, frame, flags);
    return static_cast<CFfmpegFramePool*>(codec->opaque)->Get(codec, frame);
}

AVBufferRef* CFfmpegFramePool::Allocate(void* opaque, size_t size)
{
    // Called under the AVBufferPool's own lock, only when no buffer is free.
    auto* plane = static_cast<CPlane*>(opaque);
    CFfmpegFramePool& owner = *plane->owner;
    // The count is of buffers made, not of those in use, and a reused buffer does not come through
    // here. With a limit of 8, a ninth frame wanted while 8 are out gets null, which Get turns
    // into ENOMEM.
    if (plane->first && owner.m_Frames.load(std::memory_order_acquire) >= owner.m_MaxFrames)
        return nullptr;
    AVBufferRef* buffer = Ffmpeg().av_buffer_alloc(size);
    if (!buffer)
        return nullptr;
    if (plane->first)
        owner.m_Frames.fetch_add(1, std::memory_order_acq_rel);
    owner.m_Bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_acq_rel);
    return buffer;
}

int CFfmpegFramePool::Get(AVCodecContext* codec, AVFrame* frame)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if ((frame->width != m_Width || frame->height != m_Height || frame->format != m_Format) &&
        !Shape(codec, frame->width, frame->height, frame->format))
        return AVERROR(EINVAL);
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    frame->extended_data = frame->data;
    for (size_t i = 0; i < m_Planes.size() && m_Planes[i].pool; ++i) {
        frame->buf[i] = Ffmpeg().av_buffer_pool_get(m_Planes[i].pool);
        if (!frame->buf[i]) {
            // Gives back the planes already taken for this frame when a later one fails.
            Ffmpeg().av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = m_Planes[i].linesize;
    }
    return 0;
}

bool CFfmpegFramePool::Shape(AVCodecContext* codec, int32_t width, int32_t height, int32_t format)
{
    // Dropping first leaves no shape recorded if a later step fails, so the next frame tries again
    // instead of matching pools that were not made.
    Drop();
    if (width <= 0 || height <= 0)
        return false;
    // The layout FFmpeg's own allocator gives: sides aligned for the codec,
    // rows widened until each plane's pitch meets its alignment.
    int alignedWidth = width;
    int alignedHeight = height;
    int alignments[AV_NUM_DATA_POINTERS] = {};
    Ffmpeg().avcodec_align_dimensions2(codec, &alignedWidth, &alignedHeight, alignments);
    int linesizes[4] = {};
    bool unaligned = true;
    for (int tries = 0; unaligned && tries < 32; ++tries) {
        if (Ffmpeg().av_image_fill_linesizes(linesizes, static_cast<AVPixelFormat>(format), alignedWidth) < 0)
            return false;
        // Adds the lowest set bit, so the width's own alignment at least doubles each round. At
        // one byte a pixel and an alignment of 64, 1928 grows to 1936, 1952, then 1984, which is
        // 31 times 64. The linesizes that passed are kept, though alignedWidth moves on once more.
        alignedWidth += alignedWidth & ~(alignedWidth - 1);
        unaligned = false;
        for (int i = 0; i < 4; ++i)
            unaligned |= alignments[i] > 0 && linesizes[i] % alignments[i] != 0;
    }
    if (unaligned)
        return false;
    ptrdiff_t pitches[4] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
    size_t sizes[4] = {};
    if (Ffmpeg().av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(format), alignedHeight, pitches) < 0)
        return false;
    for (size_t i = 0; i < m_Planes.size() && sizes[i] > 0; ++i) {
        // Keeps the size with its padding within an int.
        if (sizes[i] > INT_MAX - kPlanePadding) {
            Drop();
            return false;
        }
        m_Planes[i].linesize = linesizes[i];
        m_Planes[i].pool =
            Ffmpeg().av_buffer_pool_init2(sizes[i] + kPlanePadding, &m_Planes[i], &CFfmpegFramePool::Allocate, nullptr);
        if (!m_Planes[i].pool) {
            Drop();
            return false;
        }
    }
    m_Width = width;
    m_Height = height;
    m_Format = format;
    return true;
}

void CFfmpegFramePool::Drop()
{
    // Buffers still out return to their pool, which frees itself after the last.
    for (CPlane& plane : m_Planes) {
        // The call also sets the pointer to null, which ends Get's loop over the planes and lets
        // Drop run again.
        if (plane.pool)
            Ffmpeg().av_buffer_pool_uninit(&plane.pool);
        plane.linesize = 0;
    }
    m_Width = 0;
    m_Height = 0;
    m_Format = -1;
    m_Frames.store(0, std::memory_order_release);
    m_Bytes.store(0, std::memory_order_release);
}

/*
 * Decides which frame shapes a video graph may connect with, books the memory such a graph needs
 * and passes rendered rows on to the sink. CheckMediaType judges an offered type, while
 * SetMediaType fixes the rectangle and row size that DoRenderSample measures samples against.
 * Until a shape is set the frame size is 0 and nothing is delivered.
 */
#include "media/video/DirectShowFilter.h"

#include <cstdlib>

#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "media/video/VideoGraph.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

bool IsFrameShapeAllowed(const CVideoMediaType& type)
{
    // Widened before the sign is dropped, as the lowest 32-bit value has no positive counterpart
    // in 32 bits; the pixel product below is 64-bit for the same reason.
    const int64_t height = std::llabs(int64_t{type.height});
    return type.bitCount % 8 == 0 && IsImageShapeAllowed(type.width, height, type.bitCount / 8) &&
           type.width * height <= CMediaLoads::kMaxPicturePixels;
}

}  // namespace

DirectShowFilter::DirectShowFilter(IVideoFrameSink* sink) : m_Sink(sink)
{
    ZV_CHECK(sink != nullptr, kErrorGeneric, "a video renderer without a frame sink");
}

void DirectShowFilter::SetActive(bool active)
{
    CScopedLock lock(m_Lock);
    m_Active.store(active, std::memory_order_release);
}

int32_t DirectShowFilter::CheckMediaType(const CVideoMediaType& type)
{
    if (type.formatType != FormatVideoInfo() || type.majorType != MediaTypeVideo() || type.subtype != m_Subtype)
        return kVideoFail;
    // The frame sizes the sink's pixel block: a shape from a hostile file must not.
    if (!IsFrameShapeAllowed(type))
        return kVideoFail;
    m_Connected.store(true, std::memory_order_release);
    return kVideoOk;
}

int32_t DirectShowFilter::SetMediaType(const CVideoMediaType& type)
{
    if (!IsFrameShapeAllowed(type))
        return kVideoFail;
    const int32_t height = type.height < 0 ? -type.height : type.height;
    // Counted before the graph makes anything of the frame's size.
    const int64_t bytes =
        CMediaLoads::VideoGraphBytes(type.width, height, type.decodedBitCount > 0 ? type.decodedBitCount : 32);
    // The new share grows while m_Held still stands, so a refusal leaves the earlier share,
    // rectangle and row size as they were.
    CMediaMemoryShare held(m_Sink->GetFrameMemory());
    if (!held.Grow(bytes)) {
        // A picture the graph cannot hold leaves the filter unconnected: the load fails.
        if (const std::shared_ptr<CMediaMemory>& memory = held.GetMemory())
            m_Refusal = memory->DescribeRefusal(bytes);
        m_Connected.store(false, std::memory_order_release);
        return kVideoFail;
    }
    m_Held = std::move(held);
    m_Refusal = CString();
    m_Rect = CVideoRect{0, 0, type.width, height};
    m_BitsPerPixel = type.bitCount;
    // 32 bits and a width of 640 give 32 / 8 x 640 = 2560 bytes; with a height of 480 a sample
    // needs 1,228,800 bytes to be delivered.
    m_BytesPerRow = type.bitCount / 8 * type.width;
    m_Connected.store(true, std::memory_order_release);
    return kVideoOk;
}

int32_t DirectShowFilter::DoRenderSample(IVideoMediaSample& sample)
{
    const uint8_t* bytes = nullptr;
    const int32_t result = sample.GetPointer(&bytes);
    ZV_THROW_IF_FAILED(result, kErrorGeneric, "a video sample without its bytes");
    const int64_t frameBytes = int64_t{m_BytesPerRow} * m_Rect.Height();
    if (IsActive() && frameBytes > 0 && sample.GetSize() >= frameBytes)
        m_Sink->DeliverSample(m_Rect.Width(), m_Rect.Height(), m_BytesPerRow, sample, kVideoFrameFormatRGB32);
    // Also reached when the frame was held back as inactive or too short, so a wait for a new
    // frame ends though the sink got nothing.
    m_NewFrame.Signal();
    return result;
}

/*
 * Keeps a byte budget that threads share without a lock, sets up the worker pools, and estimates
 * how much a video will hold. A share remembers what it took from its memory, so it can return
 * that amount when it shrinks, is replaced or ends. The estimates are plain arithmetic on the
 * picture size.
 */
#include "media/stream/MediaLoads.h"

#include "foundation/errors/MediaFailure.h"
#include "foundation/net/WebOrigin.h"

#include <algorithm>
#include <optional>
#include <utility>

bool CMediaMemory::Take(int64_t bytes)
{
    int64_t held = m_Held.load(std::memory_order_relaxed);
    do {
        // Comparing with the room left avoids overflow in held + bytes. A failed exchange reloads
        // held, so the bound is checked again against the new total.
        if (bytes > m_Capacity - held)
            return false;
    } while (!m_Held.compare_exchange_weak(held, held + bytes, std::memory_order_acq_rel));
    return true;
}

CString CMediaMemory::DescribeRefusal(int64_t bytes) const
{
    return MediaReasonOfBound(bytes, GetHeld(), m_Capacity);
}

void CMediaMemory::Give(int64_t bytes)
{
    m_Held.fetch_sub(bytes, std::memory_order_acq_rel);
}

CMediaMemoryShare::CMediaMemoryShare(CMediaMemoryShare&& other) noexcept
    : m_Memory(std::move(other.m_Memory)), m_Bytes(std::exchange(other.m_Bytes, 0))
{
}

CMediaMemoryShare& CMediaMemoryShare::operator=(CMediaMemoryShare&& other) noexcept
{
    if (this != &other) {
        // The old bytes must go back before m_Memory is replaced, since the share would then no
        // longer know which memory they came from.
        Release();
        m_Memory = std::move(other.m_Memory);
        m_Bytes = std::exchange(other.m_Bytes, 0);
    }
    return *this;
}

bool CMediaMemoryShare::Grow(int64_t bytes)
{
    if (m_Memory && !m_Memory->Take(bytes))
        return false;
    m_Bytes += bytes;
    return true;
}

void CMediaMemoryShare::Shrink(int64_t bytes)
{
    // Asking for more than the share holds returns only its own part, so the bytes of other
    // holders stay counted.
    bytes = std::min(bytes, m_Bytes);
    if (m_Memory && bytes > 0)
        m_Memory->Give(bytes);
    m_Bytes -= bytes;
}

void CMediaMemoryShare::Release()
{
    if (m_Memory && m_Bytes > 0)
        m_Memory->Give(m_Bytes);
    m_Bytes = 0;
}

int32_t CMediaLoads::VideoDecoderThreads(int32_t width, int32_t height)
{
    // The product is widened to 64 bits first; exactly 1280 x 720 still gets one thread.
    return int64_t{width} * height > int64_t{1280} * 720 ? 2 : 1;
}

int32_t CMediaLoads::VideoDecodedFrames(int32_t width, int32_t height)
{
    return 7 + 2 * (VideoDecoderThreads(width, height) - 1);
}

int64_t CMediaLoads::VideoDecodedFrameBytes(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    constexpr int64_t kMargin = 64;
    const int64_t pixels = (std::max(width, 0) + kMargin) * (std::max(height, 0) + kMargin);
    // 640 x 360 at 12 bits is 704 * 424 = 298,496 pixels, or 447,744 bytes. Adding 7 rounds a
    // partial byte up.
    return (pixels * std::clamp(bitsPerPixel, 1, 64) + 7) / 8;
}

int64_t CMediaLoads::VideoPacketBytes(int32_t width, int32_t height)
{
    // Half a byte a pixel, with a floor of 256 KiB: 1280 x 720 gives 460,800 bytes, 640 x 360
    // gives 262,144.
    return std::max<int64_t>(int64_t{256} << 10, int64_t{std::max(width, 0)} * std::max(height, 0) / 2);
}

int64_t CMediaLoads::VideoGraphBytes(int32_t width, int32_t height, int32_t decodedBitsPerPixel)
{
    const int64_t pixels = int64_t{std::max(width, 0)} * std::max(height, 0);
    return VideoDecodedFrames(width, height) * VideoDecodedFrameBytes(width, height, decodedBitsPerPixel) +
           VideoPacketBytes(width, height) + kVideoSoundtrackBytes + kVideoGraphFloorBytes + pixels / 4;
}

CMediaLoads::CMediaLoads(int64_t heldBytes, size_t streamThreads, size_t imageThreads, int32_t streamWindowBytes,
                         size_t videoThreads, size_t videoLoadThreads, int64_t cachedBytes, size_t loadsPerServer)
    : m_Memory(std::make_shared<CMediaMemory>(heldBytes)),
      m_Cache(std::make_shared<CMediaMemory>(cachedBytes)),
      m_StreamWindowBytes(streamWindowBytes),
      m_StreamPool(streamThreads, CString(u"CMediaStream"), kIdleThreadMs),
      m_ImagePool(imageThreads, CString(u"CImageBufferLoader"), kIdleThreadMs),
      m_VideoPool(videoThreads, CString(u"CAsyncCaller"), kIdleThreadMs),
      m_VideoLoadPool(videoLoadThreads, CString(u"CVideoLoad"), kIdleThreadMs, true),
      m_Deadlines(CString(u"CMediaDeadline"))
{
    // The players' pool gets no limit per server; the other three do.
    m_StreamPool.SetPerKeyLimit(loadsPerServer);
    m_ImagePool.SetPerKeyLimit(loadsPerServer);
    m_VideoLoadPool.SetPerKeyLimit(loadsPerServer);
}

std::string CMediaLoads::ServerOf(const CString& address)
{
    const std::string text(address.GetNarrowText());
    if (const std::optional<CWebOrigin> origin = WebOriginOf(text))
        return origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port);
    // Lower case keeps two spellings of one scheme under the same key. An address without a colon
    // counts as a file.
    const size_t colon = text.find(':');
    return colon == std::string::npos ? std::string("file") : LowerAscii(text.substr(0, colon));
}

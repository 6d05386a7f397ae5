/*
 * Connects a video player to the display pixels of an image buffer. After a load, SetFrameSize
 * allocates a power-of-two block, counts it in the media memory and opens the gate m_FramesReady;
 * the Deliver calls then write frames into that block under the pixel lock. ResetFrame closes the
 * gate before it puts the placeholder back. Components share the player through a user count,
 * whose fall to zero unloads it outside client mode, and through an armed flag that lets one
 * update through per arming.
 */
#include "media/buffers/VideoBuffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "media/video/VideoDirectShow.h"
#include "properties/containers/ClientMode.h"
#include "zmfile/image/ImagePixelFormat.h"

namespace {

// The smallest power of two not below the side, at least 2.
int32_t TextureSide(int32_t side)
{
    // Doubling from 2 gives 2 for a side of 1, 512 for 480, and 1024 for both 640 and 1024.
    // SetFrameSize limits the side to 2^20 first, so the doubling cannot overflow.
    int32_t texture = 2;
    while (texture < side)
        texture *= 2;
    return texture;
}

}  // namespace

std::unique_ptr<IVideoGraph> CVideoBuffer::CBackendSlot::CreateGraph()
{
    std::shared_ptr<IVideoGraphFactory> backend;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The local handle keeps the backend alive while it makes the graph outside the lock, so
        // Set neither waits for that nor destroys the backend in use.
        backend = m_Backend;
    }
    return backend ? backend->CreateGraph() : nullptr;
}

void CVideoBuffer::CBackendSlot::Set(std::shared_ptr<IVideoGraphFactory> backend)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Backend = std::move(backend);
}

bool CVideoBuffer::CBackendSlot::IsSet()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Backend != nullptr;
}

// The player gets the address of the slot, not the backend, so a backend set later serves its next
// graph without telling the player.
CVideoBuffer::CVideoBuffer(std::shared_ptr<IVideoGraphFactory> backend)
    : CImageBuffer(kBufferKindVideo), m_Media(this, &m_Backend)
{
    m_Backend.Set(std::move(backend));
}

CVideoBuffer::~CVideoBuffer()
{
    // Frames that arrive from here on fail the check in FrameTarget while m_Media, the first
    // member to be destroyed, winds down.
    m_FramesReady.store(false, std::memory_order_release);
}

void CVideoBuffer::SetVideoBackend(std::shared_ptr<IVideoGraphFactory> backend)
{
    m_Backend.Set(std::move(backend));
}

void CVideoBuffer::SetMediaLoads(std::shared_ptr<CMediaLoads> loads)
{
    m_Media.SetMediaLoads(std::move(loads));
}

std::shared_ptr<CMediaMemory> CVideoBuffer::GetFrameMemory()
{
    std::shared_ptr<CMediaLoads> loads = m_Media.GetMediaLoads();
    if (!loads) {
        // Made here, so the calls and the frames share it.
        loads = CMediaLoads::Make();
        m_Media.SetMediaLoads(loads);
    }
    return loads->GetMemory();
}

int64_t CVideoBuffer::GetHeldFrameBytes()
{
    std::lock_guard<std::recursive_mutex> lock(GetPixelLock());
    return m_FrameHeld.GetBytes();
}

bool CVideoBuffer::HasVideoBackend()
{
    return m_Backend.IsSet();
}

int32_t CVideoBuffer::AddUser()
{
    return m_Users.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t CVideoBuffer::ReleaseUser()
{
    int32_t count = m_Users.load(std::memory_order_acquire);
    do {
        // A failed exchange reloads count, so the check runs again on the fresh value. When two
        // threads release at a count of 1, one takes it to 0 and the other then reads 0 and
        // raises.
        ZV_CHECK(count > 0, kErrorGeneric, "video buffer released by no user");
    } while (!m_Users.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    --count;
    // Only the call that brings the count to 0 gets here with 0, so one caller does the unload. In
    // client mode the player and its frame stay.
    if (count == 0 && !IsClientModeSet()) {
        UnloadWithoutWaiting();
        SetLoadRequested(false);
        ResetFrame();
    }
    return count;
}

void CVideoBuffer::ResetFrame()
{
    {
        std::lock_guard<std::recursive_mutex> lock(GetPixelLock());
        m_FramesReady.store(false, std::memory_order_release);
    }
    // Frames are copied only while ready, checked under the pixel lock, so
    // nothing lands on the placeholder: no need to wait for the player.
    MakePlaceholder(IsClientModeSet());
    std::lock_guard<std::recursive_mutex> lock(GetPixelLock());
    // Released after the placeholder is made, under the same lock that GetHeldFrameBytes takes to
    // read the share.
    m_FrameHeld.Release();
}

bool CVideoBuffer::UpdateOnce()
{
    // The exchange lets one caller through: of three components updating after one ArmUpdate, the
    // first finds true and posts, and the other two find false and just return.
    if (!m_UpdateArmed.exchange(false, std::memory_order_acq_rel))
        return true;
    m_Updates.fetch_add(1, std::memory_order_acq_rel);
    // Queued, not waited for: the frame shows whatever the stream delivered.
    m_Media.PostUpdate();
    return true;
}

bool CVideoBuffer::IsPlayerLoaded()
{
    return !m_UnloadAsked.load(std::memory_order_acquire) && m_Media.GetBackend().IsLoaded();
}

void CVideoBuffer::UnloadWithoutWaiting()
{
    // Set before anything is queued, so IsPlayerLoaded answers false at once although the graph
    // may still be there. SetLoadRequested(true) clears it again.
    m_UnloadAsked.store(true, std::memory_order_release);
    m_Media.AbortLoads();
    m_Media.Stop();
    m_Media.PostUnload();
}

void CVideoBuffer::SetFrameSize(int32_t width, int32_t height, int32_t /*formatCode*/)
{
    ZV_CHECK(width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide, kErrorGeneric,
             "video frame side outside 1..2^20");
    const int32_t textureWidth = TextureSide(width);
    const int32_t textureHeight = TextureSide(height);
    // Multiplied in 64 bits: two sides of 2^20 pass the check above, and their product of 2^40
    // does not fit an int32_t.
    ZV_CHECK(int64_t{width} * height <= CMediaLoads::kMaxPicturePixels, kErrorGeneric,
             "video frame above the picture cap");
    ZV_CHECK(IsImageShapeAllowed(textureWidth, textureHeight, 4), kErrorGeneric, "video texture above the image cap");
    // Four bytes a pixel: a 640 x 480 video gets a 1024 x 512 texture, which is 2097152 bytes with
    // a pitch of 4096.
    const int64_t bytes = int64_t{textureWidth} * textureHeight * 4;
    std::shared_ptr<CMediaMemory> memory = GetFrameMemory();
    {
        std::lock_guard<std::recursive_mutex> lock(GetPixelLock());
        // The old block goes before the new one is counted.
        m_FramesReady.store(false, std::memory_order_release);
        std::vector<uint8_t>& pixels = DisplayPixels();
        std::vector<uint8_t>().swap(pixels);
        m_FrameHeld = CMediaMemoryShare(std::move(memory));
        // When the memory refuses, the throw leaves the pixels empty and m_FramesReady false, so
        // later frames are dropped.
        if (!m_FrameHeld.Grow(bytes))
            ZV_THROW_DETAIL(kErrorGeneric, "no room for a video's display block",
                            m_FrameHeld.GetMemory()->DescribeRefusal(bytes).ToUtf8().c_str());
        pixels.assign(static_cast<size_t>(bytes), 0);
        ImagePixelFormat& format = DisplayFormat();
        format = ImagePixelFormat{};
        format.formatCode = kVideoFrameFormatRGB32;
        format.width = textureWidth;
        format.height = textureHeight;
        format.pitch = textureWidth * 4;
    }
    m_VideoWidth.store(width, std::memory_order_release);
    m_VideoHeight.store(height, std::memory_order_release);
    // For 640 x 480 in 1024 x 512 the scales are 0.625 and 0.9375.
    m_ScaleU.store(static_cast<float>(width) / static_cast<float>(textureWidth), std::memory_order_release);
    m_ScaleV.store(static_cast<float>(height) / static_cast<float>(textureHeight), std::memory_order_release);
    // Stored last with release order: a thread that reads true with acquire also sees the sizes
    // and scales stored above. Frames arriving before this are dropped.
    m_FramesReady.store(true, std::memory_order_release);
}

void CVideoBuffer::DeliverFrame(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes,
                                int32_t formatCode)
{
    CopyFrame(width, rows, sourcePitch, bytes, formatCode, false);
}

void CVideoBuffer::DeliverFrameFlipped(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes,
                                       int32_t formatCode)
{
    CopyFrame(width, rows, sourcePitch, bytes, formatCode, true);
}

// The caller must hold the pixel lock for as long as it uses the returned pointer, because
// SetFrameSize and ResetFrame replace the pixels.
std::vector<uint8_t>* CVideoBuffer::FrameTarget(int32_t width, int32_t rows, int32_t formatCode)
{
    // Checked under the lock, so no frame lands on the placeholder of ResetFrame.
    if (!m_FramesReady.load(std::memory_order_acquire))
        return nullptr;
    ImagePixelFormat& format = DisplayFormat();
    format.formatCode = formatCode;
    format.alpha = false;  // frames are opaque
    std::vector<uint8_t>& pixels = DisplayPixels();
    if (pixels.empty() || width <= 0 || rows <= 0 || width > format.width || rows > format.height)
        return nullptr;
    return &pixels;
}

void CVideoBuffer::CopyFrame(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes, int32_t formatCode,
                             bool flipped)
{
    std::lock_guard<std::recursive_mutex> lock(GetPixelLock());
    std::vector<uint8_t>* target = FrameTarget(width, rows, formatCode);
    if (!target || !bytes || sourcePitch <= 0)
        return;
    const int32_t pitch = DisplayFormat().pitch;
    // The smaller pitch keeps each copy inside one row on both sides: with a pitch of 4096 and a
    // source pitch of 2560, 2560 bytes are copied and the rest of the row stays as it was.
    const size_t count = static_cast<size_t>(std::min(pitch, sourcePitch));
    for (int32_t row = 0; row < rows; ++row) {
        // Flipping 480 rows sends source row 0 to row 479 and source row 479 to row 0.
        const int32_t to = flipped ? rows - 1 - row : row;
        std::memcpy(&(*target)[static_cast<size_t>(to) * static_cast<size_t>(pitch)],
                    bytes + static_cast<size_t>(row) * static_cast<size_t>(sourcePitch), count);
    }
    SetDirty(true);
}

void CVideoBuffer::DeliverSample(int32_t width, int32_t rows, int32_t rowBytes, IVideoMediaSample& sample,
                                 int32_t formatCode)
{
    std::lock_guard<std::recursive_mutex> lock(GetPixelLock());
    std::vector<uint8_t>* target = FrameTarget(width, rows, formatCode);
    const int32_t pitch = DisplayFormat().pitch;
    // The image is marked dirty only when the sample reports that it wrote its rows.
    if (target && rowBytes > 0 && sample.WriteRows(target->data(), pitch, std::min(pitch, rowBytes), rows))
        SetDirty(true);
}

// The rasteriser's colour buffers and their blit to a window, viewport
// clears and the alpha blits.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/math/FloatToInt.h"
#include "platform/raster/RasterCore.h"

namespace {

constexpr int32_t kMaxBufferSide = 16384;

// Mixes all four channels, each rounded to nearest by the 127: source 200 over 101 at alpha 128
// gives (25600 + 12827 + 127) / 255 = 151. Alpha must not exceed 255, or the inverse wraps around.
uint32_t BlendOver(uint32_t source, uint32_t dest, uint32_t alpha)  // alpha 0..255
{
    uint32_t inverse = 255 - alpha;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = (source >> shift) & 255u, d = (dest >> shift) & 255u;
        result |= ((s * alpha + d * inverse + 127) / 255) << shift;
    }
    return result;
}

// The pitch counts bytes, not pixels, and the row number is widened before the product.
uint32_t* Row(uint32_t* pixels, int32_t pitch, int32_t y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
}

const uint32_t* Row(const uint32_t* pixels, int32_t pitch, int32_t y)
{
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                             static_cast<ptrdiff_t>(y) * pitch);
}

}  // namespace

// Compares addresses only and never reads through the handle, so a null or foreign one simply
// finds nothing.
CRasterCore::OwnedBuffer* CRasterCore::FindBuffer(const RasterBufferRecord* buffer) const
{
    for (const auto& owned : m_Buffers)
        if (&owned->record == buffer)
            return owned.get();
    return nullptr;
}

RasterBufferRecord* CRasterCore::BufferOpen(IRasterWindow* window, int32_t width, int32_t height, int32_t)
{
    if (width <= 0 || height <= 0 || width > kMaxBufferSide || height > kMaxBufferSide)
        return nullptr;
    auto owned = std::make_unique<OwnedBuffer>();
    owned->storage.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    // The pixel pointer stays null until BufferLock. Each OwnedBuffer has its own allocation, so
    // the record's address, which is the caller's handle, survives growth of the list.
    owned->record = {nullptr, width, height, width * 4};
    owned->window = window;
    m_Buffers.push_back(std::move(owned));
    return &m_Buffers.back()->record;
}

void CRasterCore::BufferClose(RasterBufferRecord* buffer)
{
    OwnedBuffer* owned = FindBuffer(buffer);
    if (owned == nullptr)
        return;
    if (m_Color == owned->storage.data())
        SetFrameBuffer(nullptr, 0, 0, 0);  // never draw into freed pixels
    m_Buffers.erase(
        std::find_if(m_Buffers.begin(), m_Buffers.end(), [owned](const auto& entry) { return entry.get() == owned; }));
}

void CRasterCore::BufferLock(RasterBufferRecord* buffer, int32_t)
{
    if (OwnedBuffer* owned = FindBuffer(buffer)) {
        // Locks nest: the pixel pointer stays set until as many unlocks have come, and an extra
        // unlock is ignored.
        ++owned->locks;
        owned->record.pixels = owned->storage.data();
    }
}

void CRasterCore::BufferUnlock(RasterBufferRecord* buffer)
{
    OwnedBuffer* owned = FindBuffer(buffer);
    if (owned == nullptr || owned->locks == 0)
        return;
    if (--owned->locks == 0)
        owned->record.pixels = nullptr;
}

// Returns 1 once the window's pixels could be locked, even if the surface came without pixels or
// nothing of the buffer lies inside it; 0 means an unknown buffer, no window or a failed lock.
int32_t CRasterCore::BufferBlit(RasterBufferRecord* buffer, int32_t, int32_t x, int32_t y)
{
    OwnedBuffer* owned = FindBuffer(buffer);
    if (owned == nullptr || owned->window == nullptr)
        return 0;
    RasterSurface surface;
    if (!owned->window->LockPixels(surface))
        return 0;
    if (surface.pixels != nullptr) {
        // Cuts the buffer to the window: at x = -10 the copy starts at window column 0 and,
        // through left - x, at buffer column 10.
        int32_t left = std::max(x, 0), top = std::max(y, 0);
        int32_t right = std::min(x + owned->record.width, surface.width);
        int32_t bottom = std::min(y + owned->record.height, surface.height);
        for (int32_t row = top; row < bottom; ++row)
            std::memcpy(Row(surface.pixels, surface.pitch, row) + left,
                        owned->storage.data() + static_cast<size_t>(row - y) * owned->record.width + (left - x),
                        static_cast<size_t>(std::max(right - left, 0)) * 4);
    }
    owned->window->UnlockPixels();
    return 1;
}

void CRasterCore::ClearViewport(uint32_t flags, uint32_t color, float depth, uint32_t)
{
    // The viewport is cut to the colour buffer's size, which also bounds the depth clear; with no
    // colour buffer that size is 0 and nothing is cleared, depth included.
    int32_t left = std::max(m_ViewportX, 0), top = std::max(m_ViewportY, 0);
    int32_t right = std::min(m_ViewportX + m_ViewportWidth, m_Width);
    int32_t bottom = std::min(m_ViewportY + m_ViewportHeight, m_Height);
    if (left >= right || top >= bottom)
        return;
    // Both stored pitches count elements, not bytes, so they add straight to the typed pointers.
    if ((flags & RasterCode::kClearColor) && m_Color != nullptr)
        for (int32_t y = top; y < bottom; ++y)
            std::fill_n(m_Color + static_cast<size_t>(y) * m_ColorPitch + left, right - left, color);
    if ((flags & RasterCode::kClearDepth) && m_Depth != nullptr) {
        // Clamped to 0..1, NaN becoming 0, then scaled to 16 bits: 0.5 becomes 32767.5 + 0.5 =
        // 32768.
        float d = depth > 0 ? (depth < 1 ? depth : 1.0f) : 0.0f;
        uint16_t value = static_cast<uint16_t>(FloatToInt(d * 65535.0f + 0.5f));
        for (int32_t y = top; y < bottom; ++y)
            std::fill_n(m_Depth + static_cast<size_t>(y) * m_DepthPitch + left, right - left, value);
    }
}

// Blends by each source pixel's own alpha, with colours not premultiplied. Nothing is clipped
// here, so the caller's rectangle must lie inside both images.
void CRasterCore::AlphaBlitARGB8888(uint32_t* dest, int32_t destPitch, int32_t destX, int32_t destY,
                                    const uint32_t* source, int32_t sourcePitch, int32_t sourceX, int32_t sourceY,
                                    int32_t width, int32_t height)
{
    if (dest == nullptr || source == nullptr)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* to = Row(dest, destPitch, destY + y) + destX;
        const uint32_t* from = Row(source, sourcePitch, sourceY + y) + sourceX;
        // Raising the source's alpha byte to 255 makes that channel blend as coverage: 128 over 0
        // gives 128, and an opaque destination stays 255.
        for (int32_t x = 0; x < width; ++x)
            to[x] = BlendOver(from[x] | 0xFF000000u, to[x], from[x] >> 24);
    }
}

void CRasterCore::AlphaBlitRGB8888(uint32_t* dest, int32_t destPitch, int32_t destX, int32_t destY,
                                   const uint32_t* source, int32_t sourcePitch, int32_t sourceX, int32_t sourceY,
                                   int32_t width, int32_t height, uint32_t alpha)
{
    if (dest == nullptr || source == nullptr)
        return;
    // One alpha serves the whole blit and the source's top byte is ignored; the limit keeps
    // BlendOver's inverse from wrapping.
    alpha = std::min(alpha, 255u);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* to = Row(dest, destPitch, destY + y) + destX;
        const uint32_t* from = Row(source, sourcePitch, sourceY + y) + sourceX;
        for (int32_t x = 0; x < width; ++x)
            to[x] = BlendOver(from[x] | 0xFF000000u, to[x], alpha);
    }
}

void CRasterCore::AlphaFillARGB8888(uint32_t* dest, int32_t destPitch, int32_t x, int32_t y, int32_t width,
                                    int32_t height, uint32_t color)
{
    if (dest == nullptr)
        return;
    // The colour's top byte is its alpha: 0 leaves the pixels as they are, 255 replaces them.
    for (int32_t row = 0; row < height; ++row) {
        uint32_t* to = Row(dest, destPitch, y + row) + x;
        for (int32_t column = 0; column < width; ++column)
            to[column] = BlendOver(color | 0xFF000000u, to[column], color >> 24);
    }
}

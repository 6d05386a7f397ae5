// Keeps surfaces and vertex buffers in system memory and moves their pixels to and from GL when
// needed. Lock and Blt work on the memory copy, but for a render target with a framebuffer they
// first fetch the drawn picture through SourceRows. Unlock, Blt and Restore mark the copy as
// changed, and BindTexture uploads it before the texture is next used. Each surface and buffer
// remembers the loss generation it was made under, and a differing shared number makes it lost.
// The DirectDraw object validates descriptions, creates the objects and holds its surfaces weakly,
// so that it can restore them together.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dx7/DX7PixelBlit.h"
#include "platform/dx7/GLDX7Layer.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7Pixels.h"
#include "render/soft/SoftPresentTarget.h"

namespace {

// Depth-buffer surfaces take no memory of their own: the depth lives in the
// render target's framebuffer.
bool HasMemory(const DX7SurfaceDesc& desc)
{
    // Lock and Blt refuse a surface for which this is false, since its pitch is 0 and its pixel
    // array is empty.
    return (desc.caps & kDDSCapsZBuffer) == 0;
}

// The depth-named fields carry the colour layout here, as in DirectDraw's pixel format, where they
// share storage: 32 bits per pixel, then the red, green and blue masks.
DX7PixelFormat ScreenFormat()
{
    DX7PixelFormat format;
    format.flags = kDDPFRgb;
    format.zBufferBitDepth = 32;
    format.stencilBitDepth = 0xFF0000;
    format.zBitMask = 0xFF00;
    format.stencilBitMask = 0xFF;
    return format;
}

// What GL reads back as bytes B, G, R, A.
DX7PixelFormat ReadBackFormat()
{
    DX7PixelFormat format;
    format.flags = kDDPFRgb | kDDPFAlphaPixels;
    format.zBufferBitDepth = 32;
    format.stencilBitDepth = 0xFF0000;
    format.zBitMask = 0xFF00;
    format.stencilBitMask = 0xFF;
    // This field is the alpha mask. The top byte of a little-endian word is the fourth in memory,
    // matching the A that GL_BGRA writes last.
    format.reserved = 0xFF000000u;
    return format;
}

// Narrows rect in place to the part inside bounds and tells whether anything is left. Right and
// bottom are exclusive: -10..50 against 0..40 gives 0..40, while 40..60 against 0..40 leaves
// nothing. On false, rect may be inverted and must not be used.
bool Intersect(CPixelRect& rect, const CPixelRect& bounds)
{
    rect.left = std::max(rect.left, bounds.left);
    rect.top = std::max(rect.top, bounds.top);
    rect.right = std::min(rect.right, bounds.right);
    rect.bottom = std::min(rect.bottom, bounds.bottom);
    return rect.right > rect.left && rect.bottom > rect.top;
}

}  // namespace

// ---------------------------------------------------------------------------
// The display

CGLDX7Display::CGLDX7Display(std::unique_ptr<GLBinding> binding, std::shared_ptr<GLDX7LossState> loss, DX7Driver driver,
                             uint32_t screenWidth, uint32_t screenHeight, std::vector<int32_t> textureFormats,
                             ISoftPresentTargets* windows)
    : m_Binding(std::move(binding)),
      m_Loss(std::move(loss)),
      m_Driver(std::move(driver)),
      m_ScreenWidth(screenWidth),
      m_ScreenHeight(screenHeight),
      m_TextureFormats(std::move(textureFormats)),
      m_Windows(windows)
{
}

// Takes the largest side over all devices, so a texture is let through when it fits the most
// capable one. Without devices the result is 0, which CreateSurface reads as no limit.
uint32_t CGLDX7Display::GetMaxTextureSide() const
{
    uint32_t side = 0;
    for (const DX7Device& device : m_Driver.devices)
        side = std::max({side, device.desc.maxTextureWidth, device.desc.maxTextureHeight});
    return side;
}

bool CGLDX7Display::DoesBumpStages() const
{
    // The leading :: is needed: inside this class the bare name would find this member instead of
    // the free function that takes a device description.
    return std::any_of(m_Driver.devices.begin(), m_Driver.devices.end(),
                       [](const DX7Device& device) { return ::DoesBumpStages(device.desc); });
}

CGLDX7Display::~CGLDX7Display()
{
    // The texture has to go before the binding is destroyed, while its context can still be made
    // current. Surfaces hold the display by shared pointer, so their own GL objects are released
    // before this runs.
    if (m_White != 0 && MakeCurrent())
        glDeleteTextures(1, &m_White);
    m_Binding->Destroy();
}

bool CGLDX7Display::MakeCurrent()
{
    // Without a bound context this fails at once; when the context is already current the switch
    // is skipped.
    return m_Binding->IsBound() && (m_Binding->IsCurrent() || m_Binding->MakeCurrent());
}

uint32_t CGLDX7Display::GetWhiteTexture()
{
    // Needs the context current. The first call also leaves the texture bound on the active unit,
    // but later calls bind nothing, so callers must bind the returned name themselves.
    if (m_White == 0) {
        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &m_White);
        glBindTexture(GL_TEXTURE_2D, m_White);
        // The default minifying filter expects mipmaps, and with this single level the texture
        // would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    }
    return m_White;
}

// ---------------------------------------------------------------------------
// Surfaces

CGLDX7Surface::CGLDX7Surface(std::shared_ptr<CGLDX7Display> display, const DX7SurfaceDesc& desc)
    : m_Display(std::move(display)), m_Desc(desc)
{
    // The primary takes the screen's format even when another was asked for. A depth buffer keeps
    // the format it came with, because BindFramebuffer picks the depth storage from it.
    if ((m_Desc.flags & kDDSDPixelFormat) == 0 || (m_Desc.caps & kDDSCapsPrimarySurface) != 0) {
        if ((m_Desc.caps & kDDSCapsZBuffer) == 0)
            m_Desc.format = ScreenFormat();
    }
    if ((m_Desc.caps & kDDSCapsPrimarySurface) != 0) {
        m_Desc.width = m_Display->GetScreenWidth();
        m_Desc.height = m_Display->GetScreenHeight();
    }
    m_Desc.flags |= kDDSDWidth | kDDSDHeight | kDDSDPixelFormat | kDDSDCaps;
    // A surface that names no memory kind is reported as being in system memory.
    if ((m_Desc.caps & (kDDSCapsVideoMemory | kDDSCapsSystemMemory)) == 0)
        m_Desc.caps |= kDDSCapsSystemMemory;
    m_BytesPerPixel = BytesPerPixel(m_Desc.format);
    // Rows are packed without padding: 256 pixels of 2 bytes give a pitch of 512. ReadArgb, Lock
    // and the texture upload all rely on this layout.
    m_Desc.pitch = HasMemory(m_Desc) ? static_cast<int32_t>(m_Desc.width * m_BytesPerPixel) : 0;
    m_Pixels.assign(static_cast<size_t>(m_Desc.pitch) * m_Desc.height, 0);
    m_Generation = m_Display->Loss().generation.load();
}

CGLDX7Surface::~CGLDX7Surface()
{
    ReleaseGL();
}

void CGLDX7Surface::ReleaseGL()
{
    // With no GL objects there is no reason to switch contexts. If the context cannot be made
    // current, the names are kept as they are.
    if ((m_Framebuffer | m_ColorBuffer | m_DepthBuffer | m_Texture) == 0 || !m_Display->MakeCurrent())
        return;
    if (m_Framebuffer != 0)
        glDeleteFramebuffers(1, &m_Framebuffer);
    if (m_ColorBuffer != 0)
        glDeleteRenderbuffers(1, &m_ColorBuffer);
    if (m_DepthBuffer != 0)
        glDeleteRenderbuffers(1, &m_DepthBuffer);
    if (m_Texture != 0)
        glDeleteTextures(1, &m_Texture);
    // Zeroed names make BindFramebuffer and BindTexture build their objects again on next use. The
    // picture in the colour buffer goes with it; it is not copied to memory here.
    m_Framebuffer = m_ColorBuffer = m_DepthBuffer = m_Texture = 0;
}

DX7Result CGLDX7Surface::GetSurfaceDesc(DX7SurfaceDesc& desc)
{
    desc = m_Desc;
    // The pixel pointer is handed out by Lock alone, so a plain description carries none.
    desc.surface = nullptr;
    return kDDOk;
}

DX7Result CGLDX7Surface::IsLost()
{
    // Any difference counts as a loss, whichever number is larger.
    return m_Generation != m_Display->Loss().generation.load() ? kDDErrSurfaceLost : kDDOk;
}

DX7Result CGLDX7Surface::Restore()
{
    // Nonzero covers both a countdown still running and the negative value that fails every test.
    if (m_Display->Loss().failingTests.load() != 0)
        return kDDErrWrongMode;
    // A surface that is not lost keeps its pixels, so restoring twice does no harm.
    if (IsLost() == kDDOk)
        return kDDOk;
    m_Generation = m_Display->Loss().generation.load();
    // The memory behind a lost surface is gone: its contents are undefined,
    // here cleared.
    std::fill(m_Pixels.begin(), m_Pixels.end(), 0);
    m_TextureStale = true;
    return kDDOk;
}

DX7Result CGLDX7Surface::Lock(const CPixelRect* rect, DX7SurfaceDesc& desc, uint32_t /*flags*/)
{
    if (IsLost() != kDDOk)
        return kDDErrSurfaceLost;
    if (m_Locked)
        return kDDErrSurfaceBusy;
    if (!HasMemory(m_Desc))
        return kDDErrInvalidParams;
    CPixelRect area{0, 0, static_cast<int32_t>(m_Desc.width), static_cast<int32_t>(m_Desc.height)};
    if (rect != nullptr) {
        // The rectangle must be non-empty and lie wholly inside; Lock does not clip it.
        if (rect->left < 0 || rect->top < 0 || rect->right > area.right || rect->bottom > area.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return kDDErrInvalidParams;
        area = *rect;
    }
    // The whole picture is fetched even for a partial lock, and before the pointer is given out,
    // so the caller sees what the device has drawn.
    ReadBackFramebuffer();
    m_Locked = true;
    desc = m_Desc;
    // The pointer addresses the rectangle's top left pixel while width, height and pitch stay the
    // full surface's. On a 640-wide surface of 4 bytes per pixel, left 10 and top 2 give 2 * 2560
    // + 40 = 5160 bytes. The array is not resized after construction, so the pointer holds while
    // the surface lives.
    desc.surface = m_Pixels.data() + static_cast<size_t>(area.top) * m_Desc.pitch + area.left * m_BytesPerPixel;
    return kDDOk;
}

DX7Result CGLDX7Surface::Unlock(const CPixelRect* /*rect*/)
{
    if (!m_Locked)
        return kDDErrNotLocked;
    m_Locked = false;
    // Set even if the caller only read: Lock does not record what the pointer was used for.
    m_TextureStale = true;
    return kDDOk;
}

// Coordinates are not checked: x and y must lie inside a surface that has memory.
uint32_t CGLDX7Surface::ReadArgb(uint32_t x, uint32_t y) const
{
    const uint8_t* at = m_Pixels.data() + static_cast<size_t>(y) * m_Desc.pitch + x * m_BytesPerPixel;
    return PixelToArgb(m_Desc.format, ReadPixel(m_Desc.format, at));
}

DX7PixelRows CGLDX7Surface::Rows()
{
    return {m_Pixels.data(), m_Desc.pitch, m_Desc.format, 0};
}

// Null for a surface that is not the primary, for a primary without a clipper, and when the window
// has no pixels of its own; Blt then writes to the memory copy.
IRasterWindow* CGLDX7Surface::WindowTarget() const
{
    if ((m_Desc.caps & kDDSCapsPrimarySurface) == 0 || !m_Clipper)
        return nullptr;
    ISoftPresentTargets* windows = m_Display->GetWindowTargets();
    return windows != nullptr ? windows->FindPresentTarget(m_Clipper->GetHWnd()) : nullptr;
}

// Fills or stretches into this surface, or into the clipper's window when this is the primary. The
// surface and rectangle checks come before any pixel is written, so a refused blit changes
// nothing. The destination may hang over the edge and is clipped, but the source rectangle has to
// lie wholly inside its surface.
DX7Result CGLDX7Surface::Blt(const CPixelRect* destRect, IDX7Surface* source, const CPixelRect* sourceRect,
                             uint32_t flags, uint32_t fillColor)
{
    if (IsLost() != kDDOk)
        return kDDErrSurfaceLost;
    if (m_Locked || !HasMemory(m_Desc))
        return m_Locked ? kDDErrSurfaceBusy : kDDErrInvalidParams;
    if (destRect != nullptr && (destRect->right <= destRect->left || destRect->bottom <= destRect->top))
        return kDDErrInvalidParams;
    const bool fill = (flags & kDDBltColorFill) != 0;
    CGLDX7Surface* from = nullptr;
    CPixelRect src;
    if (!fill) {
        // The cast gives null for a missing source as well as for a surface of another
        // implementation.
        from = dynamic_cast<CGLDX7Surface*>(source);
        if (from == nullptr || !HasMemory(from->m_Desc))
            return kDDErrInvalidParams;
        if (from->IsLost() != kDDOk)
            return kDDErrSurfaceLost;
        if (from->m_Locked)
            return kDDErrSurfaceBusy;
        src = sourceRect != nullptr ? *sourceRect
                                    : CPixelRect{0, 0, static_cast<int32_t>(from->m_Desc.width),
                                                 static_cast<int32_t>(from->m_Desc.height)};
        if (src.left < 0 || src.top < 0 || src.right > static_cast<int32_t>(from->m_Desc.width) ||
            src.bottom > static_cast<int32_t>(from->m_Desc.height) || src.right <= src.left || src.bottom <= src.top)
            return kDDErrInvalidParams;
    }
    // The fill colour arrives in this surface's own format. As ARGB it can be written to a target
    // of another format, such as the window's.
    const uint32_t fillArgb = fill ? PixelToArgb(m_Desc.format, fillColor) : 0;
    const auto blit = [&](const DX7PixelRows& to, const CPixelRect& whole) {
        // Both rectangles go on to StretchPixels: dest sets the scale and visible limits what is
        // written. A 100-wide source sent to -50..50 is still mapped 1:1 and shows its right half
        // in 0..50; scaling to visible alone would squeeze it.
        const CPixelRect dest = destRect != nullptr ? *destRect : whole;
        CPixelRect visible = dest;
        // A destination entirely outside draws nothing, yet Blt still reports success.
        if (!Intersect(visible, whole))
            return;
        if (from == nullptr) {
            FillPixels(to, visible, fillArgb);
            return;
        }
        // The source rows are asked for only once something is visible, since for a render target
        // that means reading the framebuffer back.
        StretchPixels(to, visible, dest, from->SourceRows(), src);
    };

    // The primary of a window that shows pixels of its own: the blit lands
    // in the window, clipped to it, as a blit to the screen would. The
    // window's pixels are the screen's format, always opaque.
    if (IRasterWindow* window = WindowTarget()) {
        RasterSurface pixels;
        if (!window->LockPixels(pixels))
            return kDDOk;  // a window with no size shows nothing
        if (pixels.pixels != nullptr)
            blit({reinterpret_cast<uint8_t*>(pixels.pixels), pixels.pitch, ScreenFormat(), 0xFF000000u},
                 {0, 0, pixels.width, pixels.height});
        // Pairs with the successful LockPixels above, also when that gave no pixel pointer.
        window->UnlockPixels();
        return kDDOk;
    }

    // What is drawn stays on the surface (and, through the clipper, in the
    // window, which covers the screen when it has no place of its own).
    blit(Rows(), {0, 0, static_cast<int32_t>(m_Desc.width), static_cast<int32_t>(m_Desc.height)});
    m_TextureStale = true;
    return kDDOk;
}

// A null clipper detaches the current one, after which blits to the primary go to its memory copy.
DX7Result CGLDX7Surface::SetClipper(std::shared_ptr<IDX7Clipper> clipper)
{
    m_Clipper = std::move(clipper);
    return kDDOk;
}

DX7Result CGLDX7Surface::AddAttachedSurface(std::shared_ptr<IDX7Surface> surface)
{
    // Only a depth buffer of this layer can be attached, only to a render target, and one at a
    // time; the old one must be deleted first.
    auto depth = std::dynamic_pointer_cast<CGLDX7Surface>(surface);
    if (!depth || (depth->m_Desc.caps & kDDSCapsZBuffer) == 0 || !IsRenderTarget() || m_Depth)
        return kDDErrInvalidParams;
    // The depth storage is allocated with the render target's size, so the two have to agree.
    if (depth->m_Desc.width != m_Desc.width || depth->m_Desc.height != m_Desc.height)
        return kDDErrInvalidParams;
    m_Depth = std::move(depth);
    // The framebuffer is made again with the depth buffer.
    ReleaseGL();
    return kDDOk;
}

DX7Result CGLDX7Surface::DeleteAttachedSurface(uint32_t /*flags*/, IDX7Surface* surface)
{
    // A null surface stands for whichever depth buffer is attached.
    if (!m_Depth || (surface != nullptr && surface != m_Depth.get()))
        return kDDErrNotFound;
    m_Depth.reset();
    // The next framebuffer is then built without depth storage.
    ReleaseGL();
    return kDDOk;
}

bool CGLDX7Surface::BindFramebuffer()
{
    if (!m_Display->MakeCurrent())
        return false;
    if (m_Framebuffer == 0) {
        const auto width = static_cast<GLsizei>(m_Desc.width);
        const auto height = static_cast<GLsizei>(m_Desc.height);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glGenRenderbuffers(1, &m_ColorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
        if (m_Depth) {
            // Stencil decides first and gives 24 + 8 bits whatever depth was asked for. Without it
            // the depth is rounded up to the next size GL offers: 16 or less, 24 or less, else 32.
            const DX7PixelFormat& format = m_Depth->m_Desc.format;
            const bool stencil = (format.flags & kPixelFormatStencil) != 0;
            const GLenum storage = stencil                        ? GL_DEPTH24_STENCIL8
                                   : format.zBufferBitDepth <= 16 ? GL_DEPTH_COMPONENT16
                                   : format.zBufferBitDepth <= 24 ? GL_DEPTH_COMPONENT24
                                                                  : GL_DEPTH_COMPONENT32;
            glGenRenderbuffers(1, &m_DepthBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, m_DepthBuffer);
        }
        // Everything made so far is released on failure, so the name is 0 again and a later call
        // starts from the beginning instead of binding an incomplete framebuffer.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            ReleaseGL();
            return false;
        }
        return true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    return true;
}

DX7PixelRows CGLDX7Surface::SourceRows()
{
    // A render target with no framebuffer yet has nothing drawn, so the memory copy is the answer
    // and none is created just to read it.
    if (!IsRenderTarget() || m_Framebuffer == 0 || !BindFramebuffer())
        return Rows();
    // Bytes B, G, R, A (ARGB words), which the usual formats take a row at
    // a time. GL's rows run upwards, the surface's downwards.
    const auto rowBytes = static_cast<ptrdiff_t>(m_Desc.width) * 4;
    m_ReadBack.resize(static_cast<size_t>(rowBytes) * m_Desc.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(m_Desc.width), static_cast<GLsizei>(m_Desc.height), GL_BGRA,
                 GL_UNSIGNED_BYTE, m_ReadBack.data());
    // Starts at GL's last row and steps backwards, which flips the picture without copying: at 640
    // x 480 the first row lies at 2560 * 479 and the pitch is -2560. The rows point into
    // m_ReadBack and hold until the next read-back of this surface.
    return {m_ReadBack.data() + rowBytes * (m_Desc.height - 1), -rowBytes, ReadBackFormat(), 0};
}

void CGLDX7Surface::ReadBackFramebuffer()
{
    const DX7PixelRows drawn = SourceRows();
    // SourceRows gave the memory copy itself, so there is nothing to bring over.
    if (drawn.top == m_Pixels.data())
        return;
    const CPixelRect whole{0, 0, static_cast<int32_t>(m_Desc.width), static_cast<int32_t>(m_Desc.height)};
    // Equal rectangles make this a 1:1 copy that converts to the surface's format and puts the
    // rows in downward order.
    StretchPixels(Rows(), whole, whole, drawn, whole);
}

DX7Result CGLDX7Surface::GetAttachedSurface(uint32_t caps, std::shared_ptr<IDX7Surface>& surface)
{
    surface.reset();
    // All the requested caps must be present. The next mip level is tried before the depth buffer,
    // so caps of 0 give the level when both exist.
    if (m_NextLevel && (m_NextLevel->m_Desc.caps & caps) == caps) {
        surface = m_NextLevel;
        return kDDOk;
    }
    if (m_Depth && (m_Depth->m_Desc.caps & caps) == caps) {
        surface = m_Depth;
        return kDDOk;
    }
    return kDDErrNotFound;
}

void CGLDX7Surface::UploadLevel(int32_t level) const
{
    // Rows are tightly packed: a level 3 pixels wide at 2 bytes has 6-byte rows, where GL's
    // default alignment of 4 would expect 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    DX7PixelFormat dudv;
    D3DXMakeDDPixelFormat(kSFU8V8, dudv);
    if (m_Desc.format == dudv && m_Display->DoesBumpStages()) {
        // Signed du, dv bytes in memory order: red and green of a signed texture.
        glTexImage2D(GL_TEXTURE_2D, level, GL_RG8_SNORM, static_cast<GLsizei>(m_Desc.width),
                     static_cast<GLsizei>(m_Desc.height), 0, GL_RG, GL_BYTE, m_Pixels.data());
        return;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(m_Desc.width) * m_Desc.height * 4);
    for (uint32_t y = 0; y < m_Desc.height; ++y)
        for (uint32_t x = 0; x < m_Desc.width; ++x) {
            const uint32_t argb = ReadArgb(x, y);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * m_Desc.width + x) * 4];
            // Splits the ARGB word into the byte order GL_RGBA expects: 0x80FF4020 becomes FF, 40,
            // 20, 80.
            out[0] = static_cast<uint8_t>(argb >> 16);
            out[1] = static_cast<uint8_t>(argb >> 8);
            out[2] = static_cast<uint8_t>(argb);
            out[3] = static_cast<uint8_t>(argb >> 24);
        }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, static_cast<GLsizei>(m_Desc.width),
                 static_cast<GLsizei>(m_Desc.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

bool CGLDX7Surface::IsChainStale() const
{
    for (const CGLDX7Surface* level = this; level != nullptr; level = level->m_NextLevel.get())
        if (level->m_TextureStale)
            return true;
    return false;
}

// Needs the context current and the wanted texture unit active. Filters, level range and wrap
// modes are stored in the texture object, so they are set on each bind to match the stage using it
// now.
void CGLDX7Surface::BindTexture(bool linearMag, bool linearMin, uint32_t mipFilter, float lodBias, uint32_t addressU,
                                uint32_t addressV)
{
    if (m_Texture == 0) {
        glGenTextures(1, &m_Texture);
        // A new GL texture has no image, so the upload is forced even when the pixels have not
        // changed since the last one.
        m_TextureStale = true;
    }
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    int32_t levels = 0;
    // Asked once before the loop, because the loop clears the flags. One changed level sends the
    // whole chain again.
    const bool stale = IsChainStale();
    for (CGLDX7Surface* level = this; level != nullptr; level = level->m_NextLevel.get(), ++levels)
        if (stale) {
            level->UploadLevel(levels);
            level->m_TextureStale = false;
        }
    // The levels GL may sample: the chain's, or the top one alone.
    const bool mipmapped = levels > 1 && mipFilter != kTFilterNone;
    // A 64 x 64 chain has 7 levels, so the highest index is 6. With 0 GL needs the top level
    // alone, and a texture without a chain is complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmapped ? levels - 1 : 0);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, mipmapped ? lodBias : 0.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mipmapped) {
        const bool between = mipFilter == kMipFilterLinear;  // blends the two nearest levels
        minFilter = linearMin ? (between ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                              : (between ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    const auto wrap = [](uint32_t mode) -> GLint {
        switch (mode) {
            case kTAddressMirror:
                return GL_MIRRORED_REPEAT;
            case kTAddressClamp:
                return GL_CLAMP_TO_EDGE;
            default:
                return GL_REPEAT;
        }
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(addressU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(addressV));
}

// ---------------------------------------------------------------------------
// The DirectDraw object

DX7Result CGLDX7DirectDraw::SetCooperativeLevel(WindowHandle /*window*/, uint32_t flags)
{
    // Windowed only: exclusive and full-screen levels are not offered.
    return (flags & kDDSCLNormal) != 0 ? kDDOk : kDDErrInvalidParams;
}

DX7Result CGLDX7DirectDraw::TestCooperativeLevel()
{
    // Each call uses up one failure. A failed exchange reloads left and the loop tries again;
    // after a successful one left still holds the value before the decrement. From 2, two calls
    // fail and the third succeeds; a negative count is not lowered and fails each time.
    std::atomic<int32_t>& failing = m_Display->Loss().failingTests;
    int32_t left = failing.load();
    while (left > 0 && !failing.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0 ? kDDErrWrongMode : kDDOk;
}

DX7Result CGLDX7DirectDraw::CreateSurface(const DX7SurfaceDesc& desc, std::shared_ptr<IDX7Surface>& surface)
{
    surface.reset();
    const bool primary = (desc.caps & kDDSCapsPrimarySurface) != 0;
    // The primary is exempt because its constructor takes the size from the screen. Others need
    // both sides given, each from 1 to 16384.
    if (!primary && ((desc.flags & (kDDSDWidth | kDDSDHeight)) != (kDDSDWidth | kDDSDHeight) || desc.width == 0 ||
                     desc.height == 0 || desc.width > 16384 || desc.height > 16384))
        return kDDErrInvalidParams;
    if ((desc.caps & kDDSCapsZBuffer) != 0 && desc.format.zBufferBitDepth == 0)
        return kDDErrInvalidParams;
    const uint32_t maxSide = m_Display->GetMaxTextureSide();
    if ((desc.caps & kDDSCapsTexture) != 0 && maxSide != 0 && (desc.width > maxSide || desc.height > maxSide))
        return kDDErrInvalidParams;
    auto made = std::make_shared<CGLDX7Surface>(m_Display, desc);
    // Entries of destroyed surfaces are dropped here, which keeps the list from growing with every
    // surface ever made.
    std::erase_if(m_Surfaces, [](const std::weak_ptr<CGLDX7Surface>& s) { return s.expired(); });
    m_Surfaces.push_back(made);
    // A complex mipmapped texture comes with its levels attached, each half
    // the size of the one before, down to 1 x 1.
    const uint32_t chain = kDDSCapsTexture | kDDSCapsMipMap | kDDSCapsComplex;
    if ((desc.caps & chain) == chain) {
        DX7SurfaceDesc levelDesc = desc;
        levelDesc.caps &= ~kDDSCapsComplex;
        levelDesc.caps2 |= kDDSCaps2MipMapSubLevel;
        CGLDX7Surface* above = made.get();
        // Each side halves on its own and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        for (uint32_t w = desc.width, h = desc.height; w > 1 || h > 1;) {
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
            levelDesc.width = w;
            levelDesc.height = h;
            auto level = std::make_shared<CGLDX7Surface>(m_Display, levelDesc);
            m_Surfaces.push_back(level);
            // Each level owns the next, so the chain lives as long as its top. The list entry lets
            // RestoreAllSurfaces reach every level directly.
            above->AttachLevel(level);
            above = level.get();
        }
    }
    surface = std::move(made);
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::CreateClipper(uint32_t /*flags*/, std::shared_ptr<IDX7Clipper>& clipper)
{
    clipper = std::make_shared<CGLDX7Clipper>();
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::GetAvailableVidMem(uint32_t /*caps*/, uint32_t& total, uint32_t& free)
{
    // GL does not tell; the driver's caps carry what the layer assumed.
    total = m_Display->GetDriver().driverCaps.vidMemTotal;
    free = m_Display->GetDriver().driverCaps.vidMemFree;
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::GetDisplayMode(DX7SurfaceDesc& desc)
{
    desc = DX7SurfaceDesc();
    desc.flags = kDDSDWidth | kDDSDHeight | kDDSDPixelFormat | kDDSDPitch;
    desc.width = m_Display->GetScreenWidth();
    desc.height = m_Display->GetScreenHeight();
    desc.format = ScreenFormat();
    desc.pitch = static_cast<int32_t>(desc.width * 4);
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::RestoreAllSurfaces()
{
    // Stops at the first failure. Surfaces restored before it stay restored, and a repeated call
    // passes over them without clearing them.
    for (const std::weak_ptr<CGLDX7Surface>& weak : m_Surfaces)
        if (auto surface = weak.lock()) {
            const DX7Result result = surface->Restore();
            if (result < 0)
                return result;
        }
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::QueryDirect3D(std::shared_ptr<IDX7Direct3D>& direct3D)
{
    // Hands out this same object under its other interface; shared_from_this requires that a
    // shared pointer already owns it.
    direct3D = shared_from_this();
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::CreateDevice(const DX7Guid& device, std::shared_ptr<IDX7Surface> target,
                                         std::shared_ptr<IDX7Device>& result)
{
    result.reset();
    auto surface = std::dynamic_pointer_cast<CGLDX7Surface>(target);
    if (!surface || !surface->IsRenderTarget())
        return kDDErrInvalidParams;
    for (const DX7Device& offered : m_Display->GetDriver().devices)
        if (offered.desc.deviceGUID == device) {
            // The framebuffer is built before the device exists, so a target GL cannot provide is
            // reported here and not at the first draw.
            if (!surface->BindFramebuffer())
                return kDDErrGeneric;
            result = CreateGLDX7Device(m_Display, offered.desc, std::move(surface));
            return kDDOk;
        }
    return kDDErrNotFound;
}

// ---------------------------------------------------------------------------
// Vertex buffers

CGLDX7VertexBuffer::CGLDX7VertexBuffer(std::shared_ptr<CGLDX7Display> display, const DX7VertexBufferDesc& desc)
    : m_Display(std::move(display)),
      m_Desc(desc),
      m_Bytes(static_cast<size_t>(FvfVertexSize(desc.fvf)) * desc.vertexCount),
      m_Generation(m_Display->Loss().generation.load())
{
}

// The generation is set at construction alone and a buffer has no restore, so after a loss it has
// to be created again.
bool CGLDX7VertexBuffer::IsLost() const
{
    return m_Generation != m_Display->Loss().generation.load();
}

DX7Result CGLDX7VertexBuffer::Lock(uint32_t /*flags*/, void*& data, uint32_t& bytes)
{
    // The outputs are cleared first, so a refused lock leaves no old pointer with the caller. A
    // successful one gives the whole buffer.
    data = nullptr;
    bytes = 0;
    if (IsLost())
        return kDDErrSurfaceLost;
    if (m_Locked)
        return kDDErrSurfaceBusy;
    m_Locked = true;
    data = m_Bytes.data();
    bytes = static_cast<uint32_t>(m_Bytes.size());
    return kDDOk;
}

DX7Result CGLDX7VertexBuffer::Unlock()
{
    if (!m_Locked)
        return kDDErrNotLocked;
    m_Locked = false;
    return kDDOk;
}

DX7Result CGLDX7DirectDraw::CreateVertexBuffer(const DX7VertexBufferDesc& desc,
                                               std::shared_ptr<IDX7VertexBuffer>& buffer, uint32_t /*flags*/)
{
    buffer.reset();
    // A buffer holds 1 to 65535 vertices, and its format must include a position, either
    // untransformed or already transformed.
    if (desc.vertexCount == 0 || desc.vertexCount > 0xFFFF || (desc.fvf & (kFvfXyz | kFvfXyzRhw)) == 0)
        return kDDErrInvalidParams;
    buffer = std::make_shared<CGLDX7VertexBuffer>(m_Display, desc);
    return kDDOk;
}

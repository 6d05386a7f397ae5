/*
 * Drives the software rasteriser through a frame. BeginFrame reopens the buffers if the context
 * changed, locks the colour buffer and points the rasteriser at it and at the depth memory;
 * EndFrame unlocks it and blits it to the window. Between the two, the draw overrides pass scene,
 * camera, lights, models and text to the SW drawing functions, while the window border is painted
 * straight into the present target. m_Drawing ties this together: without a buffer it stays false
 * and the draw calls return at once. InitializeState must have started the binding before a frame
 * can run.
 */
#include "render/soft/SWRenderContext.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "foundation/errors/Log.h"
#include "playback/player/ViewRects.h"
#include "playback/player/WindowBackground.h"
#include "render/RenderContextFactory.h"
#include "render/soft/SWAssetRenderers.h"
#include "render/soft/SWModelRenderer.h"
#include "render/soft/SWTexture.h"
#include "render/soft/SWVertexBuffer.h"

namespace {

// The rasteriser's feature bit that asks its caller to flush denormals to zero.
constexpr uint32_t kFeatureFlushToZero = 0x200;

void SetFlushToZero()
{
#if defined(__SSE__) || defined(__x86_64__)
    // Bit 15 of MXCSR turns on flush-to-zero; or-ing it in keeps the rounding mode and exception
    // masks. The register belongs to the calling thread, so other threads are unaffected.
    _mm_setcsr(_mm_getcsr() | 0x8000u);
#endif
}

CPixelRect Intersect(const CPixelRect& a, const CPixelRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const CPixelRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// Both managers are built on m_Binding, which therefore has to stay declared ahead of them in the
// class. The base only gets raw pointers; ownership stays with the two unique_ptr members. The
// rasteriser itself is started later, in InitializeState.
CSWRenderContext::CSWRenderContext(RasterizerFactory factory, ISoftPresentTargets* targets)
    : CBaseRenderContext(false, 0),
      m_Binding(factory),
      m_Targets(targets),
      m_OwnedVertexManager(std::make_unique<CSWVertexManager>(m_Binding)),
      m_OwnedTextureManager(std::make_unique<CSWTextureManager>(m_Binding))
{
    m_VertexManager = m_OwnedVertexManager.get();
    m_TextureManager = m_OwnedTextureManager.get();
}

CSWRenderContext::~CSWRenderContext()
{
    Destroy();
    // The vertex buffers give their vertex forms back to the rasteriser, so
    // they go while the binding still holds it.
    m_VertexManager = nullptr;
    // The base's pointers are cleared before the managers are freed, because the base destructor
    // runs after this one and would otherwise still hold dangling pointers.
    m_TextureManager = nullptr;
    m_OwnedVertexManager.reset();
    m_OwnedTextureManager.reset();
}

// ---------------------------------------------------------------------------
// Start-up, buffers, shutdown

void CSWRenderContext::InitializeState()
{
    // OpenBuffers takes this lock again further down, so the lock has to be re-entrant on one
    // thread.
    CRasterizerLock lock;
    m_Binding.Start();
    ISoftRasterizer& rasterizer = Rasterizer();
    uint32_t features = 0;
    rasterizer.GetCPUIDFeatures(&features, 0);
    if ((features & kFeatureFlushToZero) != 0)
        SetFlushToZero();
    // BeginFrame and ReleaseBuffers read this type back with GetZBufferType when they set or
    // detach the depth buffer, so it has to match the 16-bit elements of m_Depth.
    rasterizer.SetZBufferType(m_DepthIs32Bit);
    OpenBuffers();
    rasterizer.SetZCompare(RasterCode::kCompareLessEqual);
    rasterizer.SetNormals(1);
    rasterizer.SetVertexCallback(&SWLightVertex, 1);
    rasterizer.SetShadeMode(1);
    rasterizer.SetPolygonMipMap(1);
}

// Looked up afresh on each call, since a window can disappear between frames. Without a window the
// result is null even when the context is headless.
IRasterWindow* CSWRenderContext::FindWindowTarget()
{
    if (m_Window == 0)
        return nullptr;
    return m_Targets != nullptr ? m_Targets->FindPresentTarget(m_Window) : &m_Memory;
}

void CSWRenderContext::OpenBuffers()
{
    CRasterizerLock lock;
    // Closing first also resets the buffer members, so a failed open below leaves a null buffer
    // and zero sizes, not stale ones.
    ReleaseBuffers();
    const int32_t width = RectWidth(m_ClipRect);
    const int32_t height = RectHeight(m_ClipRect);
    // The memory must hold the blit at the clip rectangle's offset as well as the target's size: a
    // 640 x 480 target with a clip reaching to 740, 530 gets 740 x 530.
    if (m_Targets == nullptr)
        m_Memory.Resize(std::max(RectWidth(m_TargetRect), m_ClipRect.right),
                        std::max(RectHeight(m_TargetRect), m_ClipRect.bottom));
    IRasterWindow* target = FindWindowTarget();
    ISoftRasterizer& rasterizer = Rasterizer();
    m_Buffer = rasterizer.BufferOpen(target, width, height, 0);
    if (m_Buffer == nullptr) {
        // Frames are skipped until a new rectangle opens a buffer; said once.
        if (!m_OpenFailureReported)
            ZV_LOG(LOG_ALWAYS, u"RENDER: Software frame buffer of %ld x %ld could not be opened, frames are skipped",
                   width, height);
        m_OpenFailureReported = true;
        return;
    }
    m_OpenFailureReported = false;
    m_BufferTarget = target;
    rasterizer.BufferLock(m_Buffer, 0);
    // The size is taken from the opened buffer, not from the request, so that the depth buffer
    // matches the pixels actually drawn.
    m_BufferWidth = m_Buffer->width;
    m_BufferHeight = m_Buffer->height;
    // The pitch is in bytes, two for each depth value: a width of 640 gives 1280.
    m_DepthPitch = m_BufferWidth * 2;
    // 0xFFFF is the largest 16-bit depth, so under the less-or-equal compare the first pixel drawn
    // at a spot passes.
    m_Depth.assign(static_cast<size_t>(m_BufferWidth) * static_cast<size_t>(m_BufferHeight), 0xFFFFu);
    rasterizer.BufferUnlock(m_Buffer);
}

void CSWRenderContext::ReleaseBuffers()
{
    CRasterizerLock lock;
    if (m_Buffer != nullptr) {
        ISoftRasterizer& rasterizer = Rasterizer();
        // True when the buffers are released in the middle of a frame; the lock BeginFrame took is
        // given back before the buffer closes.
        if (m_Locked)
            rasterizer.BufferUnlock(m_Buffer);
        // Detached before m_Depth is freed below, so the rasteriser keeps no pointer into released
        // memory.
        rasterizer.SetZBuffer(nullptr, 0, rasterizer.GetZBufferType());
        rasterizer.BufferClose(m_Buffer);
    }
    m_Locked = false;
    m_Buffer = nullptr;
    m_BufferTarget = nullptr;
    m_BufferWidth = m_BufferHeight = 0;
    m_DepthPitch = 0;
    // Swapping with an empty vector frees the storage; clear() would keep the capacity.
    std::vector<uint16_t>().swap(m_Depth);
}

void CSWRenderContext::Destroy()
{
    CRasterizerLock lock;
    // ReleaseBuffers calls into the rasteriser, so nothing may be released unless the binding is
    // started and still in use.
    if (!m_Binding.IsStarted() || CRasterizerBinding::GetUseCount() <= 0)
        return;
    ReleaseBuffers();
    m_Binding.Shutdown();
}

// ---------------------------------------------------------------------------
// The frame

void CSWRenderContext::Render()
{
    CRasterizerLock lock;
    // The vertex callback finds its rasteriser through one shared pointer, so each context points
    // it at its own before drawing. The lock stays held until the frame ends, which keeps another
    // context from changing it midway.
    SetSWLightingRasterizer(&Rasterizer());
    CBaseRenderContext::Render();
}

void CSWRenderContext::BeginFrame()
{
    CBaseRenderContext::BeginFrame();
    CRasterizerLock lock;
    // The flag is cleared even if the open failed, so a failing open is not retried on each frame
    // but waits for the next change.
    if (IsChanged()) {
        OpenBuffers();
        ClearChanged();
    }
    m_SWState.Reset();
    m_Drawing = m_Buffer != nullptr;
    if (!m_Drawing) {
        ++m_SkippedFrames;
        return;
    }
    ISoftRasterizer& rasterizer = Rasterizer();
    // The lock comes first because the pixel pointer and pitch are read from the record just
    // below. It is held until EndFrame, with m_Locked recording that for ReleaseBuffers.
    rasterizer.BufferLock(m_Buffer, 0);
    m_Locked = true;
    rasterizer.SetFrameBuffer(m_Buffer->pixels, m_Buffer->pitch, m_Buffer->width, m_Buffer->height);
    rasterizer.SetZBuffer(m_Depth.data(), m_DepthPitch, rasterizer.GetZBufferType());
    rasterizer.SetWorldTransformMatrix(nullptr);
    rasterizer.SetViewTransformMatrix(nullptr);
}

void CSWRenderContext::EndFrame()
{
    CRasterizerLock lock;
    // A skipped frame never locked the buffer, so it must not reach the unlock below.
    if (!m_Drawing)
        return;
    m_Drawing = false;
    ISoftRasterizer& rasterizer = Rasterizer();
    rasterizer.BufferUnlock(m_Buffer);
    m_Locked = false;
    IRasterWindow* target = FindWindowTarget();
    // A window that went away, or one other than the buffer was opened for,
    // shows nothing; the latter gets a buffer of its own at the next frame.
    if (target == nullptr)
        return;
    if (target != m_BufferTarget) {
        m_Changed = true;
        return;
    }
    rasterizer.BufferLock(m_Buffer, 1);
    rasterizer.SetFrameBuffer(m_Buffer->pixels, m_Buffer->pitch, m_Buffer->width, m_Buffer->height);
    rasterizer.BufferUnlock(m_Buffer);
    // The blit names no window: it goes to the one given at BufferOpen, which is why a different
    // target was turned away above. Only a non-zero result counts as a present.
    if (rasterizer.BufferBlit(m_Buffer, 0, m_ClipRect.left, m_ClipRect.top) != 0)
        ++m_PresentCount;
}

void CSWRenderContext::ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (destination == nullptr || width <= 0 || height <= 0)
        return;
    CRasterizerLock lock;
    if (m_Buffer == nullptr || !m_Binding.IsStarted())
        return;
    ISoftRasterizer& rasterizer = Rasterizer();
    rasterizer.BufferLock(m_Buffer, 0);
    // Only what lies inside both the frame and the asked rectangle; 64-bit
    // arithmetic so that no corner overflows.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + width, m_Buffer->width);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + height, m_Buffer->height);
    if (m_Buffer->pixels != nullptr && right > left && bottom > top) {
        auto* out = static_cast<uint8_t*>(destination);
        const auto* in = reinterpret_cast<const uint8_t*>(m_Buffer->pixels);
        const size_t outPitch = static_cast<size_t>(width) * 4;
        // Destination offsets are relative to the asked rectangle, source offsets to the frame.
        // With x = -10 and width 100 on a 640-wide frame, left is 0 and right 90: each row copies
        // 360 bytes, starting 40 bytes into a 400-byte destination row.
        for (int64_t row = top; row < bottom; ++row)
            std::memcpy(
                out + static_cast<size_t>(row - y) * outPitch + static_cast<size_t>(left - x) * 4,
                in + static_cast<size_t>(row) * static_cast<size_t>(m_Buffer->pitch) + static_cast<size_t>(left) * 4,
                static_cast<size_t>(right - left) * 4);
    }
    rasterizer.BufferUnlock(m_Buffer);
}

// ---------------------------------------------------------------------------
// Renderers

void CSWRenderContext::DrawScene(const RenderItem& scene)
{
    if (m_Drawing)
        DrawSWScene(Rasterizer(), scene, m_ClipRect);
}

void CSWRenderContext::PaintBorder(const CPixelRect& view, const CPixelRect& presentation, uint32_t argb)
{
    IRasterWindow* target = FindWindowTarget();
    if (target == nullptr)
        return;
    RasterSurface surface;
    if (!target->LockPixels(surface))
        return;
    if (surface.pixels != nullptr) {
        // Clipping to the surface keeps the fills below inside the locked pixels, whatever
        // rectangles the caller passes.
        const CPixelRect window = Intersect(view, {0, 0, surface.width, surface.height});
        const CPixelRect inner = Intersect(window, presentation);
        // The bands above, below, left and right of the presentation.
        const CPixelRect bands[4] = {
            {window.left, window.top, window.right, IsEmpty(inner) ? window.bottom : inner.top},
            {window.left, IsEmpty(inner) ? window.bottom : inner.bottom, window.right, window.bottom},
            {window.left, inner.top, inner.left, inner.bottom},
            {inner.right, inner.top, window.right, inner.bottom}};
        // The side bands span only the inner rows, so corners are filled once. For an 800 x 600
        // window and a presentation of 100, 50 to 700, 550, the top and bottom bands are 50 rows
        // each and the sides 100 columns each. If nothing of the presentation is visible, the
        // first band covers the whole window and the rest are skipped.
        for (int32_t i = 0; i < 4; ++i) {
            if (IsEmpty(bands[i]) || (i >= 2 && IsEmpty(inner)))
                continue;
            for (int32_t row = bands[i].top; row < bands[i].bottom; ++row) {
                uint32_t* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface.pixels) +
                                                             static_cast<size_t>(row) * surface.pitch);
                std::fill(line + bands[i].left, line + bands[i].right, argb);
            }
        }
    }
    // Reached even when the surface had no pixels, because the lock itself succeeded.
    target->UnlockPixels();
}

void CSWRenderContext::DrawBackground(const RenderItem& background)
{
    if (!m_Drawing)
        return;
    if (background.object != nullptr && background.object->GetRenderTag() == kRenderTagBackground) {
        const auto& item = *static_cast<const CWindowBackgroundItem*>(background.object);
        // Swaps red and blue and forces full alpha, as item.color keeps red in its low byte:
        // 0x00332211 becomes 0xFF112233.
        const uint32_t argb =
            0xFF000000u | ((item.color & 0xFFu) << 16) | (item.color & 0xFF00u) | ((item.color >> 16) & 0xFFu);
        PaintBorder(item.viewRect, item.presentationRect, argb);
        return;
    }
    // Before the player submits a background: the clear colour around the clip rectangle.
    const uint32_t argb =
        Rasterizer().MakeArgb04f(1.0f, m_ClearColor.GetRed(), m_ClearColor.GetGreen(), m_ClearColor.GetBlue());
    PaintBorder(m_TargetRect, m_ClipRect, argb);
}

void CSWRenderContext::DrawLayer(const LayerBatch& batch)
{
    if (!m_Drawing)
        return;
    // Lights are dropped per layer, so those of the previous layer do not light this one.
    ResetLights();
    DrawSWLayer(Rasterizer(), batch, m_ClipRect);
}

void CSWRenderContext::DrawCamera(const RenderItem& camera)
{
    if (m_Drawing)
        DrawSWCamera(Rasterizer(), camera, m_SWState);
}

// A null light pointer marks a slot as unused; other contents of the record are left alone.
void CSWRenderContext::ResetLights()
{
    m_SWState.anyLight = false;
    for (SWLightRecord& record : m_SWState.lights)
        record.light = nullptr;
}

void CSWRenderContext::DrawLight(const RenderItem& light, int32_t index)
{
    if (m_Drawing)
        DrawSWLight(light, index, m_SWState);
}

void CSWRenderContext::DrawBoundingBox(const RenderItem& item, const RenderItem& camera)
{
    if (m_Drawing)
        DrawSWBoundingBox(Rasterizer(), item, camera);
}

// The model is drawn against m_SWState as DrawCamera and DrawLight left it, so both have to run
// before the layer's models.
void CSWRenderContext::DrawModel(const RenderItem& item)
{
    if (m_Drawing)
        DrawSWModel(Rasterizer(), item, *m_VertexManager, *m_TextureManager, m_SWState);
}

void CSWRenderContext::DrawPivotAxes(const RenderItem& item)
{
    if (m_Drawing)
        DrawSWPivotAxes(Rasterizer(), item);
}

void CSWRenderContext::DrawText(const RenderItem& item)
{
    if (m_Drawing)
        DrawSWText(Rasterizer(), item, *m_TextureManager);
}

// An item without a transform passes null, so the previous item's matrix is not carried over.
// EndItem restores nothing; the matrix stays until the next BeginItem or BeginFrame.
void CSWRenderContext::BeginItem(const RenderItem& item)
{
    if (m_Drawing)
        Rasterizer().SetWorldTransformMatrix(item.transform != nullptr ? item.transform->GetData() : nullptr);
}

// The maker keeps copies of the factory and of the raw targets pointer, so targets must outlive
// the contexts made from it. The path and sample count are ignored.
void RegisterSoftwareRenderContext(RasterizerFactory factory, ISoftPresentTargets* targets)
{
    GetRenderContextFactory().SetMaker(CRendererInfo::kSoftware,
                                       [factory, targets](const CString& /*rasterizerPath*/, int32_t /*samples*/) {
                                           return std::make_unique<CSWRenderContext>(factory, targets);
                                       });
}

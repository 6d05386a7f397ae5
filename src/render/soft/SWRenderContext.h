// The render context for machines without a usable graphics device: every
// frame is drawn by the software rasteriser into a colour buffer and a 16-bit
// depth buffer in system memory, then copied into the view's present target.
//
// All rasteriser work (start-up, buffers, frames, read-back, shutdown) runs
// with the process-wide rasteriser lock held, so frames of several software
// contexts never overlap. The context itself is used on its player's control
// thread; only the base's buffer-release notification comes from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/BaseRenderContext.h"
#include "render/soft/RasterizerBinding.h"
#include "render/soft/SWRenderState.h"
#include "render/soft/SoftPresentTarget.h"

class CSWTextureManager;
class CSWVertexManager;

class CSWRenderContext final : public CBaseRenderContext {
public:
    // Without targets the context presents into memory of its own (headless).
    explicit CSWRenderContext(RasterizerFactory factory, ISoftPresentTargets* targets = nullptr);
    ~CSWRenderContext() override;

    // Releases the buffers and shuts the rasteriser down once for this context.
    void Destroy() override;
    // The frame, with the rasteriser lock held throughout; a frame without a
    // buffer (one that could not be opened) is skipped.
    void Render() override;
    // Copies the part of the rectangle that lies in the last frame into
    // destination, whose rows are width x 4 bytes (32-bit ARGB, top row
    // first); the rest of destination is left as it was.
    void ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void BeginFrame() override;
    // The present: copies the frame into the window at the clip rectangle.
    void EndFrame() override;

    // ---- For tests and the window side
    // The headless window's pixels (its size follows the target rectangle).
    const CMemoryPresentTarget& GetMemoryTarget() const { return m_Memory; }
    bool HasBuffer() const { return m_Buffer != nullptr; }
    int32_t GetBufferWidth() const { return m_BufferWidth; }
    int32_t GetBufferHeight() const { return m_BufferHeight; }
    // Frames copied into a window, and frames skipped for want of a buffer.
    int32_t GetPresentCount() const { return m_PresentCount; }
    int32_t GetSkippedFrameCount() const { return m_SkippedFrames; }
    const SWRenderState& GetRenderState() const { return m_SWState; }

protected:
    void InitializeState() override;
    void DrawScene(const RenderItem& scene) override;
    // The border of the window around the presentation, in the background's colour.
    void DrawBackground(const RenderItem& background) override;
    void DrawLayer(const LayerBatch& batch) override;
    void DrawCamera(const RenderItem& camera) override;
    void ResetLights() override;
    void DrawLight(const RenderItem& light, int32_t index) override;
    void DrawBoundingBox(const RenderItem& item, const RenderItem& camera) override;
    void DrawModel(const RenderItem& item) override;
    void DrawPivotAxes(const RenderItem& item) override;
    void DrawText(const RenderItem& item) override;
    void BeginItem(const RenderItem& item) override;
    void EndItem(const RenderItem& /*item*/) override {}

private:
    ISoftRasterizer& Rasterizer() const { return m_Binding.Rasterizer(); }
    // The window's present target, null when there is no window (any more).
    IRasterWindow* FindWindowTarget();
    void OpenBuffers();
    void ReleaseBuffers();
    void PaintBorder(const CPixelRect& view, const CPixelRect& presentation, uint32_t argb);

    CRasterizerBinding m_Binding;
    ISoftPresentTargets* m_Targets;
    CMemoryPresentTarget m_Memory;
    std::unique_ptr<CSWVertexManager> m_OwnedVertexManager;
    std::unique_ptr<CSWTextureManager> m_OwnedTextureManager;

    SWRenderState m_SWState;
    RasterBufferRecord* m_Buffer = nullptr;
    IRasterWindow* m_BufferTarget = nullptr;  // the window the buffer was opened for
    int32_t m_BufferWidth = 0;
    int32_t m_BufferHeight = 0;
    int32_t m_DepthIs32Bit = 0;  // the depth buffer stays 16-bit
    int32_t m_DepthPitch = 0;
    std::vector<uint16_t> m_Depth;
    bool m_Locked = false;   // the buffer is locked for the frame being drawn
    bool m_Drawing = false;  // this frame has a buffer to draw into
    bool m_OpenFailureReported = false;
    int32_t m_PresentCount = 0;
    int32_t m_SkippedFrames = 0;
};

// Installs the software kind's maker on the process's render-context
// factory: contexts over the rasteriser the factory makes, presenting through
// targets (null: into memory).
void RegisterSoftwareRenderContext(RasterizerFactory factory, ISoftPresentTargets* targets = nullptr);

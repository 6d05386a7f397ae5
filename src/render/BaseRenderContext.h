// The state and bookkeeping every render context shares: the rectangles, the
// clear colour and options the player sets, the changed flag, the layer
// batches Submit builds, the texture and vertex managers, the frame record
// and the textures waiting to be released.
//
// Render runs the frame walk every back end follows (begin, scene, layers
// with their cameras, lights and sorted items, end) and calls the back end's
// per-tag renderers; the batches are emptied on every way out of it.
//
// Everything runs on the player's control thread except the buffer-release
// notification, which may come from whatever thread drops a shared buffer: it
// only queues, and the queue is acted on at the next BeginFrame.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderItem.h"
#include "foundation/math/Color.h"
#include "foundation/threads/CriticalSection.h"
#include "foundation/threads/TimeSource.h"
#include "foundation/values/GUID.h"
#include "playback/player/RenderContext.h"
#include "render/LayerBatch.h"

class CFrameRecord;
class CMatrix44;
class CTextureManager;
class CVertexManager;

class CBaseRenderContext : public CRenderContext {
public:
    // The colour of the border before the player sets one.
    static constexpr float kInitialClearRed = 0.8f;
    static constexpr float kInitialClearGreen = 0.0f;
    static constexpr float kInitialClearBlue = 0.4f;

    CBaseRenderContext(bool option, int32_t sampleCount);
    CBaseRenderContext(const CBaseRenderContext&) = delete;
    CBaseRenderContext& operator=(const CBaseRenderContext&) = delete;
    ~CBaseRenderContext() override;

    // ---- Dispatcher notifications
    // A model buffer's death drops every vertex buffer at the next frame; an
    // image buffer's queues its texture's release. Any thread.
    void OnBufferReleased(int32_t bufferKind, CGUID id) override;
    // A changed model buffer's pages are reloaded at their next draw.
    void OnBufferChanged(int32_t bufferKind, CGUID id, CSharedBuffer* buffer) override;

    // ---- CRenderContext
    // Stores the window and the target rectangle, then InitializeState.
    void Create(WindowHandle window, const CPixelRect& targetRect) override;
    void Destroy() override {}
    // The frame walk; see the file comment.
    void Render() override;
    void SetTargetRect(const CPixelRect& rect) override;
    void SetViewRect(const CPixelRect& rect) override;
    void SetFlip(int32_t horizontal, int32_t vertical) override;
    // An empty width or height is widened by a pixel on both sides.
    void SetClipRect(const CPixelRect& rect) override;
    void SetScaleMode(int32_t scaleMode) override;
    // Alpha 1.
    void SetClearColor(float red, float green, float blue) override;
    void SetOption(bool option) override { m_Option = option; }
    void SetSampleCount(int32_t samples) override { m_SampleCount = samples; }
    void SetStateOption(bool option) override;
    // Leaves both as given.
    void GetSurfaceSize(int32_t& /*width*/, int32_t& /*height*/) override {}
    void SetFrameStatistics(CFrameRecord* record) override { m_FrameStats = record; }
    // Routes a copy of the item by its render tag.
    void Submit(const RenderItem& item) override;
    void Flush() override {}
    // Acted on at the next BeginFrame, where the device is current.
    void DropPresentationResources() override;
    // The shared start of a frame: drops the vertex buffers after a model
    // buffer died (every texture too after DropPresentationResources),
    // releases the queued textures, writes the resource counts.
    // A back end's BeginFrame calls it first.
    void BeginFrame() override;

    // ---- What the player set, for back ends and tests
    WindowHandle GetWindow() const { return m_Window; }
    const CPixelRect& GetTargetRect() const { return m_TargetRect; }
    const CPixelRect& GetViewRect() const { return m_ViewRect; }
    const CPixelRect& GetClipRect() const { return m_ClipRect; }
    int32_t GetFlipHorizontal() const { return m_Flip[0]; }
    int32_t GetFlipVertical() const { return m_Flip[1]; }
    int32_t GetScaleMode() const { return m_ScaleMode; }
    const CColor& GetClearColor() const { return m_ClearColor; }
    bool GetOption() const { return m_Option; }
    int32_t GetSampleCount() const { return m_SampleCount; }
    bool GetStateOption() const { return m_StateOption; }
    // Some stored value changed since a back end's BeginFrame last cleared it.
    bool IsChanged() const { return m_Changed; }
    CFrameRecord* GetFrameStatistics() const { return m_FrameStats; }
    CTextureManager* GetTextureManager() const { return m_TextureManager; }
    CVertexManager* GetVertexManager() const { return m_VertexManager; }

    // ---- The frame being built
    const RenderItem& GetSceneItem() const { return m_SceneItem; }
    const RenderItem& GetBackgroundItem() const { return m_BackgroundItem; }
    const std::vector<LayerBatch>& GetBatches() const { return m_Batches; }
    // Texture releases waiting for the next frame.
    int32_t GetPendingReleaseCount();
    bool IsVertexResetPending() const { return m_ResetVertexBuffers.load(); }

protected:
    // The back end's device state after Create.
    virtual void InitializeState() = 0;

    // ---- The per-tag renderers Render calls, in its order
    // The scene's item (its object null before any scene was submitted), with
    // the clip and target rectangles.
    virtual void DrawScene(const RenderItem& scene) = 0;
    // The window background; back ends that clear the border in BeginFrame
    // leave it.
    virtual void DrawBackground(const RenderItem& /*background*/) {}
    virtual void DrawLayer(const LayerBatch& batch) = 0;
    virtual void DrawCamera(const RenderItem& camera) = 0;
    // Every light unit off before a layer's lights.
    virtual void ResetLights() = 0;
    // Light number index of the layer; beyond the device's limit it lights nothing.
    virtual void DrawLight(const RenderItem& light, int32_t index) = 0;
    virtual void DrawBoundingBox(const RenderItem& item, const RenderItem& camera) = 0;
    virtual void DrawModel(const RenderItem& item) = 0;
    virtual void DrawPivotAxes(const RenderItem& item) = 0;
    virtual void DrawText(const RenderItem& item) = 0;
    // Around every light and draw item: applies the item's transform as the
    // world transform (a null transform: the identity), and puts back what
    // was before.
    virtual void BeginItem(const RenderItem& item) = 0;
    virtual void EndItem(const RenderItem& item) = 0;

    // Phase times are measured against it (tests step it).
    void SetTimeSource(ITimeSource& source) { m_TimeSource = &source; }
    void ClearChanged() { m_Changed = false; }
    // The model renderers count what they draw into the frame record (nothing without one).
    void CountTriangles(int32_t triangles);

    CFrameRecord* m_FrameStats = nullptr;
    // Made, owned and deleted by the concrete context, before the base goes.
    CVertexManager* m_VertexManager = nullptr;
    CTextureManager* m_TextureManager = nullptr;
    std::vector<LayerBatch> m_Batches;
    WindowHandle m_Window = 0;
    bool m_Option = false;
    int32_t m_SampleCount = 0;
    int32_t m_ScaleMode = 0;
    CPixelRect m_TargetRect;
    CPixelRect m_ViewRect;
    CPixelRect m_ClipRect{0, 0, 1, 1};
    int32_t m_Flip[2] = {0, 0};
    CColor m_ClearColor{kInitialClearRed, kInitialClearGreen, kInitialClearBlue, 1.0f};
    bool m_StateOption = false;
    bool m_Changed = true;
    RenderItem m_SceneItem;
    RenderItem m_BackgroundItem;

private:
    // The walk of one batch: layer, then camera, lights and items when it has a camera.
    void DrawBatch(LayerBatch& batch);
    // Sends a draw item to the renderer of its tag; other tags draw nothing.
    void DrawItem(const RenderItem& item, const RenderItem& camera);
    // BeginItem, draw, EndItem; EndItem also when draw fails.
    template <class Draw>
    void DrawWithTransform(const RenderItem& item, Draw&& draw);
    void StorePhaseTime(int32_t word, int64_t microseconds);

    // Set from any thread; taken (and cleared) by BeginFrame.
    std::atomic<bool> m_ResetVertexBuffers{false};
    std::atomic<bool> m_ReleaseTextures{false};
    std::vector<CGUID> m_PendingReleases;
    CCriticalSection m_PendingLock;
    ITimeSource* m_TimeSource;
};

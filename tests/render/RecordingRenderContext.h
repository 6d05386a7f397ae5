// A render context that draws nothing and records what the base's frame walk
// asked of it: the last frame's batches in drawing order, and every renderer
// call. Headless players (the trace driver, the load benchmark) run on it,
// and the render tests read what a frame drew.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/traversal/RenderObject.h"
#include "foundation/errors/ZVException.h"
#include "render/BaseRenderContext.h"
#include "render/RenderContextFactory.h"

// One batch as a frame drew it.
struct RecordedBatch {
    RenderItem layer;
    // Null object when the layer had no camera.
    RenderItem camera;
    std::vector<RenderItem> lights;
    // The draw items in drawing order, and the renderer each went to ("box",
    // "model", "pivot", "text", or "" for none).
    std::vector<RenderItem> items;
    std::vector<std::string> drawnBy;
};

// What one Render drew.
struct RecordedFrame {
    RenderItem scene;
    RenderItem background;
    std::vector<RecordedBatch> batches;
    // Every renderer call in order: "begin", "scene", "background", "layer",
    // "camera", "lights off", "light <n>", "box", "model", "pivot", "text", "end".
    std::vector<std::string> calls;
};

class CDrawRecordingContext : public CBaseRenderContext {
public:
    explicit CDrawRecordingContext(int32_t kind = CRendererInfo::kOpenGL, int32_t sampleCount = 0)
        : CBaseRenderContext(false, sampleCount), m_Kind(kind)
    {
    }

    int32_t GetKind() const { return m_Kind; }
    // The frame drawn last (or being drawn).
    const RecordedFrame& GetLastFrame() const { return m_Frame; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetInitializeCount() const { return m_InitializeCount; }

    // For tests that hand the context resource managers; not owned, and
    // they must outlive the context's last frame.
    void UseManagers(CVertexManager* vertices, CTextureManager* textures)
    {
        m_VertexManager = vertices;
        m_TextureManager = textures;
    }
    using CBaseRenderContext::SetTimeSource;

    // Made to fail a renderer of the tag, to test a frame that fails half-way.
    int32_t failOnTag = 0;
    // What each model counts as drawn.
    int32_t trianglesPerModel = 0;
    // Called after every recorded call, with its name (a test's hook into the frame).
    std::function<void(const std::string& call)> onCall;
    // Items whose BeginItem has had no EndItem yet.
    int32_t GetOpenItemCount() const { return m_OpenItems; }

    void BeginFrame() override
    {
        m_Frame = RecordedFrame();
        CBaseRenderContext::BeginFrame();
        Note("begin");
        ClearChanged();
    }
    void EndFrame() override
    {
        ++m_FrameCount;
        Note("end");
    }
    void ReadPixels(void*, int32_t, int32_t, int32_t, int32_t) override {}

protected:
    void InitializeState() override { ++m_InitializeCount; }
    void DrawScene(const RenderItem& scene) override
    {
        m_Frame.scene = scene;
        Note("scene");
    }
    void DrawBackground(const RenderItem& background) override
    {
        m_Frame.background = background;
        Note("background");
    }
    void DrawLayer(const LayerBatch& batch) override
    {
        m_Frame.batches.push_back({batch.layer, {}, {}, {}, {}});
        Note("layer");
    }
    void DrawCamera(const RenderItem& camera) override
    {
        m_Frame.batches.back().camera = camera;
        Note("camera");
    }
    void ResetLights() override { Note("lights off"); }
    void DrawLight(const RenderItem& light, int32_t index) override
    {
        m_Frame.batches.back().lights.push_back(light);
        Note("light " + std::to_string(index));
    }
    void DrawBoundingBox(const RenderItem& item, const RenderItem&) override { Drawn(item, "box"); }
    void DrawModel(const RenderItem& item) override
    {
        Drawn(item, "model");
        CountTriangles(trianglesPerModel);
    }
    void DrawPivotAxes(const RenderItem& item) override { Drawn(item, "pivot"); }
    void DrawText(const RenderItem& item) override { Drawn(item, "text"); }
    void BeginItem(const RenderItem& item) override
    {
        ++m_OpenItems;
        if (item.object->GetRenderTag() == kRenderTagLight)
            return;
        m_Frame.batches.back().items.push_back(item);
        m_Frame.batches.back().drawnBy.emplace_back();
    }
    void EndItem(const RenderItem&) override { --m_OpenItems; }

private:
    void Drawn(const RenderItem& item, const char* renderer)
    {
        if (failOnTag != 0 && item.object->GetRenderTag() == failOnTag)
            ZV_THROW(0x80004005u, "a renderer that fails");
        m_Frame.batches.back().drawnBy.back() = renderer;
        Note(renderer);
    }
    void Note(const std::string& call)
    {
        m_Frame.calls.push_back(call);
        if (onCall)
            onCall(call);
    }

    int32_t m_Kind;
    RecordedFrame m_Frame;
    int32_t m_FrameCount = 0;
    int32_t m_InitializeCount = 0;
    int32_t m_OpenItems = 0;
};

// A render-context factory with a recording context for each renderer kind;
// the automatic kind resolves as it does before a probe is plugged in.
inline std::unique_ptr<CRenderContext> MakeDrawRecordingContext(CRendererInfo& info, const CString& rasterizerPath)
{
    static CRenderContextFactory& factory = []() -> CRenderContextFactory& {
        static CRenderContextFactory recording;
        for (int32_t kind : {CRendererInfo::kOpenGL, CRendererInfo::kDirect3D7, CRendererInfo::kSoftware})
            recording.SetMaker(kind, [kind](const CString&, int32_t samples) {
                return std::make_unique<CDrawRecordingContext>(kind, samples);
            });
        return recording;
    }();
    return factory.ChooseAndCreate(info, rasterizerPath);
}

#include "render/BaseRenderContext.h"

#include <algorithm>
#include <utility>

#include "components/model/ModelBuffer.h"
#include "components/traversal/RenderObject.h"
#include "foundation/threads/Timer.h"
#include "media/buffers/SharedBuffer.h"
#include "playback/controller/FrameRecord.h"
#include "render/TextureManager.h"
#include "render/VertexManager.h"

namespace {

// Empties the batches however Render leaves, so that a frame that failed
// half-way leaves nothing for the next one to draw.
class CBatchesEmptier {
public:
    explicit CBatchesEmptier(std::vector<LayerBatch>& batches) : m_Batches(batches) {}
    ~CBatchesEmptier() { m_Batches.clear(); }
    CBatchesEmptier(const CBatchesEmptier&) = delete;
    CBatchesEmptier& operator=(const CBatchesEmptier&) = delete;

private:
    std::vector<LayerBatch>& m_Batches;
};

}  // namespace

CBaseRenderContext::CBaseRenderContext(bool option, int32_t sampleCount)
    : m_Option(option), m_SampleCount(sampleCount), m_TimeSource(&GetSystemTimeSource())
{
}

CBaseRenderContext::~CBaseRenderContext() = default;

// ---------------------------------------------------------------------------
// Dispatcher notifications

void CBaseRenderContext::OnBufferReleased(int32_t bufferKind, CGUID id)
{
    if (bufferKind == kBufferKindModel) {
        m_ResetVertexBuffers.store(true);
    } else if (bufferKind == kBufferKindTextImage || bufferKind == kBufferKindImage) {
        CScopedLock lock(m_PendingLock);
        m_PendingReleases.push_back(id);
    }
}

void CBaseRenderContext::OnBufferChanged(int32_t bufferKind, CGUID /*id*/, CSharedBuffer* buffer)
{
    if (bufferKind != kBufferKindModel || !m_VertexManager)
        return;
    if (auto* model = dynamic_cast<CModelBuffer*>(buffer))
        m_VertexManager->MarkDirty(model->GetModelData());
}

void CBaseRenderContext::DropPresentationResources()
{
    m_ResetVertexBuffers.store(true);
    m_ReleaseTextures.store(true);
}

int32_t CBaseRenderContext::GetPendingReleaseCount()
{
    CScopedLock lock(m_PendingLock);
    return static_cast<int32_t>(m_PendingReleases.size());
}

// ---------------------------------------------------------------------------
// Setters

void CBaseRenderContext::Create(WindowHandle window, const CPixelRect& targetRect)
{
    m_Window = window;
    SetTargetRect(targetRect);
    InitializeState();
}

void CBaseRenderContext::SetTargetRect(const CPixelRect& rect)
{
    if (!(rect == m_TargetRect))
        m_Changed = true;
    m_TargetRect = rect;
}

void CBaseRenderContext::SetViewRect(const CPixelRect& rect)
{
    if (!(rect == m_ViewRect))
        m_Changed = true;
    m_ViewRect = rect;
}

void CBaseRenderContext::SetFlip(int32_t horizontal, int32_t vertical)
{
    if (horizontal != m_Flip[0] || vertical != m_Flip[1])
        m_Changed = true;
    m_Flip[0] = horizontal;
    m_Flip[1] = vertical;
}

void CBaseRenderContext::SetClipRect(const CPixelRect& rect)
{
    // The widened rectangle is what is stored, so it is what later calls are compared with.
    CPixelRect clip = rect;
    if (clip.right == clip.left) {
        clip.left -= 1;
        clip.right += 1;
    }
    if (clip.bottom == clip.top) {
        clip.top -= 1;
        clip.bottom += 1;
    }
    if (!(clip == m_ClipRect))
        m_Changed = true;
    m_ClipRect = clip;
}

void CBaseRenderContext::SetScaleMode(int32_t scaleMode)
{
    if (scaleMode != m_ScaleMode)
        m_Changed = true;
    m_ScaleMode = scaleMode;
}

void CBaseRenderContext::SetClearColor(float red, float green, float blue)
{
    const CColor color(red, green, blue, 1.0f);
    if (!(color == m_ClearColor))
        m_Changed = true;
    m_ClearColor = color;
}

void CBaseRenderContext::SetStateOption(bool option)
{
    if (option != m_StateOption)
        m_Changed = true;
    m_StateOption = option;
}

// ---------------------------------------------------------------------------
// Items

void CBaseRenderContext::Submit(const RenderItem& item)
{
    if (!item.object)
        return;
    const int32_t tag = item.object->GetRenderTag();
    if (tag == kRenderTagScene) {
        m_SceneItem = item;
        return;
    }
    if (tag == kRenderTagBackground) {
        m_BackgroundItem = item;
        return;
    }
    if (tag == kRenderTagLayer) {
        m_Batches.emplace_back(item);
        return;
    }
    // Cameras, lights and draw items belong to the layer before them: before
    // any layer there is none, and they are dropped.
    if (m_Batches.empty())
        return;
    LayerBatch& batch = m_Batches.back();
    if (tag == kRenderTagCamera) {
        batch.camera = item;
    } else if (tag == kRenderTagLight) {
        batch.lights.push_back(item);
    } else {
        batch.items.push_back(item);
        batch.sorted = false;
    }
}

// ---------------------------------------------------------------------------
// The frame

void CBaseRenderContext::BeginFrame()
{
    // Taken before the release, so that a model buffer that dies meanwhile
    // resets the buffers again at the next frame.
    if (m_VertexManager && m_ResetVertexBuffers.exchange(false))
        m_VertexManager->ReleaseAll();

    // The ids are taken out under the lock and released outside it: a
    // texture's release may take a while, and a thread dropping an image
    // buffer must not wait for the frame.
    std::vector<CGUID> releases;
    {
        CScopedLock lock(m_PendingLock);
        releases.swap(m_PendingReleases);
    }
    // Without a texture manager there is nothing to release them from.
    if (m_TextureManager) {
        for (const CGUID& id : releases)
            m_TextureManager->Release(id);
        if (m_ReleaseTextures.exchange(false))
            m_TextureManager->ReleaseAllTextures();
    }

    if (m_FrameStats) {
        m_FrameStats->SetWord(CFrameRecord::kTextureCount, m_TextureManager ? m_TextureManager->GetCount() : 0);
        m_FrameStats->SetWord(CFrameRecord::kTextureBytes, m_TextureManager ? m_TextureManager->GetMemoryUsage() : 0);
        m_FrameStats->SetWord(CFrameRecord::kVertexBufferCount,
                              m_VertexManager ? m_VertexManager->GetBufferCountStatistic() : 0);
        m_FrameStats->SetWord(CFrameRecord::kVertexBufferBytes,
                              m_VertexManager ? m_VertexManager->GetBufferBytesStatistic() : 0);
        m_FrameStats->SetWord(CFrameRecord::kTriangleCount, 0);
    }
}

void CBaseRenderContext::CountTriangles(int32_t triangles)
{
    if (!m_FrameStats)
        return;
    const uint32_t sum =
        static_cast<uint32_t>(m_FrameStats->GetWord(CFrameRecord::kTriangleCount)) + static_cast<uint32_t>(triangles);
    m_FrameStats->SetWord(CFrameRecord::kTriangleCount, static_cast<int32_t>(sum));
}

void CBaseRenderContext::Render()
{
    CBatchesEmptier emptier(m_Batches);
    CTimer timer(*m_TimeSource);
    timer.Start();

    BeginFrame();
    DrawScene(m_SceneItem);
    DrawBackground(m_BackgroundItem);
    StorePhaseTime(CFrameRecord::kRenderBeginTime, timer.GetElapsedMicroseconds());
    timer.Restart();

    for (LayerBatch& batch : m_Batches)
        DrawBatch(batch);
    StorePhaseTime(CFrameRecord::kRenderBatchTime, timer.GetElapsedMicroseconds());
    timer.Restart();

    m_Batches.clear();
    EndFrame();
    StorePhaseTime(CFrameRecord::kRenderPresentTime, timer.GetElapsedMicroseconds());
}

void CBaseRenderContext::DrawBatch(LayerBatch& batch)
{
    DrawLayer(batch);
    if (!batch.camera.object)
        return;
    DrawCamera(batch.camera);
    ResetLights();
    int32_t index = 0;
    for (const RenderItem& light : batch.lights) {
        DrawWithTransform(light, [&] { DrawLight(light, index); });
        ++index;
    }
    for (const RenderItem& item : batch.GetSortedItems())
        DrawWithTransform(item, [&] { DrawItem(item, batch.camera); });
}

template <class Draw>
void CBaseRenderContext::DrawWithTransform(const RenderItem& item, Draw&& draw)
{
    BeginItem(item);
    try {
        draw();
    } catch (...) {
        // A failed renderer still puts the transform back (a back end may
        // keep a bounded matrix stack), then the frame ends.
        EndItem(item);
        throw;
    }
    EndItem(item);
}

void CBaseRenderContext::DrawItem(const RenderItem& item, const RenderItem& camera)
{
    switch (item.object->GetRenderTag()) {
        case kRenderTagBoundingBox:
            DrawBoundingBox(item, camera);
            break;
        case kRenderTagModel:
            DrawModel(item);
            break;
        case kRenderTagPivotAxes:
            DrawPivotAxes(item);
            break;
        case kRenderTagText:
            DrawText(item);
            break;
        default:
            // A tag no renderer knows: kept in the order, drawn as nothing.
            break;
    }
}

void CBaseRenderContext::StorePhaseTime(int32_t word, int64_t microseconds)
{
    if (m_FrameStats)
        m_FrameStats->SetWord(word, static_cast<int32_t>(static_cast<uint32_t>(microseconds)));
}

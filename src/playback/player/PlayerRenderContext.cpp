// The render context's life, always on the control thread.
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "playback/player/Player.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/Presentation.h"
#include "properties/events/EventDispatch.h"

void CPlayer::CreateRenderContext()
{
    CRendererInfo info;
    CString rasterizerPath;
    {
        std::lock_guard lock(m_SettingsLock);
        info = m_RendererInfo;
        rasterizerPath = m_RasterizerPath;
    }
    const CRendererInfo request = info;
    std::unique_ptr<CRenderContext> context;
    if (m_RenderContextFactory)
        context = m_RenderContextFactory(info, rasterizerPath);
    {
        // The factory resolved the automatic kind to the one it chose.
        std::lock_guard lock(m_SettingsLock);
        m_RendererInfo.kind = info.kind;
    }
    ZV_CHECK(context != nullptr, kErrorPlayer, "no render context for the renderer kind");
    ZV_LOG(LOG_PLAYER, u"PLAYER: Render context made for renderer %ld.", info.kind);
    ReleaseRenderContext();
    m_RenderContext = std::move(context);
    m_RenderContextRequest = request;
    m_RenderContextKind = info.kind;
    if (m_CurrentPresentation)
        m_CurrentPresentation->GetEventDispatch()->AddListener(m_RenderContext.get());
    // A new context knows nothing of the view yet (a renderer chosen from the
    // menu, a fall-back): the next frame lays it out.
    m_LayoutDirty = true;
}

void CPlayer::OpenRenderContext()
{
    ZV_CHECK(m_RenderContext != nullptr, kErrorPlayer, "no render context to open");
    ZV_LOG(LOG_PLAYER, u"PLAYER: Opened Render Context - OpenRenderContext().");
    try {
        m_RenderContextOpen = false;
        m_RenderContext->Create(m_Window, m_ViewRect);
        if (GetRendererInfo().fitToWindow != 0) {
            if (IsEmptyRect(m_SavedViewRect))
                m_SavedViewRect = m_ViewRect;
            // A context that does not know the client size leaves the view's.
            int32_t width = RectWidth(m_ViewRect);
            int32_t height = RectHeight(m_ViewRect);
            m_RenderContext->GetSurfaceSize(width, height);
            m_ViewRect = {0, 0, width, height};
        } else if (!IsEmptyRect(m_SavedViewRect)) {
            m_ViewRect = m_SavedViewRect;
            m_SavedViewRect = {};
        }
        m_RenderContextOpen = true;
    } catch (const CZVExceptionClass& e) {
        if (e.GetCode() != CRenderContext::kErrorDeviceFailure || !FallBackToSoftware())
            throw;
    }
}

void CPlayer::RecreateRenderContext()
{
    ReleaseRenderContext();
    CreateRenderContext();
    OpenRenderContext();
}

void CPlayer::ApplyRendererInfo()
{
    const CRendererInfo request = GetRendererInfo();
    if (RenderContextServes(request)) {
        std::lock_guard lock(m_SettingsLock);
        m_RendererInfo.kind = m_RenderContextKind;
        ZV_LOG(LOG_PLAYER, u"PLAYER: The render context for renderer %ld stays.", m_RenderContextKind);
    } else {
        RecreateRenderContext();
    }
}

bool CPlayer::RenderContextServes(const CRendererInfo& request) const
{
    if (!m_RenderContext || !m_RenderContextOpen)
        return false;
    const CRendererInfo& made = m_RenderContextRequest;
    const bool sameKind = request.kind == made.kind || request.kind == m_RenderContextKind;
    return sameKind && request.secondValue == made.secondValue && request.fitToWindow == made.fitToWindow &&
           request.fallback == made.fallback;
}

void CPlayer::ReleaseRenderContext()
{
    m_RenderContextOpen = false;
    if (!m_RenderContext)
        return;
    if (m_CurrentPresentation)
        m_CurrentPresentation->GetEventDispatch()->RemoveListener(m_RenderContext.get());
    m_RenderContext.reset();
}

bool CPlayer::FallBackToSoftware()
{
    CRendererInfo info = GetRendererInfo();
    // The software rasteriser is the last resort: when it fails too, asking
    // for it again would only recreate it over and over.
    if (info.kind == CRendererInfo::kSoftware) {
        ZV_LOG(LOG_PLAYER, u"PLAYER: The software rasteriser failed; no renderer is left to fall back on.");
        return false;
    }
    SetRendererInfo({CRendererInfo::kSoftware, 0, info.fitToWindow, 1, {}});
    return true;
}

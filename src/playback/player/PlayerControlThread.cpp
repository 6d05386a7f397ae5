// The commands the control thread carries out for the player.
#include <chrono>
#include <exception>

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "playback/player/Player.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/Presentation.h"
#include "properties/events/EventDispatch.h"

namespace {

// Frees or signals a command's parameter when its handler is done, also when
// the handler fails, so that a waiting caller always resumes.
class CCommandCompletion {
public:
    CCommandCompletion(int32_t command, intptr_t parameter)
        : m_Command(command), m_Parameter(parameter), m_Exceptions(std::uncaught_exceptions())
    {
    }
    ~CCommandCompletion()
    {
        ReleaseCommandParameter(m_Command, m_Parameter, true, std::uncaught_exceptions() > m_Exceptions);
    }
    CCommandCompletion(const CCommandCompletion&) = delete;
    CCommandCompletion& operator=(const CCommandCompletion&) = delete;

private:
    int32_t m_Command;
    intptr_t m_Parameter;
    int m_Exceptions;
};

template <class T>
T* ParameterAs(intptr_t parameter)
{
    return reinterpret_cast<T*>(parameter);
}

// What makes, opens or draws with a render context.
bool IsRenderWork(int32_t command)
{
    switch (command) {
        case kCommandPaint:
        case kCommandAttachWindow:
        case kCommandSetFitToWindow:
        case kCommandRecreateAndLayout:
        case kCommandCreateRenderContext:
        case kCommandRecreateRenderContext:
        case kCommandSetRendererInfo:
            return true;
        default:
            return false;
    }
}

}  // namespace

void CPlayer::HandleCommand(int32_t command, intptr_t parameter)
{
    CCommandCompletion completion(command, parameter);
    // Once the player ends (its frame closes, or another presentation
    // replaces it), its render context only goes: a renderer switch that
    // waited behind a script's box would otherwise load a driver and draw a
    // frame just before the context is dropped.
    if (IsRenderWork(command) && IsEnding())
        return;
    switch (command) {
        case kCommandPaint:
            RenderOneFrame();
            break;
        case kCommandSetViewRect:
            if (parameter)
                HandleViewRect(*ParameterAs<CPixelRect>(parameter));
            break;
        case kCommandRestartPresentation:
            HandleRestart();
            break;
        case kCommandSetActivePresentation:
            HandleSetActivePresentation(static_cast<int32_t>(parameter));
            break;
        case kCommandAttachWindow:
            if (parameter)
                HandleAttachWindow(*ParameterAs<CAttachRequest>(parameter));
            break;
        case kCommandSetFitToWindow:
        case kCommandRecreateAndLayout:
            RecreateRenderContext();
            LayoutView();
            break;
        case kCommandCreateRenderContext:
            CreateRenderContext();
            break;
        case kCommandDestroyRenderContext:
            ReleaseRenderContext();
            break;
        case kCommandSetViewportRect:
            if (parameter) {
                m_ViewportRect = *ParameterAs<CPixelRect>(parameter);
                m_ViewportSet = true;
                m_LayoutDirty = true;
            }
            break;
        case kCommandSetViewOffset:
            if (parameter) {
                m_ViewOffset = *ParameterAs<CViewOffset>(parameter);
                m_LayoutDirty = true;
            }
            break;
        case kCommandRecreateRenderContext:
            RecreateRenderContext();
            break;
        case kCommandSetRendererInfo:
            ApplyRendererInfo();
            m_Host.SetRenderer(GetRendererInfo());
            break;
        case kCommandDestroyPresentation:
            HandleDestroyPresentation(static_cast<int32_t>(parameter));
            break;
        case kCommandRunOnControlThread:
            if (auto* call = ParameterAs<CControlThreadCall>(parameter)) {
                try {
                    call->work();
                } catch (...) {
                    call->error = std::current_exception();  // raised again in the caller
                }
            }
            break;
        default:
            break;
    }
}

void CPlayer::HandleViewRect(const CPixelRect& rect)
{
    m_LayoutDirty = true;
    if (GetRendererInfo().fitToWindow != 0 && m_RenderContext) {
        // A context that does not know the client size leaves the given one.
        int32_t width = RectWidth(rect);
        int32_t height = RectHeight(rect);
        m_RenderContext->GetSurfaceSize(width, height);
        m_ViewRect = {0, 0, width, height};
    } else {
        m_ViewRect = rect;
    }
}

void CPlayer::HandleAttachWindow(const CAttachRequest& request)
{
    m_Window = request.window;
    m_ViewRect = request.rect;
    OpenRenderContext();
}

std::shared_ptr<CCancellation> CPlayer::RunOf(const CPresentation* presentation) const
{
    std::shared_ptr<CCancellation> run = presentation ? presentation->GetRun() : nullptr;
    return run ? run : m_Ending;
}

void CPlayer::HandleRestart()
{
    m_MessageFilter.Reset();
    m_CurrentCursor = 0;
    if (m_CurrentPresentation) {
        const auto began = std::chrono::steady_clock::now();
        m_CurrentPresentation->Restart();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Presentation restarted in %ld ms",
               static_cast<int32_t>(
                   std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                       .count()));
    }
    const CCancellationScope run(RunOf(m_CurrentPresentation));
    if (m_CurrentPresentation)
        m_CurrentPresentation->AddInfoObjects(*this);
    if (!IsPlaying()) {
        RenderOneFrame();
        DoPause();
    }
}

void CPlayer::HandleSetActivePresentation(int32_t presentationId)
{
    // Activation reaches the player back through OnManagerNotify, which makes
    // the presentation current and negotiates its renderer.
    m_PresentationManager.SetActivePresentation(presentationId);
    ZV_CHECK(m_CurrentPresentation != nullptr, kErrorNoCurrentPresentation, "no current presentation after activation");
}

void CPlayer::HandleDestroyPresentation(int32_t presentationId)
{
    if (presentationId != 0 && presentationId == m_BuiltInPresentationId) {
        m_BuiltInPresentation = nullptr;
        m_BuiltInPresentationId = 0;
    }
    m_PresentationManager.DestroyPresentation(presentationId);
}
